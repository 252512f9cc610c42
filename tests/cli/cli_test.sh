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
tail -1 "$out/rel" | grep -q $'\t5$'; c=$?
check "VDA release: 4905, 4906, 4908, 4913 and 4915" 0 0 $c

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

printf "UNB+UNOC:3+S+R+230214:1200+1'\nUNH+1+ORDERS:D:96A:UN'\nBGM+220+PO1+9'\nDTM+137:20230214:102'\nUNS+S'\nUNT+5+1'\nUNZ+1+1'\n" >"$out/ok.edi"
"$cli" check "$out/ok.edi" >"$out/o" 2>"$out/e"; rc=$?
[ ! -s "$out/o" ]; c=$?
check "check of a valid file" 0 $rc $c
sed 's/UNT+5/UNT+6/; s/BGM+220+PO1+9/BGM+220+PO1+77/' "$out/ok.edi" >"$out/bad.edi"
"$cli" check "$out/ok.edi" "$out/bad.edi" >"$out/o" 2>"$out/e"; rc=$?
grep -qx "$out/bad.edi:3:13: error 12 BGM\[1\]/1225: CodeList 77 not found" "$out/o" &&
  grep -qx "$out/bad.edi:6:5: error 29 UNT\[1\]/0074: Number of Segments is wrong: 5 instead of 6" "$out/o" &&
  [ "$(wc -l <"$out/o")" -eq 2 ]; c=$?
check "check of an invalid file" 1 $rc $c
# A finding is placed at the element it names: in a segment wrapped over two lines, on the second.
printf "UNB+UNOC:3+S+R+230214:1200+1'\nUNH+1+ORDERS:D:96A:UN'\nBGM+220+\nPO1+77'\nDTM+137:20230214:102'\nUNS+S'\nUNT+5+1'\nUNZ+1+1'\n" >"$out/wrapped.edi"
"$cli" check "$out/wrapped.edi" >"$out/o" 2>"$out/e"; rc=$?
grep -qx "$out/wrapped.edi:4:5: error 12 BGM\[1\]/1225: CodeList 77 not found" "$out/o"; c=$?
check "line of a wrapped segment" 1 $rc $c
"$cli" check "$out/missing.edi" >"$out/o" 2>"$out/e"; rc=$?
grep -q 'missing.edi' "$out/e"; c=$?
check "check of a missing file" 2 $rc $c
"$cli" check --encoding latin9 "$out/ok.edi" >"$out/o" 2>"$out/e"; rc=$?
check "check with an unknown encoding" 2 $rc 0

# JSON: one document for all files, a file that cannot be read included; read strictly as UTF-8.
json_check() {  # file with the document, python condition on d
  python3 -c 'import json,sys; d=json.loads(open(sys.argv[1],"rb").read().decode("utf-8")); sys.exit(0 if eval("(" + sys.argv[2] + ")") else 1)' "$1" "$2"
}
"$cli" check --json "$out/ok.edi" "$out/bad.edi" "$out/missing.edi" >"$out/o.json" 2>"$out/e"; rc=$?
json_check "$out/o.json" '[f["read"] for f in d] == [True, True, False] and d[0]["valid"] and not d[1]["valid"]
  and d[0]["encoding"] == "UTF8" and d[0]["findings"] == [] and "missing.edi" in d[2]["error"]
  and {"line": 3, "column": 13, "offset": 65, "severity": "error", "code": 12, "position": "BGM[1]/1225",
       "element": 3, "component": 0, "segment": 2, "message": 0, "text": "CodeList 77 not found"} in d[1]["findings"]
  and d[1]["messages"][0]["type"] == "ORDERS" and d[1]["messages"][0]["release"] == "D.96A"
  and d[1]["messages"][0]["errors"] == 2 and d[1]["errors"] == 2 and d[1]["warnings"] == 0' &&
  grep -q 'missing.edi' "$out/e"; c=$?
