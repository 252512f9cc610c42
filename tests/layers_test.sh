#!/usr/bin/env bash
# The layers: core/ is free of Qt, and each core library includes only itself and the
# libraries below it; nothing below the desktop program includes it.
#   tests/layers_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
fail=0
complain() { echo "$1"; fail=1; }

# Qt stays in gui/.
while IFS= read -r hit; do complain "Qt in core: $hit"; done \
  < <(grep -rnE '^\s*#\s*include\s*[<"]Q[A-Za-z]*(/|>|")' "$root/core" || true)

# Which core library may include which ("own" is always allowed).
declare -A allowed=(
  [edifact]=""
  [message]="edifact"
  [tabrix]="edifact"
  [folder]="edifact message tabrix"
  [generator]="edifact message tabrix folder"
)
for dir in "$root"/core/*/; do
  lib="$(basename "$dir")"
  [ -v "allowed[$lib]" ] || { complain "core/$lib has no place in the layers (tests/layers_test.sh)"; continue; }
  while IFS=: read -r file line text; do
    used="$(sed -E 's/.*#\s*include\s*"([a-z_]+)\/.*/\1/' <<<"$text")"
    [ "$used" = "$lib" ] && continue
    [[ " ${allowed[$lib]} " == *" $used "* ]] && continue
    complain "${file#"$root"/}:$line: core/$lib includes $used/"
  done < <(grep -rnE '^\s*#\s*include\s*"[a-z_]+/' "$dir" || true)
done

# The desktop program's headers are its own; the command line and the tools stand beside it.
while IFS= read -r hit; do complain "includes the desktop program: ${hit#"$root"/}"; done \
  < <(grep -rnE '^\s*#\s*include\s*"app/' "$root/core" "$root/cli" "$root/tools" || true)

[ $fail -eq 0 ] && echo "layers hold"
exit $fail
