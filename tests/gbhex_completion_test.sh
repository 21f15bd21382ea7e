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
  if [ "${COMPREPLY[*]}" = "$want" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: [$*] gave [${COMPREPLY[*]}], not [$want]"
    failed=$((failed + 1))
  fi
}
common='--codepage= --file= --whole --replace --strict --help --version'
expect 'encode decode' gbhex ''
expect 'decode' gbhex de
expect 'encode decode' gbhex --codepage 936 ''
expect 'encode decode' gbhex --codepage = 936 ''
expect "$common" gbhex encode --
expect "$common --lenient" gbhex decode --
expect "$common --lenient" gbhex --file = x decode --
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
echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
