#!/usr/bin/env bash
# The layers: core/ is free of Qt, and each core library includes only itself and the
# libraries below it; each GUI library includes only itself, the GUI libraries below it and
# core/; nothing below the desktop program includes it.
#   tests/layers_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
fail=0
complain() { echo "$1"; fail=1; }

# Qt stays in gui/.
while IFS= read -r hit; do complain "Qt in core: $hit"; done \
  < <(grep -rnE '^\s*#\s*include\s*[<"]Q[A-Za-z]*(/|>|")' "$root/core" 2>/dev/null || true)

# The project includes of the files under a folder: "file:line:header" a line.
includes() {
  grep -rnE '^\s*#\s*include\s*"[a-z_]+/' "$1" 2>/dev/null |
    sed -E 's/^([^:]*):([0-9]+):\s*#\s*include\s*"([^"]*)".*/\1:\2:\3/'
}

# Which core library may include which ("own" is always allowed).
declare -A core_allowed=(
  [edifact]=""
  [message]="edifact"
  [tabrix]="edifact"
  [folder]="edifact message tabrix"
  [generator]="edifact message tabrix folder"
)
for dir in "$root"/core/*/; do
  [ -d "$dir" ] || continue
  lib="$(basename "$dir")"
  [ -v "core_allowed[$lib]" ] || { complain "core/$lib has no place in the layers (tests/layers_test.sh)"; continue; }
  while IFS=: read -r file line header; do
    used="${header%%/*}"
    [ "$used" = "$lib" ] && continue
    [[ " ${core_allowed[$lib]} " == *" $used "* ]] && continue
    complain "${file#"$root"/}:$line: core/$lib includes $used/"
  done < <(includes "$dir")
done

# Which GUI library may include which other GUI library; every one may include core/. A header
# is the GUI's when gui/ holds it: gui/folder and core/folder share a name, not a layer.
declare -A gui_allowed=(
  [base]=""
  [grid]="base"
  [viewer]="base"
  [folder]="base grid viewer"
  [browser]="base grid viewer"
  [compare]="base grid viewer"
  [generator]="base grid"
  [app]="base grid viewer folder browser compare generator"
)
gui_header() { [ -f "$root/gui/$1" ] || { [ -v "gui_allowed[${1%%/*}]" ] && [ ! -d "$root/core/${1%%/*}" ]; }; }
for dir in "$root"/gui/*/; do
  [ -d "$dir" ] || continue
  lib="$(basename "$dir")"
  [ -v "gui_allowed[$lib]" ] || { complain "gui/$lib has no place in the layers (tests/layers_test.sh)"; continue; }
  while IFS=: read -r file line header; do
    gui_header "$header" || continue
    used="${header%%/*}"
    [ "$used" = "$lib" ] && continue
    [[ " ${gui_allowed[$lib]} " == *" $used "* ]] && continue
    complain "${file#"$root"/}:$line: gui/$lib includes $used/"
  done < <(includes "$dir")
done

# The desktop program's headers are its own; the command line and the tools stand beside it.
for dir in core cli tools; do
  while IFS=: read -r file line header; do
    gui_header "$header" && complain "${file#"$root"/}:$line: includes the desktop program ($header)"
  done < <(includes "$root/$dir")
done

[ $fail -eq 0 ] && echo "layers hold"
exit $fail
