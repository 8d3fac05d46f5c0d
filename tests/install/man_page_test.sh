#!/usr/bin/env bash
# Keeps the man page and qob --help in step: the page renders without a warning, and
# every command and switch the help lists is described on it.
# Usage: man_page_test.sh <qob program> <qob.1>
set -uo pipefail

qob=$1
page=$2
failures=0

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [[ -n $warnings ]]; then
  echo "FAIL: $page renders with warnings:"
  echo "$warnings"
  failures=$((failures + 1))
fi
# Plain ASCII, "\-" coming out as "-". The old overstrikes are undone: a bold letter
# becomes itself, an italic one (an argument such as "-ap<path>"'s path) gets a \001
# before it, so that it does not read as more letters of the switch.
text=$(groff -man -Tascii -P-c "$page" 2>/dev/null | sed -E $'s/_\b(.)/\001\\1/g; s/.\b//g')
[[ -n $text ]] || { echo "FAIL: $page does not render"; exit 1; }

help=$("$qob" --help) || { echo "FAIL: $qob --help failed"; exit 1; }
section=""
commands=()
switches=()
while IFS= read -r line; do
  case $line in
    Commands:) section=commands; continue ;;
    Switches:) section=switches; continue ;;
    Options:) section=options; continue ;;
    "") continue ;;
  esac
  case $section in
    # Two columns of "<letters>   <what it does>".
    commands)
      read -r -a words <<<"$(grep -oE ' {2}[a-z]{1,2} {2,}' <<<"$line" | tr '\n' ' ')"
      commands+=("${words[@]}")
      ;;
    # The switch column: "-x<arg>, -y" up to the description; continuation lines and the
    # note about the environment variable start with more spaces or a letter.
    switches | options)
      [[ $line =~ ^\ \ ([-@][^ ]*(,\ [-@][^ ]*)*) ]] || continue
      for item in ${BASH_REMATCH[1]//,/ }; do
        switches+=("$(sed -E 's/[[<].*//' <<<"$item")")
      done
      ;;
  esac
done <<<"$help"

((${#commands[@]} >= 10)) || { echo "FAIL: read only ${#commands[@]} commands from --help"; exit 1; }
((${#switches[@]} >= 30)) || { echo "FAIL: read only ${#switches[@]} switches from --help"; exit 1; }

# A command is a tag of its own: at the start of an indented line, followed by a space,
# "[" or the end of the line.
newline=$'\n'
for command in "${commands[@]}"; do
  if ! [[ $newline$text$newline =~ $newline\ +$command(\ |\[|$newline) ]]; then
    echo "FAIL: the command '$command' is not on the man page"
    failures=$((failures + 1))
  fi
done
# A switch stands alone: not part of a longer switch before or after it.
for switch in "${switches[@]}"; do
  escaped=${switch//+/\\+}
  if ! [[ $text =~ (^|[^-a-z0-9])$escaped([^a-z0-9]|$) ]]; then
    echo "FAIL: the switch '$switch' is not on the man page"
    failures=$((failures + 1))
  fi
done

if ((failures)); then
  exit 1
fi
echo "man page: ${#commands[@]} commands and ${#switches[@]} switches of --help described"
