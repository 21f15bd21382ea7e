#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own: a silent install puts the
# programs and the README under Program Files, the Start menu shortcut and the Apps &
# Features entry in place; the installed window starts and keeps running; a silent uninstall
# leaves none of it behind.
# Usage: tests/setup_test.sh PREFIX SETUP_EXE PROGRAM...
set -euo pipefail
prefix=$(realpath -m "$1") setup=$(realpath "$2")
shift 2
export WINEPREFIX=$prefix WINEDEBUG=-all
wine=/usr/lib/wine
server=$wine/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
rm -rf "$prefix"
mkdir -p "$prefix"
log=$prefix.log
: >"$log"
trap '"$server" -k 2>/dev/null || true' EXIT

fail() { echo "FAIL: $*" >&2; cat "$log" >&2; exit 1; }
# Wine's own processes keep the output they inherit open; they get a log file instead.
run() { "$wine/wine64" "$@" </dev/null >>"$log" 2>&1; }
reg_set() { run reg add "$@" /f; }
reg_set 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null
"$server" -w

dir="$prefix/drive_c/Program Files/gb2unicode"
start_menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
shortcut="$start_menu/Unicode转GB2312工具.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\gb2unicode'

run "$setup" /S || fail "the installer failed"
"$server" -w
for program in "$@" README.md uninstall.exe; do
  [ -f "$dir/$program" ] || fail "$program is not installed"
done
[ -f "$shortcut" ] || fail "no Start menu shortcut: $(ls "$start_menu" 2>&1)"
# reg query writes in the console's code page; an export is UTF-16.
run reg export "$key" "$prefix/entry.reg" /y || fail "no Apps & Features entry"
entry=$(iconv -f UTF-16 -t UTF-8 "$prefix/entry.reg")
grep -q '"DisplayName"="Unicode转GB2312工具"' <<<"$entry" || fail "the entry's name: $entry"
grep -q '"QuietUninstallString"=.*uninstall.exe\\" /S' <<<"$entry" ||
  fail "no silent uninstall in the entry: $entry"

# The installed window starts and runs until it is ended.
"$wine/wine64" "C:\\Program Files\\gb2unicode\\gb2unicode.exe" </dev/null >>"$log" 2>&1 &
window=$!
sleep 3
kill -0 "$window" 2>/dev/null || fail "the installed gb2unicode.exe did not keep running"
"$server" -k
wait "$window" 2>/dev/null || true
"$server" -w

run "C:\\Program Files\\gb2unicode\\uninstall.exe" /S || fail "the uninstaller failed"
"$server" -w  # the uninstaller goes on from a copy of itself
[ ! -e "$dir" ] || fail "left behind: $(find "$dir")"
[ ! -e "$shortcut" ] || fail "the shortcut is left behind"
if run reg query "$key"; then fail "the Apps & Features entry is left behind"; fi
echo "ok: installed, started and uninstalled $*"
