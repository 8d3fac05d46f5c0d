#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere (the programs
# find their files relative to themselves, so the tree must work wherever it lies), and
# runs the installed qob: an encrypted solid archive made and extracted, an error in its
# own texts, and self-extracting archives made with the installed modules and run.
# Usage: installed_tree_test.sh <build folder> <source folder> <gui built: 0|1> "<module file names>"
set -uo pipefail

build=$1
source=$2
gui=$3
read -r -a modules <<<"$4"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$work/staged" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

# Every file an installed Ambrix needs; a missing one fails here, by name.
expected=(bin/qob bin/qob-keygen bin/qob-certify share/man/man1/qob.1.gz
  share/bash-completion/completions/qob)
if [[ $gui == 1 ]]; then
  expected+=(bin/ambrix share/ambrix/manual/index.html share/applications/ambrix.desktop
    share/mime/packages/ambrix.xml)
fi
for module in "${modules[@]}"; do
  expected+=("libexec/ambrix/$module")
done
for file in "${expected[@]}"; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done
programs=(qob qob-keygen qob-certify)
[[ $gui == 1 ]] && programs+=(ambrix)
for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
  # A lookup compiled in as a path of this build would keep working here and fail on
  # every other machine. A sanitizer build also keeps the name of each source file its
  # checks sit in, generated ones in the build folder among them; those are report
  # texts, not lookups, so names of source files are left out.
  objcopy -O binary --only-section=.rodata "$prefix/bin/$program" "$work/rodata" ||
    fail "cannot read bin/$program"
  tr '\0' '\n' <"$work/rodata" | grep -avE '\.(c|cc|cpp|h|hpp)$' >"$work/strings"
  for path in "$build" "$source/resources" "$source/gui/resources"; do
    if grep -qaF "$path" "$work/strings"; then fail "bin/$program holds the build's path $path"; fi
  done
done
man_text=$(MANWIDTH=80 man -l "$prefix/share/man/man1/qob.1.gz" 2>/dev/null)
[[ $man_text == *"EXIT STATUS"* ]] || fail "the installed man page does not render"

qob=$prefix/bin/qob
mkdir -p "$work/tree/sub/deeper"
printf 'first file\n' >"$work/tree/one.txt"
head -c 70000 /dev/urandom >"$work/tree/sub/random.bin"
seq 1 20000 >"$work/tree/sub/deeper/numbers.txt"
cd "$work" || fail "no work folder"

"$qob" a -r -s -psecret -y -q archive.qob tree >"$work/add.log" 2>&1 ||
  { cat "$work/add.log"; fail "the installed qob cannot add"; }
"$qob" x -psecret -y -q archive.qob out/ >"$work/extract.log" 2>&1 ||
  { cat "$work/extract.log"; fail "the installed qob cannot extract"; }
diff -r "$work/tree" "$work/out/tree" || fail "the extracted tree differs"

# The installed program speaks with its own texts (the table's "Cannot open %s").
cannot_open=$(awk -F'\t' '$1 == 501 { print $2 }' "$source/resources/texts/en.txt")
[[ -n $cannot_open ]] || fail "no text 501 in the string table"
error=$("$qob" t "$work/missing.qob" 2>&1)
[[ $error == *"${cannot_open/\%s/$work/missing.qob}"* ]] || fail "unexpected error text: $error"

has_module() { [[ " ${modules[*]} " == *" $1 "* ]]; }
# The reader looks for a QOB archive only within the first 131072 bytes of a file.
readonly SFX_SEARCH_WINDOW=131072

if has_module basic.sfx; then
  module=$prefix/libexec/ambrix/basic.sfx
  status=0
  "$qob" s -y -q archive.qob >"$work/sfx.log" 2>&1 || status=$?
  if (($(stat -c %s "$module") <= SFX_SEARCH_WINDOW)); then
    ((status == 0)) || { cat "$work/sfx.log"; fail "qob s failed with $status"; }
    [[ -x archive.run ]] || fail "qob s made no executable archive.run"
    cmp -s -n "$(stat -c %s "$module")" "$module" archive.run ||
      fail "archive.run does not start with the installed module"
    ./archive.run -d "$work/sfx-out" -y -psecret >"$work/run.log" 2>&1 ||
      { cat "$work/run.log"; fail "archive.run failed"; }
    diff -r "$work/tree" "$work/sfx-out/tree" || fail "the self-extracted tree differs"
  else
    # A module too big for the archive behind it to be found is refused: the installed
    # one was read (a missing module is an open error naming it), and nothing is left.
    grep -qF "$module" "$work/sfx.log" && { cat "$work/sfx.log"; fail "qob s did not read the installed module"; }
    ((status == 6)) || { cat "$work/sfx.log"; fail "qob s took a module past the search window ($status)"; }
    [[ ! -e archive.run ]] || fail "a refused conversion left archive.run"
  fi
fi
if has_module zipgui.sfx; then
  # The ZIP module finds the ZIP behind it from its end: a plain concatenation runs.
  "$qob" a -r -q archive.zip tree >"$work/zip.log" 2>&1 || { cat "$work/zip.log"; fail "cannot make a ZIP"; }
  cat "$prefix/libexec/ambrix/zipgui.sfx" archive.zip >zip.run && chmod +x zip.run
  ./zip.run -d "$work/zip-out" -y >"$work/zip-run.log" 2>&1 || { cat "$work/zip-run.log"; fail "zip.run failed"; }
  diff -r "$work/tree" "$work/zip-out/tree" || fail "the tree the ZIP module extracted differs"
fi
echo "installed tree: ${#expected[@]} files in place, archives made and extracted by the installed qob"
