# Sourced by the karvo-export.exe tests: a temporary folder ($tmp) holding a wine prefix of its
# own, fresh, and both gone when the script exits.
tmp=$(mktemp -d)
export WINEPREFIX=$tmp/wine
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
