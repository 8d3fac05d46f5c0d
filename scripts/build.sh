#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh <dir> [cmake options...]
# QOB_TARGETS (space-separated) builds only those targets and what they need.
# Compiles through ccache when it is installed, so that rebuilding a clean clone on a
# developer's machine takes seconds; a machine without it builds as usual.
set -euo pipefail
dir=$1
shift
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
targets=()
for target in ${QOB_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" -j "${QOB_JOBS:-2}" "${targets[@]}"
