#!/usr/bin/env bash
# A short run of every fuzz target: configures build/fuzz with clang and QOB_FUZZ, builds
# the fuzz targets, and runs each fuzz_<name> for QOB_FUZZ_SECONDS (default 30) on a
# scratch copy of tests/fuzz/corpus/<name>/, so that the corpus in the repository does
# not grow. A target's own libFuzzer options (one per line, e.g. -max_len=65536) go
# into tests/fuzz/<fuzz_name>.options. Fails when any run finds a crash, a leak, undefined behaviour or a hang; the
# input that did it is kept in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${QOB_FUZZ_SECONDS:-30}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOB_FUZZ=ON -DQOB_TESTS=OFF -DQOB_WERROR=ON >/dev/null
status=0
# Keep going past a target that does not build, so that the others still run; the
# script fails all the same.
if ! cmake --build "$build" -j "${QOB_JOBS:-2}" --target fuzz_targets -- -k 0; then
  echo "some fuzz targets did not build"
  status=1
fi

artifacts=$build/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Leaks inside system libraries that the caller cannot free (tests/fuzz/lsan.supp says
# which and why) are passed over; every other leak fails the run. The slow unwinder
# sees through the libraries' frames, which have no frame pointers, so a suppression
# matches the library call and nothing wider.
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

found=0
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  found=1
  name=$(basename "$target")
  corpus=$scratch/${name#fuzz_}
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/${name#fuzz_}" ]; then
    find "tests/fuzz/corpus/${name#fuzz_}" -maxdepth 1 -type f ! -name README -exec cp {} "$corpus"/ \;
  fi
  options=(-max_len=4096)
  if [ -f "tests/fuzz/$name.options" ]; then
    mapfile -t options < <(grep -v '^ *$' "tests/fuzz/$name.options")
  fi
  echo "--- $name: ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" \
      -artifact_prefix="$artifacts/$name-" "$corpus" 2>"$scratch/$name.log"; then
    tail -n 40 "$scratch/$name.log"
    echo "$name FAILED (input kept in $artifacts/)"
    status=1
  else
    grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$scratch/$name.log" || true
    echo "$name passed"
  fi
done
if [ "$found" -eq 0 ]; then
  echo "no fuzz targets were built"
  status=1
fi
exit $status
