#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, no window manager), which it stops after.
# Usage: tests/on_xvfb.sh COMMAND [ARGUMENTS]...
set -euo pipefail
work=$(mktemp -d)
# Xvfb picks a free display itself and names it, so that runs side by side never meet.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "on_xvfb: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
"$@"
