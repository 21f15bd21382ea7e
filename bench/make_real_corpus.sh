#!/usr/bin/env bash
# Writes a real Chinese text, in code page 936, to the file given: by default Debian's Chinese
# manual pages (package manpages-zh); with "fortunes", the Chinese fortunes (package
# fortunes-zh: Tang and Song poetry and sayings, in short lines), without their colour codes
# and the lines of "%" between them. Characters that code page 936 lacks are left out.
# Usage: bench/make_real_corpus.sh OUTPUT [manpages|fortunes]
set -euo pipefail
kind=${2:-manpages}
case "$kind" in
  manpages) files=(/usr/share/man/zh_CN/man*/*.gz); package=manpages-zh ;;
  fortunes) files=(/usr/share/games/fortunes/{chinese,song100,tang300}); package=fortunes-zh ;;
  *) echo "make_real_corpus: unknown text '$kind'" >&2; exit 2 ;;
esac
if [ ! -e "${files[0]}" ]; then
  echo "make_real_corpus: no $kind; install $package" >&2
  exit 1
fi
tmp="$1.tmp"
status=0
if [ "$kind" = manpages ]; then
  for page in "${files[@]}"; do zcat "$page"; done
else
  cat "${files[@]}" | sed -e 's/\x1b\[[0-9;]*m//g' -e '/^%$/d'
fi | iconv -c -f UTF-8 -t CP936 > "$tmp" || status=$?
# iconv -c says 1 when it left characters out.
[ "$status" -le 1 ] || exit "$status"
mv "$tmp" "$1"
