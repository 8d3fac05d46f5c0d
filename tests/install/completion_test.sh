#!/usr/bin/env bash
# Sources qob's bash completion and checks what it offers for a few command lines, as
# bash would ask it: COMP_WORDS and COMP_CWORD set, _qob called, COMPREPLY read.
# Usage: completion_test.sh <completion script>
set -uo pipefail

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub
touch backup.qob backup.q00 OLD.ZIP "two words.qob" notes.txt photo.jpg

# shellcheck disable=SC1090
source "$script" || { echo "cannot source $script"; exit 1; }

failures=0
# check "<line being typed>" "<expected words, sorted, separated by |>"
# The last word of the line (after its last space) is the one being completed; a line
# ending in a space completes an empty word.
check() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qob qob "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '$line' completed to '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

check "qob c" "c|cw"
check "qob r" "r|rr"
check "qob -y " "a|c|cw|d|e|f|k|l|m|p|r|rr|s|t|u|x"
check "qob a -md" "-md1024|-md128|-md256|-md512|-md64"
check "qob x backup.qob -o" "-o+|-o-|-ol"
# The archive: folders and archives by extension in any case, never other files.
check "qob x " "OLD.ZIP|backup.q00|backup.qob|sub|two words.qob"
check "qob -r t b" "backup.q00|backup.qob"
# After the archive every name is offered.
check "qob a backup.qob n" "notes.txt"
check "qob a backup.qob p" "photo.jpg"
# After "--" a word that starts with "-" is a name, not a switch.
check "qob a -- -" ""

if ((failures)); then
  exit 1
fi
echo "completion: all lines complete as expected"
