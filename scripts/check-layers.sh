#!/usr/bin/env bash
# Keeps the layers of the core as the build declares them. Usage:
#   scripts/check-layers.sh [<source tree>]        (default: the tree this script is in)
#
# Every folder with a qob_module(<name> DEPS ...) line is one module. A source file of a
# module may include a header of its own module or of a module it reaches through its
# declared DEPS, directly or through theirs. Each module is built with the whole tree on
# its include path, so the compiler alone would let a file include any header; this check
# makes the DEPS lines the truth. It also refuses a DEPS entry that names a module of a
# higher top folder (core, codec, archive, operations, formats, then the programs), so that
# a lower layer cannot reach up by declaring the dependency either.
#
# Prints one line per fault, naming the file, the include and the two modules, and exits
# with 1 when there is any; exits with 2 when a DEPS line names a module that does not exist.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
root=${root%/}

# The top folders from the bottom layer up; the position is the layer's height.
declare -A height_of_top=([core]=0 [codec]=1 [archive]=2 [operations]=3 [formats]=4
  [cli]=5 [gui]=5 [tools]=5 [sfx]=5)

declare -A module_of_folder=()  # folder -> module name
declare -A folder_of_module=()  # module name -> folder
declare -A deps_of=()           # module name -> declared DEPS, space separated
declare -A height_of=()         # module name -> height of its top folder

# A qob_module call may span lines; it ends at the first ")".
read_module_call() {
  sed -n '/^[[:space:]]*qob_module(/,/)/p' "$1" | tr '\n' ' ' | sed 's/).*//; s/.*qob_module(//'
}

while IFS= read -r -d '' listfile; do
  folder=${listfile#"$root"/}
  folder=${folder%/CMakeLists.txt}
  call=$(read_module_call "$listfile")
  [[ -n $call ]] || continue
  read -r -a words <<<"$call"
  name=${words[0]}
  deps=()
  section=""
  for word in "${words[@]:1}"; do
    case $word in
      DEPS | SYSTEM_LIBS | GENERATED) section=$word ;;
      *) [[ $section == DEPS ]] && deps+=("$word") ;;
    esac
  done
  module_of_folder[$folder]=$name
  folder_of_module[$name]=$folder
  deps_of[$name]="${deps[*]}"
  top=${folder%%/*}
  height_of[$name]=${height_of_top[$top]:-${#height_of_top[@]}}
done < <(find "$root" -path "$root/build" -prune -o -path "$root/tests" -prune -o \
  -path "$root/.git" -prune -o -name CMakeLists.txt -print0)

faults=0
for name in "${!deps_of[@]}"; do
  for dep in ${deps_of[$name]}; do
    if [[ -z ${folder_of_module[$dep]:-} ]]; then
      echo "${folder_of_module[$name]}/CMakeLists.txt: module $name declares $dep, which is no module"
      exit 2
    fi
    if ((height_of[$dep] > height_of[$name])); then
      echo "${folder_of_module[$name]}/CMakeLists.txt: module $name (${folder_of_module[$name]})" \
        "declares $dep (${folder_of_module[$dep]}), a higher layer"
      faults=$((faults + 1))
    fi
  done
done

# Everything a module may include: itself and the closure of its DEPS.
declare -A reach_of=()
for name in "${!deps_of[@]}"; do
  declare -A seen=([$name]=1)
  pending=(${deps_of[$name]})
  while ((${#pending[@]})); do
    dep=${pending[-1]}
    unset 'pending[-1]'
    [[ -n ${seen[$dep]:-} ]] && continue
    seen[$dep]=1
    pending+=(${deps_of[$dep]})
  done
  reach_of[$name]=" ${!seen[*]} "
  unset seen
done

for folder in "${!module_of_folder[@]}"; do
  name=${module_of_folder[$folder]}
  files=("$root/$folder"/*.h "$root/$folder"/*.cpp)
  while IFS=: read -r file header; do
    # Includes are written from the top of the tree; one that names no file of the
    # tree (a generated file, a system header) belongs to no module.
    [[ -f $root/$header ]] || continue
    owner=${module_of_folder[${header%/*}]:-}
    if [[ -z $owner ]]; then
      echo "$folder/${file##*/}: includes $header, whose folder is no module; give it a qob_module line"
      faults=$((faults + 1))
      continue
    fi
    [[ ${reach_of[$name]} == *" $owner "* ]] && continue
    owner_folder=${folder_of_module[$owner]}
    if ((height_of[$owner] > height_of[$name])); then
      echo "$folder/${file##*/}: includes $header: module $name ($folder) is below" \
        "module $owner ($owner_folder) and must not include it"
    else
      echo "$folder/${file##*/}: includes $header of module $owner ($owner_folder)," \
        "which module $name ($folder) does not declare in its DEPS"
    fi
    faults=$((faults + 1))
  done < <(grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${files[@]}" 2>/dev/null |
    sed 's/:[^"]*"\([^"]*\)".*/:\1/')
done

if ((faults)); then
  echo "check-layers: $faults include(s) or DEPS entries cross the declared layers"
  exit 1
fi
