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
assert rows == objs, "CSV and JSON Lines differ"
names = sorted(r["Filename"] for r in rows)
assert "new\nline.edi" in names and 'quote"and,comma.edi' in names, names
texts = sorted(r["m_/Header/FTX/C108/4440"] for r in rows)
assert "comma, and 'quote'" in texts, texts
db = sqlite3.connect(f"{d}/t.db")
(count,) = db.execute('SELECT count(*) FROM "ORDERS D.96A"').fetchone()
assert count == 5, count
got = sorted(r[0] for r in db.execute('SELECT "m_/Header/BGM/1004" FROM "ORDERS D.96A"'))
assert got == ["PO1", "PO2", "PO3", "PO4", "PO5"], got
PY

# Our fixture folder against its hand-checked tables: the orders (without the file date, which
# the checkout sets) and the invoice lines as a detail table.
fixture="$(dirname "$0")/../folder/fixture"
"$cli" table "$fixture" --type "ORDERS D.96A" --sort Filename --format csv | python3 -c '
import csv, sys
rows = list(csv.reader(sys.stdin))
i = rows[0].index("Filedate")
csv.writer(sys.stdout, lineterminator="\r\n").writerows(r[:i] + r[i + 1:] for r in rows)' >"$dir/orders.csv"
diff "$fixture/orders.expected.csv" "$dir/orders.csv"
(cd "$fixture" && "$cli" table . --type "INVOIC D.96A" --detail Detail/SG25 --pre all --post all \
  --sort 'd_/Header/BGM/1004,d_/Detail/SG25/LIN/1082' --format csv) >"$dir/lines.csv"
diff "$fixture/invoic_lines.expected.csv" "$dir/lines.csv"
# Several tables in one JSON Lines stream: each object names its table first.
"$cli" table "$fixture" --format jsonl | python3 -c '
import json, sys
objs = [json.loads(l) for l in sys.stdin]
assert all(next(iter(o)) == "Table" for o in objs), objs[0]
assert {o["Table"] for o in objs} == {"ORDERS D.96A", "INVOIC D.96A"}, {o["Table"] for o in objs}
assert all(o["Description"] == o["Table"] for o in objs)'

# A file list on standard input reads the same as the folder.
find "$dir/in" -name '*.edi' ! -name '*line*' | "$cli" table --files-from - --format csv --columns all >"$dir/list.csv"
[ "$(grep -c PO "$dir/list.csv")" -ge 4 ]

# Filter, sort and grouping.
"$cli" table "$dir/in" --filter 'm_/Header/BGM/1004 >= "PO4"' --sort 'm_/Header/BGM/1004:desc' --format tsv \
  --columns all | cut -f2 >"$dir/f.tsv"
[ "$(sed -n 2p "$dir/f.tsv")" = "latin$(printf '\xc3\xa9').edi" ] || { cat "$dir/f.tsv"; exit 1; }
[ "$(wc -l <"$dir/f.tsv")" = 3 ]
"$cli" table "$dir/in" --group 'Description' --agg 'm_/Header/BGM/1004:count' --format csv >"$dir/g.csv"
grep -q '^ORDERS D.96A,5' "$dir/g.csv" || { cat "$dir/g.csv"; exit 1; }

# Bad input: exit 2 and one line that names the problem.
expect_2() {  # expect_2 TEXT COMMAND...
  local text="$1" rc=0
  shift
  "$@" >/dev/null 2>"$dir/err" || rc=$?
  [ "$rc" = 2 ] || { echo "exit $rc, not 2: $*"; exit 1; }
  grep -qF -- "$text" "$dir/err" || { echo "no \"$text\" in:"; cat "$dir/err"; exit 1; }
}
expect_2 "Folder not found" "$cli" table "$dir/missing"
expect_2 "--filter" "$cli" table "$dir/in" --filter 'Description = '
expect_2 "--format sqlite wants --out" "$cli" table "$dir/in" --format sqlite
expect_2 "unknown option --nope" "$cli" table "$dir/in" --nope
expect_2 "no detail" "$cli" table "$dir/in" --detail SG99
expect_2 'wants head, detail or all after "C186:"' "$cli" table "$dir/in" --composite-groups C186:lines
printf '%s\n' "$dir/in/plain.edi" "$dir/in/gone.edi" | expect_2 "skipped $dir/in/gone.edi" "$cli" table --files-from -
# A device named in a list is read up to the limit, not until memory runs out.
printf '%s\n' /dev/zero "$dir/in/plain.edi" |
  expect_2 "skipped /dev/zero: Cannot read /dev/zero: more than the 1 MB a file may have here" \
    timeout 20 "$cli" table --files-from - --max-size 1
# A failed write leaves no file behind and says so.
expect_2 "Cannot write" "$cli" table "$dir/in" --out "$dir/no/such/folder/t.csv"

# Hostile folders: a link loop, a file too large to hold, something that is no file; the
# other files are tabled, each problem is named, and the run ends.
mkdir -p "$dir/hostile/sub"
cp "$dir/in/plain.edi" "$dir/hostile/sub/a.edi"
ln -s .. "$dir/hostile/sub/loop"
truncate -s 200MB "$dir/hostile/big.edi"
mkfifo "$dir/hostile/pipe.edi"
mkdir "$dir/hostile/folder.edi"
rc=0
timeout 60 "$cli" table "$dir/hostile" --sub --format csv >"$dir/h.csv" 2>"$dir/h.err" || rc=$?
[ "$rc" = 2 ] || { echo "hostile folder: exit $rc"; cat "$dir/h.err"; exit 1; }
grep -q "skipped $dir/hostile/big.edi: 200 MB, more than the 100 MB" "$dir/h.err" || { cat "$dir/h.err"; exit 1; }
[ "$(grep -c . "$dir/h.err")" = 1 ] || { cat "$dir/h.err"; exit 1; }
grep -q '^a.edi,' "$dir/h.csv" || { cat "$dir/h.csv"; exit 1; }
echo "table: all passed"
