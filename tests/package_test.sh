#!/usr/bin/env bash
# Builds the .deb with CPack and checks its fields and contents. Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" > /dev/null)
deb=$(ls "$work"/gb2unicode_*_amd64.deb "$work"/gb2unicode_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ]
[ "$(dpkg-deb -f "$deb" Package)" = gb2unicode ]
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libc6 libstdc++6 qt6-qpa-plugins fonts-arphic-uming; do
  grep -q "$need" <<< "$depends" || { echo "Depends lacks $need: $depends"; exit 1; }
done
grep -q libicu <<< "$depends" && { echo "ICU is only for the tests: $depends"; exit 1; }
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort > "$work/contents"
app=com.example.quorel.gb2unicode
for path in ./usr/bin/gb2unicode ./usr/bin/gbhex ./usr/share/applications/$app.desktop \
    ./usr/share/metainfo/$app.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$app.svg \
    ./usr/share/icons/hicolor/48x48/apps/$app.png; do
  grep -qx "$path" "$work/contents" || { echo "missing $path"; exit 1; }
done
if grep -q -e include/ -e '\.a$' -e cmake/ "$work/contents"; then
  echo "the library's files belong to cmake --install, not the .deb"; exit 1
fi
echo "package: $(basename "$deb"), Depends: $depends"
