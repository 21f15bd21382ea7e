#!/usr/bin/env bash
# gbhex next to the usual pipelines, xxd -r -p | iconv and iconv | xxd -p: 100 MB of hex
# decoded, 50 MB of GBK text encoded, and one 64 MB line encoded. Each row gives the
# median of three runs' seconds and the peak resident memory of its largest process
# (GNU time's %M), and checks that both sides wrote the same bytes.
# Usage: bench/cli_bench.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:-build-bench}")
gbhex=$build/cli/gbhex
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bench/make_corpus" chinese $((50 << 20)) > text.gbk
# 100 MB of hex in one line, as gbhex writes it, and wrapped at 60 columns as xxd -p does.
iconv -f GBK -t UTF-16BE text.gbk | xxd -p -u | tr -d '\n' > hex
printf '\n' >> hex
iconv -f GBK -t UTF-16BE text.gbk | xxd -p -u > hex.wrapped
head -c $((64 << 20)) /dev/zero | tr '\0' 'a' > line

# Prints "SECONDS PEAK_KB" for a command: the median of three runs, and the largest peak.
measure() {
  local runs=() peak=0 t m
  for _ in 1 2 3; do
    read -r t m < <( { /usr/bin/time -f '%e %M' bash -c "$1" > /dev/null; } 2>&1 | tail -n 1)
    runs+=("$t")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  printf '%s %s\n' "$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p)" "$peak"
}

row() {  # name, gbhex command, peer command, gbhex output, peer output
  cmp -s "$4" "$5" || { echo "cli_bench: $1: gbhex and the peer disagree" >&2; exit 1; }
  read -r ours ours_kb < <(measure "$2")
  read -r peer peer_kb < <(measure "$3")
  awk -v n="$1" -v a="$ours" -v b="$peer" -v ma="$ours_kb" -v mb="$peer_kb" 'BEGIN {
    printf "| %s | %.2f | %.2f | %.2f | %.1f | %.1f |\n", n, a, b, a / b, ma / 1024, mb / 1024 }'
}

printf '| run | gbhex s | peer s | gbhex / peer | gbhex MB | peer MB |\n'
printf '|---|---:|---:|---:|---:|---:|\n'

"$gbhex" decode --codepage=65001 --whole --file=hex > ours.utf8
xxd -r -p hex | iconv -f UTF-16BE -t UTF-8 > peer.utf8
row "100 MB hex to UTF-8, --whole" \
  "'$gbhex' decode --codepage=65001 --whole --file=hex > ours.utf8" \
  "xxd -r -p hex | iconv -f UTF-16BE -t UTF-8 > peer.utf8" ours.utf8 peer.utf8

"$gbhex" decode --codepage=65001 --file=hex | head -c -1 > ours.lines
row "100 MB hex to UTF-8, one line" \
  "'$gbhex' decode --codepage=65001 --file=hex > ours.lines" \
  "xxd -r -p hex | iconv -f UTF-16BE -t UTF-8 > peer.utf8" ours.lines peer.utf8

"$gbhex" decode --codepage=65001 --whole --file=hex.wrapped > ours.wrapped
row "100 MB hex in 60 columns to UTF-8" \
  "'$gbhex' decode --codepage=65001 --whole --file=hex.wrapped > ours.wrapped" \
  "xxd -r -p hex.wrapped | iconv -f UTF-16BE -t UTF-8 > peer.utf8" ours.wrapped peer.utf8

"$gbhex" decode --codepage=936 --whole --file=hex > ours.gbk
row "100 MB hex to GBK" \
  "'$gbhex' decode --codepage=936 --whole --file=hex > ours.gbk" \
  "xxd -r -p hex | iconv -f UTF-16BE -t GBK > peer.gbk" ours.gbk text.gbk

"$gbhex" decode --codepage=936 --whole --file=hex.wrapped > ours.gbk
row "100 MB hex in 60 columns to GBK" \
  "'$gbhex' decode --codepage=936 --whole --file=hex.wrapped > ours.gbk" \
  "xxd -r -p hex.wrapped | iconv -f UTF-16BE -t GBK > peer.gbk" ours.gbk text.gbk

"$gbhex" encode --codepage=936 --whole --file=text.gbk > ours.hex
row "50 MB GBK to hex" \
  "'$gbhex' encode --codepage=936 --whole --file=text.gbk > ours.hex" \
  "iconv -f GBK -t UTF-16BE text.gbk | xxd -p -u | tr -d '\n' > peer.hex; echo >> peer.hex" \
  ours.hex hex

"$gbhex" encode --codepage=65001 --file=line > ours.line
iconv -f UTF-8 -t UTF-16BE line | xxd -p -u | tr -d '\n' > peer.line
echo >> peer.line
row "a 64 MB line to hex" \
  "'$gbhex' encode --codepage=65001 --file=line > ours.line" \
  "iconv -f UTF-8 -t UTF-16BE line | xxd -p -u | tr -d '\n' > peer.line; echo >> peer.line" \
  ours.line peer.line
