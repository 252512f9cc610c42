#!/usr/bin/env bash
# velmora-cli table end to end: CSV that Python's csv module reads back to the values of the
# JSON Lines output, an SQLite file with the same rows, file lists on standard input, and the
# exit codes and messages of bad input.
set -euo pipefail
cli="$(realpath "$1")"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
order() {  # order REF FTX-TEXT
  printf "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+240318:1200+%s'UNH+1+ORDERS:D:96A:UN'BGM+220+%s+9'FTX+AAI+++%s'LIN+1++4000000000109:EN'UNS+S'UNT+6+1'UNZ+1+%s'" "$1" "$1" "$2" "$1"
}
mkdir "$dir/in"
order PO1 "comma, and ?'quote?'" >"$dir/in/plain.edi"
order PO2 'semi;colon' >"$dir/in/with space.edi"
order PO3 'x' >"$dir/in/quote\"and,comma.edi"
order PO4 'y' >"$dir/in/$(printf 'new\nline.edi')"
order PO5 'z' >"$dir/in/$(printf 'latin\xe9.edi')"
echo "not an interchange" >"$dir/in/readme.txt"

"$cli" table "$dir/in" --columns all --format csv >"$dir/t.csv"
"$cli" table "$dir/in" --columns all --format jsonl >"$dir/t.jsonl"
"$cli" table "$dir/in" --columns all --format sqlite --out "$dir/t.db"
python3 - "$dir" <<'PY'
import csv, json, sqlite3, sys
d = sys.argv[1]
rows = list(csv.DictReader(open(f"{d}/t.csv", newline="", encoding="utf-8")))
objs = [json.loads(l) for l in open(f"{d}/t.jsonl", encoding="utf-8")]
assert len(rows) == 5 == len(objs), (len(rows), len(objs))
# JSON Lines leaves out what is empty.
assert [{k: v for k, v in r.items() if v} for r in rows] == objs, "CSV and JSON Lines differ"
names = sorted(r["Filename"] for r in rows)
# A name is shown as the cache shows it: control characters and bytes of no UTF-8 escaped.
assert "new\\x0Aline.edi" in names and 'quote"and,comma.edi' in names and "latin\\xE9.edi" in names, names
texts = sorted(r["m_/Header/FTX[AAI]/C108/4440"] for r in rows)
assert "comma, and 'quote'" in texts, texts
# SQLite: a row per record in messages, a row per non-empty cell in cells, the same values.
db = sqlite3.connect(f"{d}/t.db")
got = sorted(db.execute("SELECT table_name, file, type, release, detail FROM messages"))
assert got == sorted(("ORDERS D.96A", r["Path"], "ORDERS", "D.96A", None) for r in rows), got
cells = {}
for file, column, value in db.execute("SELECT file, column, value FROM messages JOIN cells ON message_id = id"):
    cells.setdefault(file, {})[column] = value
assert cells == {o["Path"]: o for o in objs}, "SQLite and JSON Lines differ"
(size,) = db.execute("SELECT max(number) FROM cells WHERE column = 'Filesize'").fetchone()
assert size == max(float(r["Filesize"]) for r in rows) and isinstance(size, float), size
assert db.execute("SELECT count(*) FROM cells WHERE column = 'Filename' AND number IS NOT NULL").fetchone() == (0,)
PY

# Our fixture folder against its hand-checked tables: the orders (without the file date, which
# the checkout sets) and the invoice lines as a detail table.
fixture="$(cd "$(dirname "$0")/../folder/fixture" && pwd)"
"$cli" table "$fixture" --type "ORDERS D.96A" --sort Filename --format csv | python3 -c '
import csv, sys
rows = list(csv.reader(sys.stdin))
i = rows[0].index("Filedate")
csv.writer(sys.stdout, lineterminator="\r\n").writerows(r[:i] + r[i + 1:] for r in rows)' >"$dir/orders.csv"
diff "$fixture/orders.expected.csv" "$dir/orders.csv"
(cd "$fixture" && "$cli" table . --type "INVOIC D.96A" --detail Detail/SG25 --pre all --post all \
  --sort 'd_/Header/BGM/1004,d_/Detail/SG25/LIN/1082' --format csv) >"$dir/lines.csv"
