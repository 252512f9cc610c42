#!/usr/bin/env bash
# The README's recipes for a folder too big for one run, run as written over a small folder
# (shards of two files instead of 2,500): file names with blanks, quotes and a line break, two
# releases of ORDERS (one of them a table of its own in a shard), and files whose segments
# differ, so that shards see different columns. The joined records must be those of one run.
set -euo pipefail
cli="$(realpath "$1")"
readme="$(dirname "$0")/../../README.md"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin" "$dir/in"
ln -s "$cli" "$dir/bin/velmora-cli"
export PATH="$dir/bin:$PATH"

order() {  # order RELEASE REF [SEGMENTS]
  printf "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+240318:1200+%s'UNH+1+ORDERS:D:%s:UN'BGM+220+%s+9'%sUNS+S'UNT+5+1'UNZ+1+%s'" \
    "$2" "$1" "$2" "${3:-}" "$2"
}
order 96A PO1 "FTX+AAI+++first, with text'" >"$dir/in/order one.edi"
order 96A PO2 "DTM+137:20240301:102'" >"$dir/in/order  two.edi"
order 96A PO3 >"$dir/in/quote\"d.edi"
order 96A PO4 "LIN+1++4000000000109:EN'QTY+21:3000'" >"$dir/in/$(printf 'new\nline.edi')"
order 01B PO5 "FTX+AAI+++other release'" >"$dir/in/other release.edi"
order 96A PO6 "LIN+1++4000000000116:EN'QTY+21:8'" >"$dir/in/six.edi"
order 96A PO7 >"$dir/in/seven .edi"
fixture="$(cd "$(dirname "$0")/../folder/fixture" && pwd)"
cp "$fixture/orders_1001.edi" "$dir/in/fixture order.edi"
cp "$fixture/invoice_5001.edi" "$dir/in/an invoice.edi"

velmora-cli table "$dir/in" --type ORDERS --format jsonl --out "$dir/whole.jsonl"
same_records() {  # same_records A B: the same records, in any order and with members in any order
  python3 - "$1" "$2" <<'PY'
import json, sys
a, b = ([json.dumps(json.loads(l), sort_keys=True) for l in open(f, encoding="utf-8")] for f in sys.argv[1:])
assert len(a) > 0 and sorted(a) == sorted(b), f"{len(a)} records in one run, {len(b)} joined"
PY
}
[ "$(wc -l <"$dir/whole.ORDERS_D.96A.jsonl")" = 7 ] && [ "$(wc -l <"$dir/whole.ORDERS_D.01B.jsonl")" = 1 ]

# Each recipe: the lines from "find /edi/in" to "cat", as the README has them.
recipes="$(awk '/^    find \/edi\/in/ { on = 1; text = "" } on { text = text substr($0, 5) "\n" }
                on && /^    cat / { on = 0; printf "%s%c", text, 0 }' "$readme" | tr '\0' '\36')"
IFS=$'\36' read -r -d '' -a found <<<"$recipes" || true
blocks=()
for block in "${found[@]}"; do [ -z "${block//[$'\n ']/}" ] || blocks+=("$block"); done
[ "${#blocks[@]}" = 2 ] || { echo "the README has ${#blocks[@]} recipes, not 2"; exit 1; }
ran=0
for block in "${blocks[@]}"; do
  if grep -q '| parallel ' <<<"$block"; then
    command -v parallel >/dev/null || { echo "table shards: GNU parallel is not installed, its recipe not run"; continue; }
    block="${block/parallel /parallel --will-cite }"
  fi
  script="${block//\/edi\/in/$dir/in}"
  script="${script//-n 2500/-n 2}"
  rm -rf "$dir/work" && mkdir "$dir/work"
  (cd "$dir/work" && bash -euo pipefail -c "$script") || { echo "recipe failed:"; echo "$script"; exit 1; }
  same_records "$dir/whole.ORDERS_D.96A.jsonl" "$dir/work/orders-d96a.jsonl" || { echo "$script"; exit 1; }
  # The other release: in one shard only, still in a file named after its table.
  cat "$dir/work"/*ORDERS_D.01B.jsonl "$dir/work"/*/*ORDERS_D.01B.jsonl 2>/dev/null >"$dir/d01b.jsonl" || true
  same_records "$dir/whole.ORDERS_D.01B.jsonl" "$dir/d01b.jsonl"
  # More than one shard ran, and none wrote a file without its table's name.
  [ "$(find "$dir/work" -name '*ORDERS_D.96A.jsonl' | wc -l)" -ge 3 ] && [ -z "$(find "$dir/work" -name 'part*' \
    ! -name '*.ORDERS_D.*.jsonl' -type f)" ] || { find "$dir/work"; exit 1; }
  ran=$((ran + 1))
done
[ "$ran" -ge 1 ]
echo "table shards: $ran recipes passed"
