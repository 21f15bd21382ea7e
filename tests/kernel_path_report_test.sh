#!/bin/sh
# gbhex with BINHEX_ISA naming a path that no build has: the fastest path converts as usual,
# and the name is reported once on standard error. Usage: kernel_path_report_test.sh GBHEX
set -eu
err=$(mktemp)
trap 'rm -f "$err"' EXIT
out=$(printf '\344\270\255\n\344\270\255\n' | BINHEX_ISA=avx1024 "$1" encode --codepage=65001 2>"$err")
[ "$out" = "4E2D
4E2D" ] || { echo "converted to '$out'"; exit 1; }
[ "$(grep -c 'BINHEX_ISA=avx1024' "$err")" = 1 ] || { echo "reported:"; cat "$err"; exit 1; }
# A path that the build has and the machine runs is taken without a word.
out=$(printf '\344\270\255\n' | BINHEX_ISA=scalar "$1" encode --codepage=65001 2>"$err")
[ "$out" = 4E2D ] && [ ! -s "$err" ] || { echo "scalar: '$out'"; cat "$err"; exit 1; }
