#!/usr/bin/env bash
# The program on a real X server (Xvfb, no window manager): the frame title is the caption
# alone, and the application's title is the window's icon name. Usage: x11_title_test.sh GB2UNICODE
set -euo pipefail
program=$1
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
app=
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
QT_QPA_PLATFORM=xcb "$program" > "$work/app.log" 2>&1 &
app=$!
window=
for _ in $(seq 100); do
  window=$(xwininfo -root -tree | awk '/"Quorel/ {print $1; exit}')
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "no window"; cat "$work/app.log"; exit 1; }
name=$(xprop -id "$window" _NET_WM_NAME)
icon=$(xprop -id "$window" _NET_WM_ICON_NAME)
echo "$name"
echo "$icon"
[ "$name" = '_NET_WM_NAME(UTF8_STRING) = "Quorel Unicode转换工具"' ]
[ "$icon" = '_NET_WM_ICON_NAME(UTF8_STRING) = "Unicode转GB2312工具"' ]
echo "x11: the frame title is the caption, the icon name the application's title"
