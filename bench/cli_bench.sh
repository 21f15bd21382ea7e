#!/usr/bin/env bash
# gbhex on a 100 MB GBK file next to the usual pipeline, iconv | xxd, both ways.
# Usage: bench/cli_bench.sh BUILD_DIR
set -euo pipefail
build=${1:-build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_corpus" chinese $((100 << 20)) > "$work/text"
TIMEFORMAT=%R
measure() {  # prints the seconds a pipeline takes
  { time bash -c "$1" > /dev/null; } 2>&1
}
gbhex="$build/cli/gbhex"
encode_ours=$(measure "'$gbhex' encode --codepage 936 --whole --file '$work/text' > '$work/hex'")
encode_peer=$(measure "iconv -f GBK -t UTF-16BE '$work/text' | xxd -p > '$work/xxd'")
decode_ours=$(measure "'$gbhex' decode --codepage 936 --whole --file '$work/hex' > /dev/null")
decode_peer=$(measure "xxd -r -p '$work/xxd' | iconv -f UTF-16BE -t GBK > /dev/null")
printf '100 MB of GBK text, seconds (lower is better):\n'
printf '| direction | gbhex | iconv + xxd | ratio |\n|---|---:|---:|---:|\n'
awk -v a="$encode_ours" -v b="$encode_peer" 'BEGIN { printf "| encode | %.2f | %.2f | %.1fx |\n", a, b, b / a }'
awk -v a="$decode_ours" -v b="$decode_peer" 'BEGIN { printf "| decode | %.2f | %.2f | %.1fx |\n", a, b, b / a }'
