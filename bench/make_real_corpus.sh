#!/usr/bin/env bash
# Writes Debian's Chinese manual pages (package manpages-zh), in code page 936, to the file
# given: the benchmarks' real text. Characters that code page 936 lacks are left out.
# Usage: bench/make_real_corpus.sh OUTPUT
set -euo pipefail
pages=(/usr/share/man/zh_CN/man*/*.gz)
if [ ! -e "${pages[0]}" ]; then
  echo "make_real_corpus: no Chinese manual pages; install manpages-zh" >&2
  exit 1
fi
tmp="$1.tmp"
status=0
for page in "${pages[@]}"; do zcat "$page"; done | iconv -c -f UTF-8 -t CP936 > "$tmp" || status=$?
# iconv -c says 1 when it left characters out.
[ "$status" -le 1 ] || exit "$status"
mv "$tmp" "$1"
