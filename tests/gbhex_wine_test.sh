#!/usr/bin/env bash
# gbhex.exe under Wine, as a user runs it, in real pipes and on a console.
# Usage: gbhex_wine_test.sh own|linux GBHEX_EXE WINE64 WINEPREFIX [LINUX_GBHEX]
#   own:   arguments under the ANSI code pages 1252 and 936, a console under code page
#          437, bytes through pipes as they are, a message and exit status, each line out
#          before the next is read, and every code unit there and back;
#   linux: the same output, messages and status as Linux's gbhex for every unit, every
#          byte pair, command lines of every kind, bad ones included, and a text,
#          both ways (exit 77, skipped, without one).
set -uo pipefail
mode=$1 exe=$2 wine=$3 linux=${5:-}
export WINEPREFIX=$4 WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect() {  # what, wanted, got
  [ "$2" == "$3" ] || fail "$1: wanted $(printf %q "$2"), got $(printf %q "$3")"
}
hexdump() { od -An -tx1 -v | tr -d ' \n'; }
if [ "$mode" = linux ] && [ ! -x "$linux" ]; then
  echo "no Linux gbhex to compare with (BINHEX_LINUX_GBHEX)"
  exit 77
fi

# Wine takes the ANSI code page from the locale's name and reads its own arguments in the
# locale's code set, so the locales must exist: ours, built with localedef.
export LOCPATH=$work/locales
mkdir -p "$LOCPATH"
localedef -i en_US -f UTF-8 "$LOCPATH/en_US.UTF-8" >/dev/null 2>&1 &&
  localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" >/dev/null 2>&1 ||
  { echo "localedef could not build the test's locales"; exit 1; }
cp1252=en_US.UTF-8 cp936=zh_CN.UTF-8

# gbhex.exe under a locale: gbhex LOCALE ARG...
gbhex() {
  local locale=$1
  shift
  LC_ALL=$locale "$wine" "$exe" "$@"
}

# Every UTF-16 unit that stands alone, then a surrogate pair at each end of their range.
all_units() {
  printf '%04X' $(seq 0 55295) $(seq 57344 65535)
  printf 'D800DC00DBFFDFFF'
}

