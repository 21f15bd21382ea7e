#!/usr/bin/env bash
# Runs a Windows program of the window under Wine, in a prefix of its own that holds the
# settings the window's tests need: 宋体 and SimSun drawn with AR PL UMing CN, and either no
# display at all (Wine's null graphics driver) or the X server in DISPLAY at a given dpi.
# Usage: tests/wine_window.sh PREFIX null|x11[:DPI] PROGRAM [ARGUMENTS]...
set -euo pipefail
prefix=$(realpath -m "$1") mode=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=-all
wine=/usr/lib/wine
server=$wine/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
mkdir -p "$WINEPREFIX"
# One wineserver for the whole run: the services a fresh one starts would keep the test's
# output open after it ends.
"$server" -p
trap '"$server" -k 2>/dev/null || true' EXIT

reg() { "$wine/wine64" reg add "$@" /f </dev/null >/dev/null 2>&1; }
fonts='HKCU\Software\Wine\Fonts\Replacements'
reg "$fonts" /v '宋体' /t REG_SZ /d 'AR PL UMing CN'
reg "$fonts" /v SimSun /t REG_SZ /d 'AR PL UMing CN'
case "$mode" in
  null)
    reg 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null ;;
  x11*)
    reg 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d x11
    dpi=${mode#x11}
    dpi=${dpi#:}
    dpi=${dpi:-96}
    reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
    reg 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" ;;
  *) echo "wine_window: unknown mode '$mode'" >&2; exit 2 ;;
esac
# A new server, so that the desktop starts with these settings.
"$server" -k 2>/dev/null || true
"$server" -w
"$server" -p
"$wine/wine64" "$@"