diff "$fixture/invoic_lines.expected.csv" "$dir/lines.csv"
# Line items with repeated segments (two PIA and two QTY in one item) are one record each, the
# repeats in numbered columns; every record carries its file, references, place and verdict
# (the second message's segment count is wrong). In CSV and in JSON Lines alike.
items="$(cd "$(dirname "$0")/../folder/fixture_items" && pwd)"
(cd "$items" && "$cli" table . --type "ORDERS D.96A" --detail Detail/SG25 --format csv) >"$dir/items.csv"
diff "$items/items_lines.expected.csv" "$dir/items.csv"
(cd "$items" && "$cli" table . --type "ORDERS D.96A" --detail Detail/SG25 --columns all --format csv) >"$dir/items_all.csv"
(cd "$items" && "$cli" table . --type "ORDERS D.96A" --detail Detail/SG25 --format jsonl) | python3 -c '
import csv, json, sys
expected = list(csv.reader(open(sys.argv[1], newline="")))
records = [json.loads(line) for line in sys.stdin]
assert len(records) == len(expected) - 1, (len(records), len(expected))
for row, record in zip(expected[1:], records):
    cells = {k: v for k, v in zip(expected[0], row) if v}
    record = {k: v for k, v in record.items() if v not in ("", None) and k != "Table"}
    assert cells == record, (cells, record)' "$dir/items_all.csv"
grep -q "UNH+1+ORDERS:D:96A:UN" "$dir/items_all.csv"  # the header is a column, hidden by default
# The fixture's every cell, listed by hand in tables.expected.jsonl (line items with repeated
# segments; an invoice in a group with a broken segment in the middle, tabled after it; a
# message of a type no directory has): the tables hold exactly these in every format.
(cd "$items" && for f in csv tsv jsonl; do "$cli" table . --columns all --format $f >"$dir/fx.$f"; done &&
  "$cli" table . --format sqlite --out "$dir/fx.db")
python3 - "$items/tables.expected.jsonl" "$dir/fx" <<'PY'
import csv, io, json, sqlite3, sys
def cells(record):
    return {k: v for k, v in record.items() if v not in ("", None) and k not in ("Filedate", "Table")}
expected = sorted((json.dumps(cells(json.loads(l)), sort_keys=True) for l in open(sys.argv[1], encoding="utf-8")))
base = sys.argv[2]
def tables(text, sep, unescape):  # "# NAME" before each table, a blank line between
    records = []
    for block in text.split("\n# "):
        block = block[2:] if block.startswith("# ") else block
        lines = block.split("\n", 1)[1]
        rows = list(csv.reader(io.StringIO(lines, newline=""), delimiter=sep, quoting=csv.QUOTE_MINIMAL if sep == "," else csv.QUOTE_NONE))
        rows = [r for r in rows if r]
        records += [cells({k: unescape(v) for k, v in zip(rows[0], r)}) for r in rows[1:]]
    return records
tsv = lambda v: v.replace("\\t", "\t").replace("\\n", "\n").replace("\\r", "\r").replace("\\\\", "\\")
got = {
    "csv": tables(open(base + ".csv", encoding="utf-8", newline="").read().replace("\r\n", "\n"), ",", lambda v: v),
    "tsv": tables(open(base + ".tsv", encoding="utf-8", newline="").read(), "\t", tsv),
    "jsonl": [cells(json.loads(l)) for l in open(base + ".jsonl", encoding="utf-8")],
}
db = sqlite3.connect(base + ".db")
by_id = {}
for mid, column, value in db.execute("SELECT message_id, column, value FROM cells"):
    by_id.setdefault(mid, {})[column] = value
got["sqlite"] = [cells(r) for r in by_id.values()]
for form, records in got.items():
    assert sorted(json.dumps(r, sort_keys=True) for r in records) == expected, form
