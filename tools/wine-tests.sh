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
export WINEPREFIX="$build/wine" WINEDEBUG=-all
wine=/usr/lib/wine
server=$wine/wineserver
[ -x "$server" ] || server=$(command -v wineserver)

mkdir -p "$WINEPREFIX"
"$server" -p
trap '"$server" -k 2>/dev/null || true' EXIT
"$wine/wine64" cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$build" "$@"
