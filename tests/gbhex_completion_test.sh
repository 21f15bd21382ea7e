#!/usr/bin/env bash
# gbhex's bash completion, as bash calls it without the bash-completion package: the words
# split at '=' as readline splits them. Usage: gbhex_completion_test.sh COMPLETION_FILE
set -uo pipefail
source "$1"
failed=0 passed=0
# expect "WANTED REPLY" WORD...: completes the last word.
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _gbhex gbhex "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local IFS=' '
  if [ "${COMPREPLY[*]}" = "$want" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: [$*] gave [${COMPREPLY[*]}], not [$want]"
    failed=$((failed + 1))
  fi
}
common='--codepage= --file= --whole --replace --strict --little-endian --help --version'
encode='--lower --separator= --prefix= --units-per-line='
expect 'encode decode' gbhex ''
expect 'decode' gbhex de
expect 'encode decode' gbhex --codepage 936 ''
expect 'encode decode' gbhex --codepage = 936 ''
expect 'encode decode' gbhex -c 936 ''
expect 'encode decode' gbhex --separator , ''
expect "$common $encode" gbhex encode --
expect "$common --lenient" gbhex decode --
expect "$common --lenient" gbhex --file = x decode --
expect "$common --lenient" gbhex -f x decode --
expect '--units-per-line=' gbhex encode --u
expect '' gbhex encode --prefix ''
expect '936 65001 gbk utf-8' gbhex decode -c ''

expect '--whole' gbhex decode --wh
expect '936 65001 gbk utf-8' gbhex encode --codepage ''
expect '936 65001 gbk utf-8' gbhex encode --codepage =
expect 'utf-8' gbhex encode --codepage = u
expect '' gbhex encode 你好 ''
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/notes.hex"
expect "$dir/notes.hex" gbhex decode --file "$dir/no"
expect "$dir/notes.hex" gbhex decode --file = "$dir/no"
expect "$dir/notes.hex" gbhex decode -f "$dir/no"
# A name with a space is one reply, not two.
touch "$dir/sms text.txt"
check_space() {
  COMP_WORDS=(gbhex encode "$@" "$dir/sms")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _gbhex gbhex "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  if [ "${#COMPREPLY[@]}" = 1 ] && [ "${COMPREPLY[0]}" = "$dir/sms text.txt" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: [$* $dir/sms] gave ${#COMPREPLY[@]} replies: [${COMPREPLY[*]}]"
    failed=$((failed + 1))
  fi
}
check_space --file
check_space --file =
check_space -f
# A name with a glob's characters is that name, not the files the glob matches.
touch "$dir/part[12].hex" "$dir/part1.hex"
expect "$dir/part[12].hex" gbhex decode --file "$dir/part["
expect "$dir/part[12].hex" gbhex decode -f "$dir/part["
echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