check "check --json" 2 $rc $c
# SARIF 2.1.0: one run, a result per finding with its rule, level and region; a file that
# cannot be read is a notification of a run that did not succeed.
"$cli" check --sarif "$out/ok.edi" "$out/bad.edi" "$out/missing.edi" >"$out/o.sarif" 2>"$out/e"; rc=$?
json_check "$out/o.sarif" 'd["version"] == "2.1.0" and len(d["runs"]) == 1
  and [(r["ruleId"], r["level"], r["locations"][0]["physicalLocation"]["region"]["startLine"],
        r["locations"][0]["logicalLocations"][0]["fullyQualifiedName"]) for r in d["runs"][0]["results"]]
      == [("12", "error", 3, "BGM[1]/1225"), ("29", "error", 6, "UNT[1]/0074")]
  and d["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].endswith("/bad.edi")
  and not d["runs"][0]["invocations"][0]["executionSuccessful"]'; c=$?
check "check --sarif" 2 $rc $c
# A Latin-1 name and text, with a finding in the envelope and one that quotes a value.
latin="$out/m"$'\xfc'"ller.edi"
printf "UNB+UNOC:3+M\xfcller AG+R+230214:12367+1'UNH+1+ORDERS:D:96A:UN'BGM+22\xfc+PO1+9'UNT+3+1'UNZ+1+1'" >"$latin"
"$cli" check --json "$latin" >"$out/o.json" 2>"$out/e"; rc=$?
json_check "$out/o.json" 'd[0]["path"].endswith("/m\u00fcller.edi") and d[0]["encoding"] == "ASCII"
  and [(f["position"], f["text"]) for f in d[0]["findings"][:2]] == [("UNB[1]/S004/0019", "Value to long: 5 > 4"),
       ("BGM[1]/C002/1001", "CodeList 22\u00fc not found")]
  and d[0]["findings"][1]["column"] == 65 and d[0]["findings"][1]["component"] == 1' &&
  [ ! -s "$out/e" ]; c=$?
check "check --json of a Latin-1 file" 1 $rc $c

# rows: two parties with a contact each tell selectors and child selectors apart.
printf "UNA:+.? '\nUNB+UNOC:3+S+R+230214:1200+1'\nUNH+1+ORDERS:D:96A:UN'\nBGM+220+PO1+77'\nDTM+137:20230214:102'
DTM+2:20230220:102'\nNAD+BY+123::9'\nCTA+IC+:JOHN'\nNAD+SU+456::9'\nCTA+PD+:MARY'\nUNS+S'\nUNT+10+1'\nUNZ+1+1'\n" >"$out/rows.edi"
"$cli" rows "$out/rows.edi" >"$out/o" 2>"$out/e"; rc=$?
cat >"$out/expected" <<'ROWS'
row	level	card	msg	tag	text	errors
1		-	-	UNB	UNB+UNOC:3+S+R+230214:1200+1	
3	:1	1	0	BGM	BGM+220+PO1+77	1225 CodeList 77 not found
5	:2	sel 0	0	DTM	DTM+2:20230220:102	
7	:1:1:1	BY csel 0	0	CTA	CTA+IC+:JOHN	
8	:2:1  #1	sel 1	0	NAD	NAD+SU+456::9	
9	:2:1:1  #1	SU csel 1	0	CTA	CTA+PD+:MARY	
12		-	-	UNZ	UNZ+1+1	
ROWS
[ "$(wc -l <"$out/o")" -eq 14 ] && [ -z "$(grep -vxF -f "$out/o" "$out/expected")" ] && [ ! -s "$out/e" ]; c=$?
check "rows" 1 $rc $c
"$cli" rows "$out/missing.edi" >"$out/o" 2>"$out/e"; rc=$?
[ ! -s "$out/o" ] && grep -q 'missing.edi' "$out/e"; c=$?
check "rows of a missing file" 2 $rc $c

# Every input is read up to the size limit as it comes, devices and pipes too, and every error
# names the file: input | arguments | the one line on stderr.
head -c 2000001 /dev/zero | tr '\0' ' ' >"$out/big.edi"
while IFS='|' read -r name args expected; do
  # shellcheck disable=SC2086
  timeout 20 "$cli" $args >"$out/o" 2>"$out/e"; rc=$?
  [ "$(cat "$out/e")" = "velmora-cli: $expected" ] || { echo "stderr of $name: $(cat "$out/e")"; }
  [ "$(cat "$out/e")" = "velmora-cli: $expected" ] && [ ! -s "$out/o" ]; c=$?
  check "$name" 2 $rc $c
done <<TABLE
check of a device without end|check --max-size 1 /dev/zero|Cannot read /dev/zero: more than the 1 MB a file may have here
rows of a device without end|rows --max-size 1 /dev/urandom|Cannot read /dev/urandom: more than the 1 MB a file may have here
check of a file too large|check --max-size 1 $out/big.edi|Cannot read $out/big.edi: 2 MB, more than the 1 MB a file may have here
rows of a file too large|rows --max-size 1 $out/big.edi|Cannot read $out/big.edi: 2 MB, more than the 1 MB a file may have here
check of a folder|check $out|Cannot read $out: Is a directory
rows of a folder|rows $out|Cannot read $out: Is a directory
a size limit that is no number|check --max-size 1MB $out/big.edi|--max-size wants a number of megabytes, not "1MB"
directory data from a folder|--data $out releases|Cannot read $out: Is a directory
directory data that is none|--data $out/big.edi releases|$out/big.edi: zlib: incorrect header check
TABLE
# The default limit holds for a device too, and the files after it are still checked.
timeout 20 "$cli" check /dev/zero "$out/rows.edi" >"$out/o" 2>"$out/e"; rc=$?
grep -qx 'velmora-cli: Cannot read /dev/zero: more than the 100 MB a file may have here' "$out/e" &&
  grep -q 'rows.edi:4:' "$out/o"; c=$?
check "check of a device under the default limit, then a file" 2 $rc $c
# A regular file is read whatever its size unless a limit is given: checking it takes little
# more memory than the file (a sparse one here).
truncate -s 101M "$out/sparse.edi"
timeout 60 "$cli" check "$out/sparse.edi" >"$out/o" 2>"$out/e"; rc=$?
! grep -q 'more than' "$out/e" && grep -q 'sparse.edi' "$out/o"; c=$?
check "check of a regular file above 100 MB" 1 $rc $c
rm -f "$out/sparse.edi"

# A segment longer than a segment may be is read cut, with one finding at it; the segments
# after it are placed where they stand.
{ printf "UNB+UNOC:3+S+R+230214:1200+1'UNH+1+ORDERS:D:96A:UN'FTX+AAI+++"
  head -c 2500000 "$out/big.edi" | tr ' ' 'x'; printf "'UNT+3+1'UNZ+1+1'"; } >"$out/long.edi"
"$cli" check "$out/long.edi" >"$out/o" 2>"$out/e"; rc=$?
grep -qx "$out/long.edi:1:52: error 113: Segment of 2000012 bytes, more than the 1000000 a segment may have: only its start is read" "$out/o" &&
  grep -q "^$out/long.edi:1:2000064: error 13 UNT\[1\]" "$out/o" && [ "$(grep -c ' 113: ' "$out/o")" = 1 ]; c=$?
check "check of a segment too long" 1 $rc $c
"$cli" rows "$out/long.edi" >"$out/o" 2>"$out/e"; rc=$?
[ "$(wc -l <"$out/o")" = 6 ] && grep -q $'^2\t.*\tFTX\t.*Segment of 2000012 bytes' "$out/o" &&
  [ "$(sed -n 4p "$out/o" | wc -c)" -lt 1001000 ]; c=$?
check "rows of a segment too long" 1 $rc $c

# The command line: options before or after the command and its files, as --opt value or
# --opt=value, "--" before files; every mistake is one line on stderr with exit 2. The table:
# arguments | exit code | stderr | how stdout begins, when it matters.
mkdir "$out/folder"
cp "$out/ok.edi" "$out/folder/"
zlib="zlib: incorrect header check"
version="$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
while IFS='|' read -r args code expected first; do
  # shellcheck disable=SC2086
  "$cli" $args >"$out/o" 2>"$out/e"; rc=$?
  [ "$(cat "$out/e")" = "$expected" ] && [[ "$(head -1 "$out/o")" == "$first"* ]]; c=$?
  [ $c = 0 ] || echo "stderr of $args: $(cat "$out/e"); stdout: $(head -1 "$out/o")"
  check "command line: $args" "$code" $rc $c
done <<TABLE
check --jsno $out/ok.edi|2|velmora-cli: unknown option --jsno|
check $out/ok.edi --jsno=1|2|velmora-cli: unknown option --jsno|
rows --encoding=ascii $out/ok.edi --nope|2|velmora-cli: unknown option --nope|
table $out/folder --nope|2|velmora-cli table: unknown option --nope|
table --json $out/folder|2|velmora-cli table: unknown option --json|
check $out/ok.edi --rules|2|velmora-cli: --rules wants a value|
check --json $out/ok.edi --max-size|2|velmora-cli: --max-size wants a value|
table $out/folder --format|2|velmora-cli table: --format wants a value|
--data|2|velmora-cli: --data wants a value|
check $out/bad.edi --json|1||[
--json check $out/bad.edi|1||[
check --sarif=true $out/bad.edi --max-size=1|1||{
check --rules=classic -- $out/bad.edi|1||$out/bad.edi:3:13: error 12 
table $out/folder --format=tsv --columns=all|0||
table --format jsonl $out/folder --max=1|0||
show element 1225 --release=D.01B|0||1225  Message function code  AN..3
--release D.01B show element 1225|0||1225  Message function code  AN..3
check $out/ok.edi --data $out/big.edi|2|velmora-cli: $out/big.edi: $zlib|
--data=$out/big.edi table $out/folder|2|velmora-cli table: $out/big.edi: $zlib|
table $out/folder --data $out/big.edi|2|velmora-cli table: $out/big.edi: $zlib|
check --json --sarif $out/ok.edi|2|velmora-cli: --json and --sarif: one of them only|
show element 1225 --json|2|velmora-cli: show prints a definition as text only; --json and --sarif are for check|
show element|2|velmora-cli: show wants KIND KEY (see velmora-cli show --help)|
show element 1225 1001|2|velmora-cli: show wants KIND KEY, not also "1001"|
rows $out/ok.edi $out/bad.edi|2|velmora-cli: rows wants one FILE, not also "$out/bad.edi"|
check|2|velmora-cli: check wants at least one FILE (see velmora-cli check --help)|
releases D.01B|2|velmora-cli: releases wants no argument, not also "D.01B"|
table $out/folder $out|2|velmora-cli table: one folder only, not also "$out"|
bogus|2|velmora-cli: unknown command bogus (see velmora-cli --help)|
--version|0||velmora-cli $version
check --version|0||velmora-cli $version
TABLE
# Without a command, the help goes to stderr. Each command's help names all its options.
"$cli" >"$out/o" 2>"$out/e"; rc=$?
[ ! -s "$out/o" ] && grep -q '^Usage: velmora-cli' "$out/e" && grep -q '^  table ' "$out/e"; c=$?
check "no command" 2 $rc $c
while IFS='|' read -r command options; do
  "$cli" "$command" --help >"$out/o" 2>"$out/e"; rc=$?
  missing=""
  for o in $options --data --help Exit; do grep -q -- "$o" "$out/o" || missing="$missing $o"; done
  [ -z "$missing" ] && [ ! -s "$out/e" ] && grep -q "^Usage: velmora-cli $command " "$out/o"; c=$?
  [ $c = 0 ] || echo "$command --help lacks:$missing"
  check "$command --help" 0 $rc $c
done <<TABLE
releases|
show|KIND KEY --release
check|FILE --json --sarif --encoding --rules --no-structure --no-envelope --max-size
rows|FILE --encoding --max-size
table|DIR --files-from --mask --sub --since --content --max --type --composite-groups --detail --pre --post --max-instances --filter --sort --group --agg --columns --format --out --append --threads --max-size --null
TABLE

# Output that cannot be written fails every command with one line, whatever it found: a CI
# step must never pass on a report that was lost.
for args in "releases" "show segment BGM --release D.01B" "--help" "check $out/bad.edi" "check --json $out/ok.edi" \
            "check --sarif $out/ok.edi" "rows $out/rows.edi" "table $out/folder" "table --format tsv $out/folder" \
            "table --format jsonl $out/folder"; do
  # shellcheck disable=SC2086
  "$cli" $args >/dev/full 2>"$out/e"; rc=$?
  [ "$(cat "$out/e")" = "velmora-cli: cannot write standard output: No space left on device" ]; c=$?
  check "full disk: $args" 2 $rc $c
done
# A report cut short (the file size limit, 1 KB, standing in for a disk that fills up): what
# is written is the report's beginning, and the run fails.
for i in 1 2 3 4 5 6; do cp "$out/bad.edi" "$out/bad$i.edi"; done
"$cli" check --json "$out"/bad?.edi >"$out/whole.json" 2>/dev/null
(trap '' XFSZ; ulimit -f 1; exec "$cli" check --json "$out"/bad?.edi >"$out/cut.json" 2>"$out/e"); rc=$?
[ "$(cat "$out/e")" = "velmora-cli: cannot write standard output: File too large" ] &&
  [ "$(wc -c <"$out/whole.json")" -gt 2048 ] && head -c 1024 "$out/whole.json" | cmp -s - "$out/cut.json"; c=$?
check "check --json cut short" 2 $rc $c

echo "$failures failed"
[ "$failures" -eq 0 ]