PY
# Several tables in one JSON Lines stream: each object names its table first.
"$cli" table "$fixture" --format jsonl | python3 -c '
import json, sys
objs = [json.loads(l) for l in sys.stdin]
assert all(next(iter(o)) == "Table" for o in objs), objs[0]
assert {o["Table"] for o in objs} == {"ORDERS D.96A", "INVOIC D.96A"}, {o["Table"] for o in objs}
assert all(o["Description"] == o["Table"] for o in objs)'

# A file list on standard input reads the same as the folder: a name a line, or with -0 any name
# (a line break in one too) after a NUL byte.
find "$dir/in" -name '*.edi' ! -name '*line*' | "$cli" table --files-from - --format csv --columns all >"$dir/list.csv"
[ "$(grep -c PO "$dir/list.csv")" -ge 4 ]
"$cli" table "$dir/in" --format jsonl | sort >"$dir/folder.jsonl"
find "$dir/in" -name '*.edi' -print0 | "$cli" table --files-from - -0 --format jsonl | sort | cmp - "$dir/folder.jsonl"

# Filter, sort and grouping.
"$cli" table "$dir/in" --filter 'm_/Header/BGM/1004 >= "PO4"' --sort 'm_/Header/BGM/1004:desc' --format tsv \
  --columns all | cut -f2 >"$dir/f.tsv"
[ "$(sed -n 2p "$dir/f.tsv")" = 'latin\\xE9.edi' ] || { cat "$dir/f.tsv"; exit 1; }  # TSV doubles the backslash
[ "$(wc -l <"$dir/f.tsv")" = 3 ]
"$cli" table "$dir/in" --group 'Description' --agg 'm_/Header/BGM/1004:count' --format csv >"$dir/g.csv"
grep -q '^ORDERS D.96A,5' "$dir/g.csv" || { cat "$dir/g.csv"; exit 1; }

# Bad input: exit 2 and one line that names the problem; a file skipped: exit 1.
expect_code() {  # expect_code CODE TEXT COMMAND...
  local code="$1" text="$2" rc=0
  shift 2
  "$@" >/dev/null 2>"$dir/err" || rc=$?
  [ "$rc" = "$code" ] || { echo "exit $rc, not $code: $*"; cat "$dir/err"; exit 1; }
  grep -qF -- "$text" "$dir/err" || { echo "no \"$text\" in:"; cat "$dir/err"; exit 1; }
  ! grep -qE 'nicht|erwartet|ltig|Feld ' "$dir/err" || { echo "German in:"; cat "$dir/err"; exit 1; }
}
expect_2() { expect_code 2 "$@"; }
expect_2 "Folder not found" "$cli" table "$dir/missing"
expect_2 'velmora-cli table: --filter "Description = ": field or quoted text expected' \
  "$cli" table "$dir/in" --filter 'Description = '
expect_2 'velmora-cli table: --filter "Description = (": field or quoted text expected' \
  "$cli" table "$dir/in" --filter 'Description = ('
expect_2 'velmora-cli table: --filter "Filedate > "soon"": "soon" is no date' \
  "$cli" table "$dir/in" --filter 'Filedate > "soon"'
expect_2 "--format sqlite wants --out" "$cli" table "$dir/in" --format sqlite
expect_2 "--append wants --format sqlite" "$cli" table "$dir/in" --append --out "$dir/x.csv"
expect_2 "-0 is for the list of --files-from -" "$cli" table "$dir/in" -0
expect_2 "unknown option --nope" "$cli" table "$dir/in" --nope
expect_2 "velmora-cli table: every table skipped, nothing written" "$cli" table "$dir/in" --detail SG99
expect_2 'wants head, detail or all after "C186:"' "$cli" table "$dir/in" --composite-groups C186:lines
printf '%s\n' "$dir/in/plain.edi" "$dir/in/gone.edi" |
  expect_code 1 "skipped $dir/in/gone.edi: no such file" "$cli" table --files-from -
