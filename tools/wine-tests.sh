#!/usr/bin/env bash
# Runs a Windows build tree's tests under Wine, in the tree's own prefix.
# Usage: tools/wine-tests.sh BUILD_DIR [ctest options]...
#
# One wineserver stays up for the whole run: otherwise every test starts its own, and the
# services a fresh one starts keep the test's stdout and stderr open after it ends. A first
# program run lets the prefix settle (it is created on the first run, which takes seconds).
set -euo pipefail
build=$(realpath "$1")
shift
# Where the build's configure found wine64, and the prefix it gave the tests.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
wine64=$(cached BINHEX_WINE64)
[ -x "$wine64" ] || { echo "wine-tests: no wine64 in $build's configuration" >&2; exit 2; }
export WINEPREFIX=$(cached BINHEX_WINE_PREFIX) WINEDEBUG=-all
server=$(dirname "$wine64")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)

mkdir -p "$WINEPREFIX"
"$server" -k 2>/dev/null || true
"$server" -p
trap '"$server" -k 2>/dev/null || true' EXIT
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$build" "$@"
