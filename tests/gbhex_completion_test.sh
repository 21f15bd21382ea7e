#!/usr/bin/env bash
# gbhex's bash completion, as bash calls it: without the bash-completion package, the words
# split at '=' as readline splits them; then as that package's `_init_completion -s` hands
# them over, joined again at '=' with a "--opt=value" at the cursor split into prev and cur;
# and last with the package itself, where it is installed.
# Usage: gbhex_completion_test.sh COMPLETION_FILE [BASH_COMPLETION]
set -uo pipefail
source "$1"
package=${2:-/usr/share/bash-completion/bash_completion}
failed=0 passed=0

# What `_init_completion -s` gives, as far as _gbhex reads it; in the first pass it fails,
# as it does when the package is missing.
joined=
_init_completion() {
  [ -n "$joined" ] || return 1
  words=()
  cword=0
  local j glue=
  for ((j = 0; j < ${#COMP_WORDS[@]}; j++)); do
    local w=${COMP_WORDS[j]}
    if [ "$w" = = ] && [ ${#words[@]} -gt 0 ]; then
      words[${#words[@]} - 1]+='='
      glue=1
    elif [ -n "$glue" ]; then
      words[${#words[@]} - 1]+=$w
      glue=
    else
      words+=("$w")
    fi
    [ "$j" -eq "$COMP_CWORD" ] && cword=$((${#words[@]} - 1))
  done
  cur=${words[cword]}
  [[ $cur == --?*=* ]] && cur=${cur#*=}
  return 0
}
# Completes the last of the words, as readline splits them. The line as typed has no space
# around a lone '='.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  local j
  for ((j = 1; j < ${#COMP_WORDS[@]}; j++)); do
    if [ "${COMP_WORDS[j]}" = = ] || [ "${COMP_WORDS[j - 1]}" = = ]; then
      COMP_LINE+=${COMP_WORDS[j]}
    else
      COMP_LINE+=" ${COMP_WORDS[j]}"
    fi
  done
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _gbhex gbhex "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
}
# expect "WANTED REPLY" WORD...: completes the last word.
expect() {
  local want=$1
  shift
  complete_words "$@"
  local IFS=' '
  if [ "${COMPREPLY[*]}" = "$want" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: [$COMP_LINE] gave [${COMPREPLY[*]}], not [$want]"
    failed=$((failed + 1))
  fi
}
# A name with a space is one reply, not two.
check_space() {
  complete_words gbhex encode "$@" "$dir/sms"
  if [ "${#COMPREPLY[@]}" = 1 ] && [ "${COMPREPLY[0]}" = "$dir/sms text.txt" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: [$COMP_LINE] gave ${#COMPREPLY[@]} replies: [${COMPREPLY[*]}]"
    failed=$((failed + 1))
  fi
}
common='--codepage= --file= --whole --replace --strict --little-endian --help --version'
encode='--lower --separator= --prefix= --units-per-line='
codepages='936 65001 gbk utf-8'
# Each word after gbhex as the user types it, a lone '=' where readline splits "--opt=value".
cases() {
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
  expect "$codepages" gbhex decode -c ''
  expect '--whole' gbhex decode --wh
  expect "$codepages" gbhex encode --codepage ''
  expect "$codepages" gbhex encode --codepage =
  expect 'utf-8' gbhex encode --codepage = u
  expect '' gbhex encode 你好 ''

  # Grouped short options: the last one's value is the next word, or the rest of the group.
  expect "$codepages" gbhex encode -wc ''
  expect '65001' gbhex decode -lwc 6
  expect 'encode decode' gbhex -wc 936 ''
  expect 'encode decode' gbhex -wcgbk ''
  expect "$common $encode" gbhex -wcgbk encode --
  expect '' gbhex encode -cw ''
  expect "$dir/notes.hex" gbhex decode -lf "$dir/no"
  expect "$common --lenient" gbhex -wf x decode --
  # Long options shortened to what names one of them alone, as gbhex takes them.
  expect '--codepage=' gbhex encode --code
  expect "$codepages" gbhex encode --code ''
  expect "$codepages" gbhex encode --code =
  expect '65001' gbhex encode --c = 6
  expect 'encode decode' gbhex --code 936 ''
  expect 'encode decode' gbhex --code = 936 ''
  expect 'encode decode' gbhex --sep , ''
  expect "$common $encode" gbhex --pre = x --units 2 encode --
  expect "$dir/notes.hex" gbhex decode --fi "$dir/no"
  expect "$dir/notes.hex" gbhex decode --fi = "$dir/no"
  # Ambiguous (--s: --strict or --separator), so no value follows it: x is the command.
  expect '' gbhex --s x ''
  # After "--" every word is an operand, the first of them the command.
  expect '' gbhex -- encode --
  expect 'encode decode' gbhex -- ''

  expect "$dir/notes.hex" gbhex decode --file "$dir/no"
  expect "$dir/notes.hex" gbhex decode --file = "$dir/no"
  expect "$dir/notes.hex" gbhex decode -f "$dir/no"
  check_space --file
  check_space --file =
  check_space -f
  check_space -wf
  check_space --fil =
  # A name with a glob's characters is that name, not the files the glob matches.
  expect "$dir/part[12].hex" gbhex decode --file "$dir/part["
  expect "$dir/part[12].hex" gbhex decode -f "$dir/part["
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/notes.hex" "$dir/sms text.txt" "$dir/part[12].hex" "$dir/part1.hex"
cases
joined=1
cases
if [ -f "$package" ]; then
  unset -f _init_completion
  source "$package"
  cases
else
  echo "completion: no $package, so not tried with the bash-completion package"
fi
echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
