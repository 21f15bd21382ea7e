#!/usr/bin/env bash
# gb2unicode.exe under Wine on an X server of its own (Xvfb) at a given dpi, as a user meets
# it: the window found by its caption at its size for that dpi, driven by the keyboard alone
# (Tab, typing, Space, Ctrl+V), the clipboard read back, a screenshot in which every control
# is drawn, and the link: blue under the pointer, black after it, and a click that hands the
# maker's page to xdg-open (a stand-in here, which writes down what it was given).
# Usage: tests/window_screenshot_test.sh PREFIX DPI PROGRAM SCREENSHOT.png
set -euo pipefail
prefix=$(realpath -m "$1") dpi=$2 program=$(realpath "$3") shot=$(realpath -m "$4")
here=$(dirname "$(realpath "$0")")
caption='Quorel Unicode转换工具'
scaled() { echo $(( ($1 * dpi + 48) / 96 )); }
fail() { echo "FAIL: $*" >&2; exit 1; }

# Xvfb picks a free display itself and names it, so that runs side by side never meet.
mkdir -p "$(dirname "$prefix")"
rm -f "$prefix.display"
Xvfb -displayfd 3 -screen 0 2400x1200x24 -nolisten tcp 3>"$prefix.display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$prefix.display" ] && break; sleep 0.1; done
[ -s "$prefix.display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$prefix.display")
opened=$prefix.opened
rm -f "$opened"
stand_in=$prefix.bin
mkdir -p "$stand_in"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$opened" >"$stand_in/xdg-open"
chmod +x "$stand_in/xdg-open"
PATH="$stand_in:$PATH" "$here/wine_window.sh" "$prefix" "x11:$dpi" "$program" >"$prefix.log" 2>&1 &
window_pid=$!
cleanup() {
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  wait "$window_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

window=$(timeout 90 xdotool search --sync --name "$caption" | head -n 1) ||
  fail "no window named $caption"
sleep 1
# The taskbar's entry: the application's window, under the application's title, which the
# form is transient for and which is the only one of the two on the taskbar.
app=$(xdotool search --name '^Unicode转GB2312工具$' | head -n 1) || fail "no application window"
xprop -id "$window" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' "$app")" ||
  fail "the form is not owned by the application's window"
xprop -id "$window" _NET_WM_STATE | grep -q SKIP_TASKBAR || fail "the form is on the taskbar"
read -r width height < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$width" = "$(scaled 567)" ] && [ "$height" = "$(scaled 180)" ] ||
  fail "the client area is ${width}x$height at $dpi dpi"

clipboard() { xclip -o -selection clipboard 2>/dev/null || true; }
# Waits up to ten seconds for what a check names, so that a busy machine does not fail it.
eventually() {
  for _ in $(seq 50); do "$@" && return 0; sleep 0.2; done
  return 1
}
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
keys() { xdotool key --delay 100 "$@"; sleep 0.5; }
xdotool windowfocus --sync "$window"
sleep 0.5
# The focus starts on GB2UniCode; Tab goes to the upper box.
keys Tab
xdotool type --delay 60 '4F60597D'
keys Tab space            # UniCode2GB
keys Tab Tab space        # the copy button
eventually clipboard_is "你好" || fail "UniCode2GB and the copy button gave '$(clipboard)'"

# A paste of two lines takes the first; GB2UniCode converts it.
printf '你好\n世界\n' | xclip -selection clipboard
keys Tab Tab ctrl+a ctrl+v shift+Tab space   # to the upper box, paste, back to GB2UniCode
keys Tab Tab Tab Tab space                    # the copy button
eventually clipboard_is "4F60597D" || fail "GB2UniCode of the pasted text gave '$(clipboard)'"

import -window "$window" "$shot"
# Every control is drawn: its place holds more than one colour.
while read -r name left top w h; do
  crop="$(scaled "$w")x$(scaled "$h")+$(scaled "$left")+$(scaled "$top")"
  spread=$(convert "$shot" -crop "$crop" +repage -colorspace Gray -format '%[fx:maxima-minima]' info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.2) }' || fail "$name is not drawn ($crop: $spread)"
done <<'TABLE'
Label1 16 8 42 12
Edit1 16 32 537 20
Button1 16 64 97 25
Button2 456 64 97 25
Label2 16 96 42 12
Edit2 16 112 537 20
Button3 16 144 97 25
Label3 504 152 48 12
TABLE
# The link under the pointer is blue, and black once the pointer has left; a click opens the
# maker's page.
link_crop="$(scaled 48)x$(scaled 12)+$(scaled 504)+$(scaled 152)"
blue() {
  import -window "$window" "$prefix.link.png"
  convert "$prefix.link.png" -crop "$link_crop" +repage -fx 'b-r' -format '%[fx:maxima]' info:
}
is_blue() { awk -v b="$(blue)" 'BEGIN { exit !(b > 0.5) }'; }
is_black() { awk -v b="$(blue)" 'BEGIN { exit !(b < 0.2) }'; }
xdotool mousemove --window "$window" "$(scaled 520)" "$(scaled 158)"
eventually is_blue || fail "the link is not blue under the pointer"
xdotool mousemove --window "$window" "$(scaled 300)" "$(scaled 5)"
eventually is_black || fail "the link is still blue"
xdotool mousemove --window "$window" "$(scaled 520)" "$(scaled 158)" click 1
eventually test -s "$opened" || true
page=$(sed -n 's/.*kMakerHomePage\[\] = "\(.*\)";/\1/p' "$here/../ui/Unit1.h")
[ -n "$page" ] && [ "$(cat "$opened" 2>/dev/null)" = "$page" ] ||
  fail "the link opened '$(cat "$opened" 2>/dev/null)'"

echo "ok: the window at $dpi dpi, ${width}x$height, in $shot"