own() {
  # The arguments come as UTF-16, whatever the ANSI code page: 1252 cannot hold them,
  # 936 cannot hold the emoji.
  for locale in $cp1252 $cp936; do
    expect "encode from arguments under $locale" $'4F60597D\nD83DDE00\n0041' \
      "$(gbhex $locale encode 你好 😀 A </dev/null)"
  done
  # Which code page each locale gives, as a pipe's code set.
  expect "decode to a pipe under 936" c4e3bac30a "$(gbhex $cp936 decode 4F60597D </dev/null | hexdump)"
  local err
  err=$(gbhex $cp1252 decode 4F60 </dev/null 2>&1 >/dev/null)
  expect "decode to a pipe under 1252: status" 2 "$(gbhex $cp1252 decode 4F60 </dev/null >/dev/null 2>&1; echo $?)"
  [[ $err == *"code set 'CP1252' is neither UTF-8 nor GBK; choose one with --codepage"* ]] ||
    fail "decode to a pipe under 1252: $err"
  expect "--codepage under 1252" e4bda00a \
    "$(gbhex $cp1252 decode --codepage=65001 4F60 </dev/null | hexdump)"

  # Bytes as they are: CR, LF and Ctrl-Z are data both ways.
  expect "decode CR LF Ctrl-Z" 410d0a1a42 \
    "$(printf '0041000D000A001A0042' | gbhex $cp936 decode --whole | hexdump)"
  expect "encode lines with CR and Ctrl-Z" $'0061000D0062001A0063\n\n0064' \
    "$(printf 'a\rb\x1ac\r\n\r\nd' | gbhex $cp936 encode)"
  expect "encode whole" 0061000D000A001A000D000A \
    "$(printf 'a\r\n\x1a\r\n' | gbhex $cp936 encode --whole)"

  # A bad digit: what came before, the place, status 1.
  local out status
  out=$(printf '0041\n4F6G\n0042\n' | gbhex $cp936 decode 2>"$work/err")
  status=$?
  expect "bad digit: output" A "$out"
  expect "bad digit: status" 1 "$status"
  expect "bad digit: message" 'gbhex: line 2, byte 4: not a hex digit: "G"' "$(cat "$work/err")"

  # Each line comes out before the next goes in: a line that waited for the input's end
  # would never come, and the read times out.
  coproc GBHEX { gbhex $cp936 decode --codepage=65001; }
  local line
  echo 4F60 >&"${GBHEX[1]}"
  if read -t 30 -r line <&"${GBHEX[0]}"; then expect "first line at once" 你 "$line"; else
    fail "the first line did not come before the second was sent"
  fi
  echo 597D >&"${GBHEX[1]}"
  if read -t 30 -r line <&"${GBHEX[0]}"; then expect "second line" 好 "$line"; else
    fail "the second line did not come"
  fi
  eval "exec ${GBHEX[1]}>&-"
  wait "$GBHEX_PID"
  expect "status after the input's end" 0 "$?"

  # A console under code page 437, on a pseudo-terminal, where Wine shows what the program
  # wrote in the terminal's UTF-8. Typed text comes in as UTF-16, the emoji as its pair;
  # Ctrl-C ends the program, as Wine's console drops a typed Ctrl-Z.
  local windowsExe="Z:${exe//\//\\}" shown
  shown=$(LC_ALL=$cp936 timeout 60 script -qc \
    "'$wine' cmd /c 'chcp 437 >nul & $windowsExe decode 4F60597D 0041 & $windowsExe encode 你好'" \
    /dev/null </dev/null | tr -d '\r')
  [[ $shown == *你好*A*4F60597D* ]] || fail "on a console: $(printf %q "$shown")"
  # Typing starts a second after the console is up, when gbhex.exe waits for a line (Wine's
  # console loses what is typed before), and Ctrl-C comes once the line is converted.
  mkfifo "$work/keys"
  LC_ALL=$cp936 timeout 60 script -qc \
    "'$wine' cmd /c 'chcp 437 >nul & echo ready & $windowsExe encode'" /dev/null \
    <"$work/keys" >"$work/console" &
  local console=$!
  exec {keys}>"$work/keys"
  waitFor() { for _ in $(seq 300); do grep -q "$1" "$work/console" && return; sleep 0.1; done; }
  waitFor ready
  sleep 1
  printf '你好😀\r' >&"$keys"
  waitFor 4F60597D
  printf '\x03' >&"$keys"
  exec {keys}>&-
  wait "$console"
  shown=$(tr -d '\r' <"$work/console")
  [[ $shown == *4F60597DD83DDE00* ]] || fail "typed on a console: $(printf %q "$shown")"

  # Every unit to UTF-8 and back, through pipes: nothing lost, nothing added.
  all_units >"$work/units.hex"
  gbhex $cp936 decode --whole --codepage=65001 <"$work/units.hex" >"$work/units.txt"
  expect "every unit there and back" "$(cat "$work/units.hex")" \
    "$(gbhex $cp936 encode --whole --codepage=65001 <"$work/units.txt")"
}

# The same command under both programs: standard output, standard error and status alike.
same() {  # what, input file, arguments...
  local what=$1 input=$2
  shift 2
  LC_ALL=C.UTF-8 "$linux" "$@" <"$input" >"$work/linux.out" 2>"$work/linux.err"
  local linuxStatus=$?
  gbhex $cp936 "$@" <"$input" >"$work/exe.out" 2>"$work/exe.err"
  local exeStatus=$?
  cmp -s "$work/linux.out" "$work/exe.out" || fail "$what: output differs"
  cmp -s "$work/linux.err" "$work/exe.err" ||
    fail "$what: messages differ: $(cat "$work/linux.err") / $(cat "$work/exe.err")"
  expect "$what: status" "$linuxStatus" "$exeStatus"
}

