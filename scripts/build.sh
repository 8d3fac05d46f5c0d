#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh <dir> [cmake options...]
set -euo pipefail
dir=$1
shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "${QOB_JOBS:-2}"
