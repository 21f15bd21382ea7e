#!/usr/bin/env bash
# A shared build of the library: libbinhextools.so.N with its SONAME, exporting the public API
# alone, gbhex linked to it, and a downstream project against the installed package.
# Usage: shared_library_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBINHEX_WERROR=ON \
  -DBUILD_SHARED_LIBS=ON -DBINHEX_BUILD_UI=OFF -DBINHEX_BUILD_TESTS=OFF > /dev/null
cmake --build "$work/build" -j 3 > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
major=$(sed -n 's/^project(BinHexTools VERSION \([0-9]*\)\..*/\1/p' "$source/CMakeLists.txt")
lib=$(ls "$work"/build/libbinhextools.so.*.*)
[ "$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = "libbinhextools.so.$major" ]
readelf -d "$work/build/cli/gbhex" | grep -q "(NEEDED).*\[libbinhextools.so.$major\]"
[ "$("$work/build/cli/gbhex" encode --codepage=936 "$(printf '\xC4\xE3')")" = 4F60 ]

# Every exported symbol is one of the header's; none of the internals (kernels, tables,
# the code-page layer) nor of the standard library's templates.
nm -D --defined-only -C "$lib" | awk '$2 ~ /^[TWVDBR]$/ {$1 = $2 = ""; print substr($0, 3)}' \
  | grep -v '^BINHEXTOOLS_1$' > "$work/exported"
bad=$(grep -Ev '^BinHexTools::(StrToUnicodeHex|UnicodeHexToStr|Describe|EncodeHex|DecodeHex|MostHexOf|MostTextOf|HexEncoder::|HexDecoder::)' "$work/exported" || true)
[ -z "$bad" ] || { echo "exported beyond the public API:"; echo "$bad"; exit 1; }
for name in StrToUnicodeHex UnicodeHexToStr Describe EncodeHex DecodeHex MostHexOf MostTextOf 'HexEncoder::Write' \
    'HexDecoder::Finish' 'HexDecoder::Reset'; do
  grep -q "^BinHexTools::$name" "$work/exported" || { echo "not exported: $name"; exit 1; }
done

# The installed package: the library with its links, and a downstream project using it.
DESTDIR="$work/root" cmake --install "$work/build" --prefix /usr > /dev/null
libdir=$(dirname "$(cd "$work/root/usr" && find . -name 'libbinhextools.so' | sed 's|^\./||')")
[ -L "$work/root/usr/$libdir/libbinhextools.so" ]
[ -L "$work/root/usr/$libdir/libbinhextools.so.$major" ]
cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/root/usr" > /dev/null
cmake --build "$work/consumer" > /dev/null
readelf -d "$work/consumer/app" | grep -q "(NEEDED).*\[libbinhextools.so.$major\]"
[ "$(LD_LIBRARY_PATH="$work/root/usr/$libdir" "$work/consumer/app")" = 4F60597D ]
echo "shared library: libbinhextools.so.$major exports $(wc -l < "$work/exported") symbols of the public API"
