#!/usr/bin/env bash
# The window on a real X server (Xvfb, no window manager), driven as a user drives it, with
# xdotool's keys and clicks and xclip's clipboards: Ctrl+Z after a character the code page
# replaced, Ctrl+V over a selection with only HTML on the clipboard, and the copy button's
# selection reaching PRIMARY. Usage: x11_window_test.sh GB2UNICODE
set -euo pipefail
program=$1
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
app=
clip=
trap 'kill $app $clip $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" > "$work/app.log" 2>&1 &
app=$!
window=
for _ in $(seq 100); do
  window=$(xwininfo -root -tree | awk '/"Quorel/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "no window"; cat "$work/app.log"; exit 1; }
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
sleep 0.3
keys ctrl+v
kill $clip 2>/dev/null || true
wait $clip 2>/dev/null || true
clip=
check "Ctrl+V with only HTML keeps the selected text" "$(upper_box)" "abc"

click 64 76    # GB2UniCode
click 64 156   # 复制到剪贴板
check "the copy button fills the clipboard" "$(xclip -o -selection clipboard)" "006100620063"
check "and PRIMARY" "$(xclip -o -selection primary)" "006100620063"
