#!/usr/bin/env bash
# The program on a real X server (Xvfb, no window manager): the frame title is the caption
# alone, and the application's title is the window's icon name. Usage: x11_title_test.sh GB2UNICODE
set -euo pipefail
program=$1
source "$(dirname "$0")/x11_start.sh"
name=$(xprop -id "$window" _NET_WM_NAME)
icon=$(xprop -id "$window" _NET_WM_ICON_NAME)
echo "$name"
echo "$icon"
[ "$name" = '_NET_WM_NAME(UTF8_STRING) = "Quorel Unicode转换工具"' ]
[ "$icon" = '_NET_WM_ICON_NAME(UTF8_STRING) = "Unicode转GB2312工具"' ]
echo "x11: the frame title is the caption, the icon name the application's title"
