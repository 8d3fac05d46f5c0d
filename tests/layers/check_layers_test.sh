#!/usr/bin/env bash
# Runs scripts/check-layers.sh on a small tree made here: the tree as built passes, and
# each fault put into it must fail the check with a message that names the file, the
# include and the modules. Usage: check_layers_test.sh <check-layers.sh>
set -uo pipefail
check=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# core/low <- core/mid <- codec/top, and core/loose, which nothing declares. The top
# module's DEPS line spans lines, as a long one may.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{core/low,core/mid,core/loose,codec/top,core/plain,build/junk}
  cd "$work/tree" || exit 1
  echo 'qob_module(low)' >core/low/CMakeLists.txt
  echo 'qob_module(mid DEPS low SYSTEM_LIBS pthread)' >core/mid/CMakeLists.txt
  echo 'qob_module(loose)' >core/loose/CMakeLists.txt
  printf 'qob_module(top\n  DEPS mid)\n' >codec/top/CMakeLists.txt
  echo 'int Low();' >core/low/low.h
  echo 'int Loose();' >core/loose/loose.h
  echo 'int Plain();' >core/plain/plain.h
  printf '#include "core/mid/mid.h"\n' >core/mid/mid.cpp
  printf '#include "core/low/low.h"\n' >core/mid/mid.h
  echo 'int Top();' >codec/top/top.h
  # Reached through mid; a system header and a generated name are nobody's.
  printf '#include <vector>\n#include "core/low/low.h"\n#include "generated/texts.h"\n' \
    >codec/top/top.cpp
  # A build tree beside the sources is not part of them.
  echo 'qob_module(junk DEPS nothing)' >build/junk/CMakeLists.txt
}

# expect <name> <exit code> <text the output must hold> [<command changing the tree>]
expect() {
  local name=$1 code=$2 text=$3 change=${4:-true}
  make_tree
  eval "$change"
  local output status
  output=$(bash "$check" "$work/tree" 2>&1)
  status=$?
  if [[ $status != "$code" || $output != *"$text"* ]]; then
    echo "FAIL $name: exit $status, output:"
    echo "$output"
    failures=$((failures + 1))
  fi
}

expect "declared and transitive includes pass" 0 ""
expect "a sibling that is not declared" 1 \
  'core/low/low.cpp: includes core/loose/loose.h of module loose (core/loose), which module low (core/low) does not declare' \
  'echo "#include \"core/loose/loose.h\"" >core/low/low.cpp'
expect "a dependency used backwards" 1 \
  'core/low/low.h: includes core/mid/mid.h of module mid (core/mid), which module low (core/low) does not declare' \
  'echo "#include \"core/mid/mid.h\"" >>core/low/low.h'
expect "a lower folder including a higher one" 1 \
  'core/mid/mid.cpp: includes codec/top/top.h: module mid (core/mid) is below module top (codec/top)' \
  'echo "  #  include \"codec/top/top.h\" // spaced" >>core/mid/mid.cpp'
expect "a lower module declaring a higher one" 1 \
  'core/low/CMakeLists.txt: module low (core/low) declares top (codec/top), a higher layer' \
  'echo "qob_module(low DEPS top)" >core/low/CMakeLists.txt'
expect "a header outside every module" 1 \
  'codec/top/top.cpp: includes core/plain/plain.h, whose folder is no module' \
  'echo "#include \"core/plain/plain.h\"" >>codec/top/top.cpp'
expect "a declared module that does not exist" 2 'module mid declares lwo, which is no module' \
  'echo "qob_module(mid DEPS lwo)" >core/mid/CMakeLists.txt'

exit $((failures > 0))
