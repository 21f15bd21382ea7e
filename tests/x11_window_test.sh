#!/usr/bin/env bash
# The window on a real X server (Xvfb, no window manager), driven as a user drives it, with
# xdotool's keys and clicks and xclip's clipboards: Ctrl+Z after a character the code page
# replaced, Ctrl+V over a selection with only HTML on the clipboard, and the copy button's
# selection reaching PRIMARY. Usage: x11_window_test.sh GB2UNICODE
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_start.sh"
# The icon comes with the window, not after its first frame.
sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | wc -l)
if [ "$sizes" -lt 8 ]; then echo "FAIL: $sizes icon sizes on the new window"; exit 1; fi
echo "ok: the window has its icon's $sizes sizes from the start"
sleep 0.3
left=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
top=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')

# A click at a point of the client area, in the designed pixels.
click() { xdotool mousemove $((left + $1)) $((top + $2)) click 1; sleep 0.2; }
keys() { xdotool key --delay 30 "$@"; sleep 0.2; }
# The upper box's text, read through its own selection and Ctrl+C.
upper_box() {
  click 100 42
  keys ctrl+a ctrl+c End
  xclip -o -selection clipboard
}
check() {
  if [ "$2" != "$3" ]; then echo "FAIL: $1: '$2', expected '$3'"; exit 1; fi
  echo "ok: $1"
}

click 100 42
xdotool type --delay 30 abc; sleep 0.2
keys Left End
xdotool type --delay 30 ñ; sleep 0.2
check "ñ shows as the code page holds it" "$(upper_box)" "abc?"
keys ctrl+z
check "Ctrl+Z takes the replaced character back" "$(upper_box)" "abc"

click 100 42
keys ctrl+a
printf '<b>html</b>' | xclip -t text/html -selection clipboard &
clip=$!
extra=$clip
sleep 0.3
keys ctrl+v
kill $clip 2>/dev/null || true
wait $clip 2>/dev/null || true
extra=
check "Ctrl+V with only HTML keeps the selected text" "$(upper_box)" "abc"

click 64 76    # GB2UniCode
click 64 156   # 复制到剪贴板
check "the copy button fills the clipboard" "$(xclip -o -selection clipboard)" "006100620063"
check "and PRIMARY" "$(xclip -o -selection primary)" "006100620063"