# A device named in a list is read up to the limit, not until memory runs out.
printf '%s\n' /dev/zero "$dir/in/plain.edi" |
  expect_code 1 "skipped /dev/zero: more than the 1000000 bytes a file may have here" \
    timeout 20 "$cli" table --files-from - --max-size 1
# A failed write leaves no file behind and says so.
expect_2 "Cannot create $dir/no/such/folder/t.ORDERS_D.96A.csv" "$cli" table "$dir/in" --out "$dir/no/such/folder/t.csv"

# A table that lacks a field or detail the query names is skipped with a warning, the others
# are written, and the exit code is 1: here the invoices have no FTX.
mkdir "$dir/mixed"
cp "$dir/in/plain.edi" "$dir/in/with space.edi" "$(dirname "$0")/../folder/fixture/invoice_5001.edi" "$dir/mixed/"
rc=0
"$cli" table "$dir/mixed" --filter 'm_/Header/FTX[AAI]/C108/4440 LIKE "semi*"' --format jsonl >"$dir/m.jsonl" \
  2>"$dir/err" || rc=$?
[ "$rc" = 1 ] && [ "$(cat "$dir/err")" = 'velmora-cli table: INVOIC D.96A: no field "m_/Header/FTX[AAI]/C108/4440"; table skipped' ] &&
  [ "$(wc -l <"$dir/m.jsonl")" = 1 ] && grep -q '"Filename":"with space.edi"' "$dir/m.jsonl" ||
  { echo "skipped table: exit $rc"; cat "$dir/err" "$dir/m.jsonl"; exit 1; }
rc=0
"$cli" table "$dir/mixed" --detail Header/SG1 --out "$dir/m.csv" 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] && grep -q '^velmora-cli table: ORDERS D.96A: no detail "Header/SG1" (there are: .*); table skipped$' "$dir/err" &&
  [ "$(grep -c . "$dir/err")" = 1 ] && [ -s "$dir/m.INVOIC_D.96A_Header_SG1.csv" ] && [ ! -e "$dir/m.ORDERS_D.96A_Header_SG1.csv" ] ||
  { echo "skipped detail table: exit $rc"; cat "$dir/err"; ls "$dir"; exit 1; }

# SQLite: numbers as REAL beside their text; --append adds records (ids going on), without it
# the database is replaced; an append that fails half way (the file size limit standing in for
# a full disk) rolls back and leaves the database as it was.
"$cli" table "$fixture" --format sqlite --out "$dir/a.db"
"$cli" table "$fixture" --type ORDERS --format sqlite --out "$dir/a.db" --append
python3 - "$dir/a.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
per_table = dict(db.execute("SELECT table_name, count(*) FROM messages GROUP BY table_name"))
assert per_table == {"ORDERS D.96A": 6, "INVOIC D.96A": 3}, per_table
assert db.execute("SELECT count(DISTINCT id), max(id) FROM messages").fetchone() == (9, 9)
# Numbers compare as numbers, texts stay as written.
rows = db.execute("SELECT value, number FROM cells WHERE column LIKE '%/QTY[21]/C186/6060' ORDER BY number").fetchall()
assert rows and all(isinstance(n, float) and float(v) == n for v, n in rows), rows
assert db.execute("SELECT count(*) FROM cells WHERE number IS NULL AND column LIKE '%/BGM/1004'").fetchone()[0] == 9
PY
cp "$dir/a.db" "$dir/a.before"
rc=0
(trap '' XFSZ && ulimit -f "$(($(stat -c %s "$dir/a.db") / 1024 + 4))" &&
  exec "$cli" table "$dir/in" --format sqlite --out "$dir/a.db" --append) 2>"$dir/err" || rc=$?
[ "$rc" = 2 ] && cmp -s "$dir/a.db" "$dir/a.before" && [ ! -e "$dir/a.db-journal" ] ||
  { echo "append on a full disk: exit $rc"; cat "$dir/err"; exit 1; }
"$cli" table "$fixture" --type INVOIC --format sqlite --out "$dir/a.db"
[ "$(sqlite3 "$dir/a.db" 'SELECT group_concat(DISTINCT type) FROM messages')" = INVOIC ]

