#!/usr/bin/env bash
# velmora-cli as a user runs it: output, errors on stderr and exit codes.
# Usage: cli_test.sh <velmora-cli>
set -u
cli="$1"
failures=0
check() {  # name, expected exit code, actual exit code, condition
  if [ "$2" != "$3" ] || [ "$4" != 0 ]; then
    echo "FAIL: $1 (exit $3, expected $2)"
    failures=$((failures + 1))
  fi
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$cli" releases >"$out/rel" 2>"$out/err"; rc=$?
head -1 "$out/rel" | grep -qx $'name\tyear\trevision\tbase\tvda\telements\tcodes\tcomposites\tsegments\tmessages'; c=$?
check "releases header" 0 $rc $c
sed -n 2p "$out/rel" | grep -q $'^Base\t-1\t1\t1\t0\t'; c=$?
check "base release first" 0 0 $c
tail -1 "$out/rel" | grep -q $'^VDA\t1990\t2\t1\t1\t'; c=$?
check "VDA release last" 0 0 $c

"$cli" show segment BGM --release D.01B >"$out/bgm" 2>&1; rc=$?
grep -q '^010  C002  DOCUMENT/MESSAGE NAME  C' "$out/bgm"; c=$?
check "show segment" 0 $rc $c

"$cli" show message ORDERS --release D.01B >"$out/orders" 2>&1; rc=$?
grep -q 'SG1 .* C  .*9999' "$out/orders"; c=$?
check "show message" 0 $rc $c

"$cli" show codes 1225 --release D.01B >"$out/codes" 2>&1; rc=$?
grep -q $'^9\tOriginal\t' "$out/codes"; c=$?
check "show codes" 0 $rc $c

for args in "show element 1225 --release D.77Z" "show element 99999 --release D.01B" \
            "show segment XYZ --release D.01B" "show composite Q123 --release D.01B" "show nonsense 1 --release D.01B"; do
  # shellcheck disable=SC2086
  "$cli" $args >"$out/o" 2>"$out/e"; rc=$?
  [ ! -s "$out/o" ] && [ "$(wc -l <"$out/e")" -eq 1 ]; c=$?
  check "error for: $args" 2 $rc $c
done

"$cli" --data /nonexistent/file.dat releases >"$out/o" 2>"$out/e"; rc=$?
grep -q 'nonexistent' "$out/e"; c=$?
check "missing data file" 2 $rc $c

printf "UNB+UNOC:3+S+R+230214:1200+1'\nUNH+1+ORDERS:D:96A:UN'\nBGM+220+PO1+9'\nDTM+137:20230214:102'\nUNT+4+1'\nUNZ+1+1'\n" >"$out/ok.edi"
"$cli" check "$out/ok.edi" >"$out/o" 2>"$out/e"; rc=$?
[ ! -s "$out/o" ]; c=$?
check "check of a valid file" 0 $rc $c
sed 's/UNT+4/UNT+5/; s/BGM+220+PO1+9/BGM+220+PO1+77/' "$out/ok.edi" >"$out/bad.edi"
"$cli" check "$out/ok.edi" "$out/bad.edi" >"$out/o" 2>"$out/e"; rc=$?
grep -qx "$out/bad.edi:3: BGM: 1225 CodeList 77 not found" "$out/o" &&
  grep -qx "$out/bad.edi:5: UNT: Number of Segments is wrong: 4 instead of 5" "$out/o"; c=$?
check "check of an invalid file" 1 $rc $c
"$cli" check "$out/missing.edi" >"$out/o" 2>"$out/e"; rc=$?
grep -q 'missing.edi' "$out/e"; c=$?
check "check of a missing file" 2 $rc $c
"$cli" check --encoding latin9 "$out/ok.edi" >"$out/o" 2>"$out/e"; rc=$?
check "check with an unknown encoding" 2 $rc 0

echo "$failures failed"
[ "$failures" -eq 0 ]
