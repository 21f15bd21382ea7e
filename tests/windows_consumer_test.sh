#!/usr/bin/env bash
# Installs the Windows build's library and builds a downstream project against it with
# MinGW-w64, through the installed CMake package, then runs it under Wine.
# Usage: windows_consumer_test.sh BUILD_DIR SOURCE_DIR WINE64 WINEPREFIX
set -euo pipefail
build=$1 source=$2 wine=$3
export WINEPREFIX=$4 WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/install" --component dev >/dev/null
[ -f "$work/install/lib/libbinhextools.a" ]
[ -f "$work/install/include/binhextools/convert/BinHexTools.h" ]

# The toolchain looks for packages only under MinGW's root: the package is named directly.
# Linked statically, as Wine has no libstdc++ DLL to give it.
cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/MinGW-w64.cmake" \
  -DBinHexTools_DIR="$work/install/lib/cmake/BinHexTools" -DCMAKE_EXE_LINKER_FLAGS=-static \
  >/dev/null
cmake --build "$work/consumer" >/dev/null
# The C runtime's text mode ends the line with CR LF.
got=$("$wine" "$work/consumer/app.exe" | tr -d '\r')
[ "$got" = 4F60597D ] || { echo "the consumer printed '$got'"; exit 1; }
echo "a MinGW-w64 project builds against the installed library and runs"