# --out writes the file a link names and keeps its mode (and as root its owner and group),
# writes a FIFO or a device straight, and refuses what is neither: each case in a folder of
# its own, given as: name | what is there | --out | exit code | what must hold after. Nothing
# else in the folder is replaced, and no temporary file stays. Files carry the table's name
# (l.csv: l.ORDERS_D.96A.csv), also when there is one table only.
"$cli" table "$fixture" --type ORDERS --sort Filename >"$dir/expected.csv"
same() { cmp -s "$dir/expected.csv" "$1"; }
# The devices are the case's own (a null device made as root, else a link to /dev/null, which
# nobody else may replace), and so is the link to standard output that /dev/stdout is: a fault
# can only harm the case's folder.
owner=0:0 device='ln -s /dev/null null'
[ "$(id -u)" = 0 ] && owner=65534:65534 device='mknod null c 1 3'
cases=(
  'link to a private file | echo old >t.csv; chmod 600 t.csv; ln -s t.csv l.ORDERS_D.96A.csv | l.csv | 0 |
     [ -L l.ORDERS_D.96A.csv ] && same t.csv && [ "$(stat -c %a t.csv)" = 600 ] && [ ! -e l.csv ]'
  'links into another folder | mkdir d; echo old >d/t.csv; ln -s d/t.csv l1; ln -s l1 l2.ORDERS_D.96A | l2 | 0 |
     [ -L l1 ] && [ -L l2.ORDERS_D.96A ] && same d/t.csv'
  'dangling link | ln -s new.csv l.ORDERS_D.96A.csv | l.csv | 0 | [ -L l.ORDERS_D.96A.csv ] && same new.csv'
  'owner, group and mode | echo old >t.ORDERS_D.96A.csv; chmod 640 t.ORDERS_D.96A.csv; chown $owner t.ORDERS_D.96A.csv |
     t.csv | 0 | same t.ORDERS_D.96A.csv && [ "$(stat -c %a:%u:%g t.ORDERS_D.96A.csv)" = 640:$owner ]'
  'FIFO | mkfifo p; timeout 20 cat p >got & | p | 0 | wait; [ -p p ] && same got'
  'link to a FIFO | mkfifo p; ln -s p l; timeout 20 cat p >got & | l | 0 | wait; [ -p p ] && [ -L l ] && same got'
  'character device | $device | null | 0 | [ -c null ]'
  'folder | mkdir d | d | 2 | grep -qx "velmora-cli table: d is not a regular file" err && [ -d d ]'
  'SQLite into a FIFO | mkfifo p | p --format sqlite | 2 | grep -qx "velmora-cli table: p is not a regular file" err'
)
for row in "${cases[@]}"; do
  IFS='|' read -r name setup target code after <<<"$(tr '\n' ' ' <<<"$row")"
  mkdir "$dir/case"
  (
    cd "$dir/case" && eval "$setup"
    rc=0
    # shellcheck disable=SC2086
    timeout 20 "$cli" table "$fixture" --type ORDERS --sort Filename --out $target 2>err || rc=$?
    [ "$rc" = "${code// /}" ] && eval "$after" && [ -z "$(find . -name '.*' ! -name .)" ]
  ) || { echo "--out case failed: $name"; ls -la "$dir/case"; cat "$dir/case/err"; exit 1; }
  rm -rf "$dir/case"
done
# A full device at --out: exit 2 naming it, in every format (SQLite refuses a device).
for format in csv tsv jsonl sqlite; do
  text="velmora-cli table: Cannot write /dev/full: No space left on device"
  [ "$format" = sqlite ] && text="velmora-cli table: /dev/full is not a regular file"
  expect_2 "$text" "$cli" table "$fixture" --format "$format" --out /dev/full
done

