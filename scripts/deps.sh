# Installs the Debian packages the build and its tests need when any is missing. Sourced by the scripts.
velmora_install_deps() {
  velmora_install_packages cmake ninja-build g++ pkg-config zlib1g-dev libzip-dev libgtest-dev libbenchmark-dev \
    qt6-base-dev qt6-translations-l10n libgl-dev clang-format libsqlite3-dev sqlite3 libcli11-dev \
    parallel
}

# Installs those of the named Debian packages that are missing.
velmora_install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}
