#!/usr/bin/env bash
# Installs the build into a DESTDIR and checks the tree, the desktop files, and that a
# downstream project finds and links the library.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR LIBDIR "ICON SIZES"
set -euo pipefail
build=$1 source=$2 libdir=$3 sizes=$4
app=com.example.quorel.gb2unicode
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /usr > /dev/null

# Exactly the expected files.
(cd "$work/root/usr" && find . -type f -o -type l | sed 's|^\./||' \
  | sed -E 's|BinHexToolsTargets-[a-z]+\.cmake$|BinHexToolsTargets-CONFIG.cmake|' | sort) > "$work/tree"
{
  sed "s|^LIBDIR|$libdir|" "$source/tests/install-tree.txt"
  for size in $sizes; do echo "share/icons/hicolor/${size}x${size}/apps/$app.png"; done
} | sort > "$work/expected"
diff -u "$work/expected" "$work/tree"
[ -z "$(find "$work/root" -mindepth 1 -maxdepth 1 ! -name usr)" ]

desktop-file-validate "$work/root/usr/share/applications/$app.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app.metainfo.xml"
grep -qx 'Name=Unicode转GB2312工具' "$work/root/usr/share/applications/$app.desktop"
grep -qx 'Categories=Utility;TextTools;' "$work/root/usr/share/applications/$app.desktop"
grep -q '^Keywords=GBK;GB2312;Unicode;UTF-16;hex;' "$work/root/usr/share/applications/$app.desktop"
grep -q '^Comment\[zh_CN\]=' "$work/root/usr/share/applications/$app.desktop"
for size in $sizes; do
  file "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$app.png" \
    | grep -q "PNG image data, $size x $size, 8-bit/color RGBA"
done

# A downstream project against the installed package.
cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$work/root/usr" > /dev/null
cmake --build "$work/consumer" > /dev/null
[ "$("$work/consumer/app")" = 4F60597D ]

# The same through pkg-config, and the archive linked into a shared object, which it can
# only be when position-independent.
export PKG_CONFIG_PATH="$work/root/usr/$libdir/pkgconfig"
[ "$(pkg-config --modversion binhextools)" = "$(sed -n 's/^project(BinHexTools VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")" ]
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Werror "$source/tests/consumer/main.cpp" -o "$work/app-pc" \
  $(pkg-config --cflags --libs binhextools)
[ "$("$work/app-pc")" = 4F60597D ]
# shellcheck disable=SC2046
g++ -std=c++17 -shared -fPIC -Wl,--no-undefined "$source/tests/consumer/plugin.cpp" \
  -o "$work/plugin.so" $(pkg-config --cflags --libs binhextools)
nm -D --defined-only "$work/plugin.so" | grep -q plugin_hex_length

# No path of the build machine in what is installed.
if grep -rl -e "$build" -e "$source" "$work/root/usr" --include='*.a' --include='*.pc' \
    --include='*.cmake'; then
  echo "installed files name the build's paths"; exit 1
fi
# The exported target carries one include directory, and C++17.
grep -q 'INTERFACE_COMPILE_FEATURES "cxx_std_17"' "$work/root/usr/$libdir/cmake/BinHexTools/BinHexToolsTargets.cmake"
[ "$(grep -o 'INTERFACE_INCLUDE_DIRECTORIES "[^"]*"' \
    "$work/root/usr/$libdir/cmake/BinHexTools/BinHexToolsTargets.cmake")" = \
  'INTERFACE_INCLUDE_DIRECTORIES "${_IMPORT_PREFIX}/include/binhextools"' ]
echo "install: tree, desktop entry, metainfo, icons, CMake and pkg-config consumers and a shared object are as intended"
