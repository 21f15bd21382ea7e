#!/usr/bin/env bash
# Builds the .deb with CPack and checks its fields, its contents, lintian's verdict, and that
# the fonts it names draw every character of code page 936.
# Usage: package_test.sh BUILD_DIR FONT_COVERAGE [COMPILER_ID]
set -euo pipefail
build=$1 font_coverage=$2 compiler=${3:-GNU}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" > /dev/null)
deb=$(ls "$work"/gb2unicode_*_amd64.deb "$work"/gb2unicode_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ]
[ "$(dpkg-deb -f "$deb" Package)" = gb2unicode ]
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for need in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libc6 libstdc++6 qt6-qpa-plugins fonts-arphic-uming; do
  grep -q "$need" <<< "$depends" || { echo "Depends lacks $need: $depends"; exit 1; }
done
for want in qt6-translations-l10n xdg-utils; do
  grep -q "$want" <<< "$recommends" || { echo "Recommends lacks $want: $recommends"; exit 1; }
done
grep -q libicu <<< "$depends" && { echo "ICU is only for the tests: $depends"; exit 1; }
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort > "$work/contents"
app=com.example.quorel.gb2unicode
for path in ./usr/bin/gb2unicode ./usr/bin/gbhex ./usr/share/applications/$app.desktop \
    ./usr/share/metainfo/$app.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$app.svg \
    ./usr/share/icons/hicolor/48x48/apps/$app.png ./usr/share/doc/gb2unicode/copyright \
    ./usr/share/doc/gb2unicode/changelog.gz ./usr/share/man/man1/gb2unicode.1.gz \
    ./usr/share/man/man1/gbhex.1.gz ./usr/share/bash-completion/completions/gbhex \
    ./usr/share/zsh/vendor-completions/_gbhex; do
  grep -qx "$path" "$work/contents" || { echo "missing $path"; exit 1; }
done
if grep -q -e include/ -e '\.a$' -e cmake/ "$work/contents"; then
  echo "the library's files belong to cmake --install, not the .deb"; exit 1
fi

# Every font package the .deb depends on or recommends, in that order, with its font files
# as installed here.
args=() first=()
for pkg in $(tr ',|' '\n\n' <<< "$depends, $recommends" | sed 's/(.*//; s/ //g' | grep '^fonts-'); do
  files=$(dpkg -L "$pkg" 2>/dev/null | grep -E '\.(ttf|ttc|otf)$' || true)
  [ -n "$files" ] || { echo "$pkg is not installed here: tools/install-deps.sh installs it"; exit 1; }
  args+=(--package "$pkg" $files)
  [ ${#first[@]} -gt 0 ] || first=("${args[@]}")
done
"$font_coverage" "${args[@]}"
# The check fails when a font does not cover its share: the first font alone does not.
if "$font_coverage" "${first[@]}" > "$work/one-font"; then
  echo "font_coverage passed with ${first[1]} alone"; exit 1
fi

# Debian's hardening, binary by binary: PIE, stack protector, FORTIFY, full RELRO, BIND_NOW.
# Control-flow protection is compiled in (ENDBR64 at every indirect branch target), but no
# binary linked on Debian 12 is marked for it, since glibc's start files are not. Which calls
# become FORTIFY's checked ones is the compiler's choice: the .deb is built with GCC, as
# Debian's packages are, and only a GCC build is held to it (clang 14 checks none of ours).
fortify=()
[ "$compiler" = GNU ] || fortify=(--nofortify)
dpkg-deb -x "$deb" "$work/root"
hardening-check --nocfprotection "${fortify[@]}" "$work/root/usr/bin/gbhex"
hardening-check --nocfprotection --nofortify "$work/root/usr/bin/gb2unicode"
for program in gbhex gb2unicode; do
  [ "$(objdump -d "$work/root/usr/bin/$program" | grep -c endbr64)" -gt 10 ] \
    || { echo "$program has no ENDBR64: not built with -fcf-protection"; exit 1; }
done

# Lintian: no errors, no warnings, and none of its I-level hardening tags.
lintian --fail-on none -I "$deb" > "$work/lintian"
cat "$work/lintian"
if grep -q '^[EW]:' "$work/lintian"; then
  echo "lintian reports errors or warnings"; exit 1
fi
tags=$(grep '^I: .* hardening-' "$work/lintian" || true)
[ "$compiler" = GNU ] || tags=$(grep -v 'hardening-no-fortify-functions' <<< "$tags" || true)
if [ -n "$tags" ]; then
  echo "lintian reports binaries built without hardening"; exit 1
fi
echo "package: $(basename "$deb"), Depends: $depends, Recommends: $recommends"
