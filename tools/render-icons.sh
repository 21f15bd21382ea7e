#!/usr/bin/env bash
# Renders resources/MAINICON.svg to the committed PNGs, 32-bit RGBA at each size the
# program carries. Rerun with: tools/render-icons.sh (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 24 32 48 64 72 96 128; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "resources/MAINICON/$size.png" resources/MAINICON.svg
done
