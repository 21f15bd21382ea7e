# Sourced by the X11 tests: starts Xvfb (no window manager) and the program on it, and sets
# $window to its main window's id. Kills both on exit, with any pids the test adds to $extra.
# Needs $program.
work=$(mktemp -d)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
app=
extra=
trap 'kill $app $extra $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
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