vs_linux() {
  all_units >"$work/units.hex"
  # Every byte, then every GBK lead byte with every trail byte, one a line.
  LC_ALL=C awk 'BEGIN {
    for (b = 1; b < 256; b++) if (b != 10) printf "%c\n", b
    for (lead = 129; lead < 255; lead++)
      for (trail = 64; trail < 255; trail++) if (trail != 127) printf "%c%c\n", lead, trail
  }' >"$work/pairs.txt"
  [ "$(wc -l <"$work/pairs.txt")" -eq $((254 + 126 * 190)) ] || fail "the byte pairs' file"
  for cp in 936 65001; do
    same "every unit to $cp" "$work/units.hex" decode --whole --replace --codepage=$cp
    gbhex $cp936 decode --whole --replace --codepage=$cp <"$work/units.hex" >"$work/text.$cp" 2>/dev/null
    same "that text back from $cp" "$work/text.$cp" encode --codepage=$cp
    same "every byte pair from $cp" "$work/pairs.txt" encode --replace --codepage=$cp
    same "every byte pair from $cp, strictly" "$work/pairs.txt" encode --codepage=$cp
    # All of that text in one line, four times: characters cut by every read's end.
    for _ in 1 2 3 4; do tr -d '\r\n' <"$work/text.$cp"; done >"$work/line.$cp"
    same "a long line from $cp" "$work/line.$cp" encode --codepage=$cp
  done
  # Command lines of every kind, bad input and usage errors included. Text in arguments
  # is UTF-8 on both: Linux takes it as bytes of the code page, Windows as characters.
  printf '0041\r\n4F60 597D\n\nD83D\nDE00\n0x4F60,U+597D\n00410042' >"$work/mixed.hex"
  printf 'a\r\n你好\r\n\r\n😀\nb\rc' >"$work/mixed.txt"
  # A CR that the first 64 KiB read ends with, its LF in the next.
  { head -c 65535 /dev/zero | tr '\0' a; printf '\r\nb\n'; } >"$work/cr.txt"
  : >"$work/empty"
  for cp in 936 65001; do
    for options in "" --whole --lenient --replace "--lenient --whole --replace"; do
      # shellcheck disable=SC2086
      same "decode $options to $cp" "$work/mixed.hex" decode --codepage=$cp $options
    done
    for options in "" --whole --replace "--whole --replace"; do
      # shellcheck disable=SC2086
      same "encode $options from $cp" "$work/mixed.txt" encode --codepage=$cp $options
    done
    same "a CR at a read's end from $cp" "$work/cr.txt" encode --codepage=$cp
  done
  local args
  while IFS= read -r args; do
    eval "set -- $args"
    same "gbhex $args" "$work/empty" "$@"
  done <<'CASES'
encode --codepage=65001 你好，世界 😀 ''
decode --codepage=65001 4F60597D 0041DC00 0042
decode --codepage=65001 '4F60 597'
decode --codepage=65001 --lenient '0x4F60 U+597D' '4F 60 59 7D'
decode --codepage=936 --replace 00C0 20AC D83DDE00
decode --codepage=936 00C0
encode --codepage=65001 -- --whole -
encode --codepage=65001 --file=/nonexistent/x
encode --codepage=65001 --file=/
encode --codepage=65001 --file=/ --file=/nonexistent/x after
encode --codepage=65001 --bogus
encode --codepage=1252 x
encode --whole x
$'\x1B[2J'
--codepage=65001 --help
--version
CASES
  # Standard streams that cannot be written or read: the message and status alike.
  local where
  for where in '>/dev/full' '>&-' '<&- >/dev/null'; do
    eval "LC_ALL=C.UTF-8 \"\$linux\" encode --codepage=65001 x - $where 2>\"\$work/linux.err\""
    echo "status $?" >>"$work/linux.err"
    eval "gbhex $cp936 encode --codepage=65001 x - $where 2>\"\$work/exe.err\""
    echo "status $?" >>"$work/exe.err"
    expect "standard streams, $where" "$(cat "$work/linux.err")" "$(cat "$work/exe.err")"
  done

  local readme
  readme=$(dirname "$0")/../README.md
  same "a text" "$readme" encode --codepage=65001
  LC_ALL=C.UTF-8 "$linux" encode --codepage=65001 <"$readme" >"$work/readme.hex"
  same "its hex" "$work/readme.hex" decode --codepage=65001
}

case $mode in
  own) own ;;
  linux) vs_linux ;;
  *) echo "usage: $0 own|linux GBHEX_EXE WINE64 WINEPREFIX [LINUX_GBHEX]"; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
