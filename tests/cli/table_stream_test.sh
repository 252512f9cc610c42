#!/usr/bin/env bash
# velmora-cli table --format jsonl written a part of the files at a time against the tables
# built whole (VELMORA_TABLE_PART=whole): the same records in the same order (by table, then
# file order), to standard output and into a file per table, over a small folder of two
# message types whose files differ in segments and times, and over the sample corpus; what a
# failed write leaves; the exit codes of a skip.
set -euo pipefail
cli="$(realpath "$1")"
samples="$(realpath "$(dirname "$0")/../../../shared/samples" 2>/dev/null || true)"
fixture="$(cd "$(dirname "$0")/../folder/fixture" && pwd)"
dir="$(mktemp -d)"
trap 'chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
mkdir "$dir/in" "$dir/tmp"
export TMPDIR="$dir/tmp"

order() {  # order RELEASE REF [SEGMENTS]
  printf "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+240318:1200+%s'UNH+1+ORDERS:D:%s:UN'BGM+220+%s+9'%sUNS+S'UNT+5+1'UNZ+1+%s'" \
    "$2" "$1" "$2" "${3:-}" "$2"
}
cp "$fixture"/*.edi "$dir/in/"
order 96A PO1 "FTX+AAI+++first, with text'" >"$dir/in/b one.edi"
order 96A PO2 "DTM+137:20240301:102'LIN+1++4000000000109:EN'QTY+21:3'QTY+21:4'" >"$dir/in/a two.edi"
order 01B PO5 "FTX+AAI+++other release'" >"$dir/in/other release.edi"
# Times out of path order: the records follow the files newest first.
touch -d '2024-01-01 10:00' "$dir/in/a two.edi"
touch -d '2024-06-01 10:00' "$dir/in/b one.edi" "$dir/in/orders_1002.edi"

# same_records WHOLE STREAMED: one record a line each, the same members and values, in the
# same order (members may come in another order: a table's columns are the order of every
# message it holds, a part's of those of the part).
same_records() {
  python3 - "$1" "$2" <<'PY'
import json, sys
a, b = ([json.loads(l) for l in open(f, encoding="utf-8")] for f in sys.argv[1:])
assert len(a) > 0, "no records"
assert [json.dumps(r, sort_keys=True) for r in a] == [json.dumps(r, sort_keys=True) for r in b], \
    f"{sys.argv[1]} and {sys.argv[2]} differ: {len(a)} and {len(b)} records"
for r, s in zip(a, b):
    assert list(r)[:1] == list(s)[:1], f"first member {list(r)[:1]} against {list(s)[:1]}"
PY
}

# To standard output, several tables and one, parts of one file, of two and the default.
for args in "" "--type ORDERS" "--type INVOIC" "--columns visible" "--composite-groups C506"; do
  # shellcheck disable=SC2086
  VELMORA_TABLE_PART=whole "$cli" table "$dir/in" --format jsonl $args >"$dir/whole.jsonl"
  for part in 1 2 ""; do
    # shellcheck disable=SC2086
    VELMORA_TABLE_PART=$part "$cli" table "$dir/in" --format jsonl $args >"$dir/streamed.jsonl"
    same_records "$dir/whole.jsonl" "$dir/streamed.jsonl" || { echo "args: $args, part: $part"; exit 1; }
  done
done
# One table names none; several name theirs first.
VELMORA_TABLE_PART=1 "$cli" table "$dir/in" --type "ORDERS D.96A" --format jsonl | grep -q '^{"Format":' ||
  { echo "one table named"; exit 1; }
VELMORA_TABLE_PART=1 "$cli" table "$dir/in" --format jsonl >"$dir/streamed.jsonl"
[ "$(grep -c '^{"Table":' "$dir/streamed.jsonl")" = "$(wc -l <"$dir/streamed.jsonl")" ] ||
  { echo "several tables unnamed"; exit 1; }

# A file per table, also through --files-from.
VELMORA_TABLE_PART=whole "$cli" table "$dir/in" --format jsonl --out "$dir/w.jsonl"
VELMORA_TABLE_PART=1 "$cli" table "$dir/in" --format jsonl --out "$dir/s.jsonl"
find "$dir/in" -name '*.edi' -print0 | VELMORA_TABLE_PART=2 "$cli" table --files-from - -0 --format jsonl --out "$dir/f.jsonl"
for t in ORDERS_D.96A ORDERS_D.01B INVOIC_D.96A; do
  same_records "$dir/w.$t.jsonl" "$dir/s.$t.jsonl"
  same_records "$dir/w.$t.jsonl" "$dir/f.$t.jsonl"
done
[ -z "$(ls -A "$dir/tmp")" ] || { echo "temporary files left"; ls -A "$dir/tmp"; exit 1; }

# A write that fails exits 2 and leaves no file of any table: one target a folder, a full disk.
mkdir "$dir/bad.INVOIC_D.96A.jsonl"
rc=0
VELMORA_TABLE_PART=1 "$cli" table "$dir/in" --format jsonl --out "$dir/bad.jsonl" 2>"$dir/err" || rc=$?
[ "$rc" = 2 ] && [ -z "$(find "$dir" -maxdepth 1 -name 'bad.ORDERS*')" ] && grep -q "bad.INVOIC_D.96A.jsonl" "$dir/err" ||
  { echo "a table file that cannot be written: exit $rc"; cat "$dir/err"; exit 1; }
if [ -w /dev/full ]; then
  rc=0
  VELMORA_TABLE_PART=1 "$cli" table "$dir/in" --format jsonl --out /dev/full 2>"$dir/err" || rc=$?
  [ "$rc" = 2 ] && grep -q "No space left" "$dir/err" || { echo "full disk: exit $rc"; cat "$dir/err"; exit 1; }
fi

# A file the scan skips: exit 1, named once, the rest written as the whole run writes it.
mkfifo "$dir/in/pipe.edi"
for part in whole 1; do
  rc=0
  VELMORA_TABLE_PART=$part "$cli" table "$dir/in" --format jsonl >"$dir/$part.jsonl" 2>"$dir/$part.err" || rc=$?
  [ "$rc" = 1 ] && [ "$(grep -c 'skipped .*pipe.edi' "$dir/$part.err")" = 1 ] || { echo "skip, $part: exit $rc"; exit 1; }
done
same_records "$dir/whole.jsonl" "$dir/1.jsonl"
cmp "$dir/whole.err" "$dir/1.err"

# The sample corpus in parts of seven files: the same bytes, every syntax version of the
# envelope's segments in the tables' columns as in the whole run.
if [ -d "$samples" ]; then
  rc1=0 rc2=0
  VELMORA_TABLE_PART=whole "$cli" table "$samples" --sub --format jsonl >"$dir/whole.jsonl" 2>"$dir/whole.err" || rc1=$?
  VELMORA_TABLE_PART=7 "$cli" table "$samples" --sub --format jsonl >"$dir/parts.jsonl" 2>"$dir/parts.err" || rc2=$?
  [ "$rc1" = "$rc2" ] || { echo "samples: exit $rc1 whole, $rc2 in parts"; exit 1; }
  cmp "$dir/whole.err" "$dir/parts.err"
  [ "$(wc -l <"$dir/whole.jsonl")" -gt 1000 ] && cmp "$dir/whole.jsonl" "$dir/parts.jsonl"
  # Everything into one SQLite database: every record with every value, whatever columns the
  # tables have (thousands, some with the same names in different tables).
  "$cli" table "$samples" --sub --columns all --format sqlite --out "$dir/all.db" 2>/dev/null || [ $? = 1 ]
  python3 - "$dir/whole.jsonl" "$dir/all.db" <<'PY'
import json, sqlite3, sys
records = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
db = sqlite3.connect(sys.argv[2])
assert db.execute("SELECT count(*) FROM messages").fetchone()[0] == len(records)
values = sum(sum(1 for k, v in r.items() if k != "Table" and v) for r in records)
assert db.execute("SELECT count(*) FROM cells").fetchone()[0] == values
PY
fi
echo "table stream: ok"