# A link to standard output (as /dev/stdout is) writes what standard output is: a pipe, or a
# file written on where the shell stands.
ln -s /proc/self/fd/1 "$dir/stdout"
"$cli" table "$fixture" --type ORDERS --sort Filename --out "$dir/stdout" | cat >"$dir/piped.csv"
same "$dir/piped.csv"
{
  echo before
  "$cli" table "$fixture" --type ORDERS --sort Filename --out "$dir/stdout"
  echo after
} >"$dir/file.csv"
{ echo before; cat "$dir/expected.csv"; echo after; } | cmp - "$dir/file.csv"
rc=0
"$cli" table "$fixture" --format sqlite --out "$dir/stdout" >"$dir/stdout.db" 2>"$dir/err" || rc=$?
[ "$rc" = 2 ] && [ ! -s "$dir/stdout.db" ] && [ -L "$dir/stdout" ] &&
  grep -qx "velmora-cli table: Cannot write $dir/stdout: a link to an open file is not replaced" "$dir/err"

# A run that fails half way replaces no table (the file size limit, 3 KB, stands in for a disk
# that fills up: the first table fits, the second does not), and leaves nothing behind, as
# text or SQLite.
mkdir "$dir/many" "$dir/runs"
cp "$fixture"/*.edi "$dir/many/"
for i in 1 2 3 4 5; do cp "$fixture/orders_1001.edi" "$dir/many/orders_copy$i.edi"; done
touch -d 2020-01-01 "$dir/many"/orders*  # the invoices newest: their table comes first
for f in t.INVOIC_D.96A.csv t.ORDERS_D.96A.csv t.db; do echo old >"$dir/runs/$f"; done
for args in "--out t.csv" "--format sqlite --out t.db"; do
  rc=0
  # shellcheck disable=SC2086
  (cd "$dir/runs" && trap '' XFSZ && ulimit -f 3 && exec "$cli" table "$dir/many" $args) 2>"$dir/err" || rc=$?
  [ "$rc" = 2 ] || { echo "$args on a full disk: exit $rc"; exit 1; }
  [ "$(cat "$dir/runs"/*)" = "$(printf 'old\nold\nold')" ] || { echo "$args on a full disk replaced files"; exit 1; }
  [ "$(ls -A "$dir/runs" | tr '\n' ' ')" = "t.INVOIC_D.96A.csv t.ORDERS_D.96A.csv t.db " ] ||
    { echo "$args on a full disk left:"; ls -A "$dir/runs"; exit 1; }
done
grep -q "^velmora-cli table: SQLite: " "$dir/err" || { cat "$dir/err"; exit 1; }
# Without the limit, both tables are replaced.
(cd "$dir/runs" && "$cli" table "$dir/many" --out t.csv)
[ "$(grep -c ORDERS "$dir/runs/t.ORDERS_D.96A.csv")" = 8 ] && grep -q INV-5003 "$dir/runs/t.INVOIC_D.96A.csv"

# Hostile folders: every kind of thing a scan does not read is named on a line of its own,
# the other files are tabled and the run exits 1. A link to a file is read once, under the
# name no link leads to; a link to a folder of the tree is not read twice; a link loop ends.
mkdir -p "$dir/hostile/sub" "$dir/hostile/folder.edi"
cp "$dir/in/plain.edi" "$dir/hostile/sub/a.edi"
ln -s .. "$dir/hostile/sub/loop"
ln -s sub "$dir/hostile/linked"
ln -s sub/a.edi "$dir/hostile/alias.edi"
ln -s nowhere.edi "$dir/hostile/dangling.edi"
ln -s self.edi "$dir/hostile/self.edi"
truncate -s 200MB "$dir/hostile/big.edi"
mkfifo "$dir/hostile/pipe.edi"
rc=0
timeout 60 "$cli" table "$dir/hostile" --sub --format csv >"$dir/h.csv" 2>"$dir/h.err" || rc=$?
[ "$rc" = 1 ] || { echo "hostile folder: exit $rc"; cat "$dir/h.err"; exit 1; }
h="velmora-cli table: skipped $dir/hostile"
sort "$dir/h.err" | diff - <(sort <<EOF
$h/alias.edi: the same file as $dir/hostile/sub/a.edi, read there
$h/big.edi: 200000000 bytes, more than the 100000000 bytes a file may have here
$h/dangling.edi: a dangling link (to nowhere.edi)
velmora-cli table: skipped folder $dir/hostile/linked: the same folder as $dir/hostile/sub, read there
$h/pipe.edi: not a regular file but a FIFO
$h/self.edi: a link loop
velmora-cli table: skipped folder $dir/hostile/sub/loop: a link loop (back to $dir/hostile)
EOF
) || exit 1
[ "$(grep -c '^a.edi,' "$dir/h.csv")" = 1 ] || { cat "$dir/h.csv"; exit 1; }
# Without sub-folders, links to folders and the folders themselves are not part of the scan.
rc=0
"$cli" table "$dir/hostile" --mask 'pipe*' >/dev/null 2>"$dir/h.err" || rc=$?
[ "$rc" = 1 ] && [ "$(head -1 "$dir/h.err")" = "$h/pipe.edi: not a regular file but a FIFO" ] || { cat "$dir/h.err"; exit 1; }

# The size limit holds a file of exactly its size; the message says both sizes exactly.
mkdir "$dir/sizes"
order PO6 'x' >"$dir/sizes/exact.edi"
truncate -s 1000000 "$dir/sizes/exact.edi"
truncate -s 1000001 "$dir/sizes/over.edi"
expect_code 1 "skipped $dir/sizes/over.edi: 1000001 bytes, more than the 1000000 bytes a file may have here" \
  "$cli" table "$dir/sizes" --max-size 1
[ "$(grep -c skipped "$dir/err")" = 1 ] || { cat "$dir/err"; exit 1; }
"$cli" table "$dir/sizes" --max-size 1 --mask 'exact*' --columns all | grep -q '^EDIFACT,exact.edi,'

# A name that is no UTF-8 is shown escaped, in the table and on standard error, and the shown
# path names the file again (each \xHH one byte, \\ one backslash).
mkdir "$dir/names"
order PO7 'x' >"$dir/names/$(printf 'n\xff\\.edi')"
mkfifo "$dir/names/$(printf 'p\xfe.edi')"
rc=0
"$cli" table "$dir/names" --columns all --format jsonl >"$dir/n.jsonl" 2>"$dir/err" || rc=$?
[ "$rc" = 1 ] && grep -qxF "velmora-cli table: skipped $dir/names/p\\xFE.edi: not a regular file but a FIFO" "$dir/err" ||
  { cat "$dir/err"; exit 1; }
python3 - "$dir/n.jsonl" <<'PY'
import json, re, sys
(row,) = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
assert row["Filename"] == "n\\xFF\\\\.edi", row["Filename"]
raw = re.sub(rb"\\(\\|x([0-9A-F]{2}))", lambda m: bytes([int(m[2], 16)]) if m[2] else b"\\", row["Path"].encode())
assert open(raw, "rb").read().startswith(b"UNA"), raw
PY

# Folders that cannot be read, as a user that is not root: a sub-folder is skipped and named,
# a top folder ends the run with exit 2 and its name (not "no messages found").
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
mkdir -p "$dir/closed/sub" "$dir/closed/open"
order PO8 'x' >"$dir/closed/open/b.edi"
order PO9 'x' >"$dir/closed/sub/c.edi"
chmod 755 "$dir" "$dir/closed" "$dir/closed/open"
chmod 000 "$dir/closed/sub"
expect_code 1 "velmora-cli table: skipped folder $dir/closed/sub: permission denied" \
  "${as_user[@]}" "$cli" table "$dir/closed" --sub
[ "$(grep -c . "$dir/err")" = 1 ] || { cat "$dir/err"; exit 1; }
rc=0
"${as_user[@]}" "$cli" table "$dir/closed/sub" >/dev/null 2>"$dir/err" || rc=$?
[ "$rc" = 2 ] && [ "$(cat "$dir/err")" = "velmora-cli table: Cannot read the folder $dir/closed/sub: permission denied" ] ||
  { echo "exit $rc"; cat "$dir/err"; exit 1; }
chmod 755 "$dir/closed/sub"
echo "table: all passed"
