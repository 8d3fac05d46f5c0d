#!/usr/bin/env bash
# Measures the console archiver against its peers on the benchmark corpus, in one run on
# this machine, and prints one table: each figure of Ambrix, the peer's figure from the
# same run, their ratio, the goal and whether it holds. Speeds are input bytes per second
# of wall time; sizes are output bytes; memory is peak resident memory. Every program
# runs quietly (qob -q, zip -q, unzip -q, 7zz -bd), as a script runs it: the figures are
# of the work, not of a line per file on a terminal.
#
#   bench/compare.sh [--median | -r N]
#     --median (or -r 3) runs every measured command 3 times (N times) and takes the
#     median time and memory, so that the figures hold on a busy machine; a figure and
#     its peer's run in the same rounds, and the load around each round is printed.
#
# Environment:
#   QOB_BENCH_CORPUS   corpus.tar.xz (default: ../shared/bench/corpus.tar.xz beside the repo)
#   QOB_BENCH_SCRATCH  scratch folder (default: a new temporary folder, removed at the end)
#   QOB_BENCH_BUILD    build folder for qob (default: build/compare in the repo)
#   QOB_BENCH_QOB      a qob to measure instead of building one
set -euo pipefail

repeat=1
while [ $# -gt 0 ]; do
  case $1 in
    --median) repeat=3 ;;
    -r) shift; repeat=${1:?-r needs a count} ;;
    -r*) repeat=${1#-r} ;;
    *) echo "usage: compare.sh [--median | -r N]" >&2; exit 2 ;;
  esac
  shift
done

repo=$(cd "$(dirname "$0")/.." && pwd)
corpus_xz=${QOB_BENCH_CORPUS:-$repo/../shared/bench/corpus.tar.xz}
build=${QOB_BENCH_BUILD:-$repo/build/compare}
[ -f "$corpus_xz" ] || { echo "compare.sh: corpus not found: $corpus_xz" >&2; exit 1; }

# The peers and the timer, from Debian.
need=()
for tool in zip:zip unzip:unzip 7zz:7zip bzip2:bzip2 xz:xz-utils; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
fi

if [ -n "${QOB_BENCH_QOB:-}" ]; then
  qob=$QOB_BENCH_QOB
else
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOB_TESTS=OFF -DQOB_GUI=OFF >/dev/null
  cmake --build "$build" -j "${QOB_JOBS:-2}" --target qob >/dev/null
  qob=$build/cli/qob
fi

if [ -n "${QOB_BENCH_SCRATCH:-}" ]; then
  scratch=$QOB_BENCH_SCRATCH
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi
cd "$scratch"
rm -rf corpus out && mkdir out
xz -dc "$corpus_xz" >corpus.tar
tar -xf corpus.tar
tar_bytes=$(stat -c %s corpus.tar)
tree_bytes=$(find corpus -type f -printf '%s\n' | awk '{s += $1} END {print s}')

# One thread for the single-threaded figures, where qob has the switch.
echo probe >out/probe.txt
one=() two=()
if "$qob" a -mt1 -q out/probe.qob out/probe.txt >/dev/null 2>&1; then
  one=(-mt1) two=(-mt2)
fi
rm -f out/probe.qob out/probe.txt

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -A SECS PEAK SIZE RUN_SECS RUN_PEAKS
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
# run_once <id> <output to remove before the run, or -> <command...>: runs the command once
# with its output discarded and keeps its time and peak memory among the id's runs.
run_once() {
  local id=$1 output=$2
  shift 2
  [ "$output" = - ] || rm -rf "$output"
  /usr/bin/time -f '%e %M' -o out/time "$@" >/dev/null 2>out/stderr || {
    echo "compare.sh: failed: $*" >&2
    cat out/stderr >&2
    exit 1
  }
  local s k
  read -r s k <out/time
  RUN_SECS[$id]+="$s " RUN_PEAKS[$id]+="$k "
}
# settle <id> <output or ->: SECS and PEAK take the medians of the id's runs.
settle() {
  local id=$1 output=$2
  SECS[$id]=$(printf '%s\n' ${RUN_SECS[$id]} | median)
  PEAK[$id]=$(printf '%s\n' ${RUN_PEAKS[$id]} | median)
  [ "$output" = - ] || [ ! -f "$output" ] || SIZE[$id]=$(stat -c %s "$output")
  echo "measured $id: ${SECS[$id]} s, ${PEAK[$id]} KB${SIZE[$id]:+, ${SIZE[$id]} bytes}" >&2
}
# measure <id> <output to remove before each run, or -> <command...>: runs the command
# `repeat` times with its output discarded; SECS and PEAK take the medians.
measure() {
  local id=$1 output=$2
  shift 2
  for ((i = 0; i < repeat; ++i)); do run_once "$id" "$output" "$@"; done
  settle "$id" "$output"
}
# measure_together <id> <output> <array> [<id> <output> <array>]...: commands (given as
# the names of arrays) measured in turn, one round after another, `repeat` rounds, so
# that the figures of a ratio see the same machine: a busy host slows every command of a
# round alike. With more than one round the load before and after each round is kept
# for the output (ROUND_LOADS): a round measured on a loaded machine shows as such.
ROUND_LOADS=""
measure_together() {
  local args=("$@") ids="" round item
  for ((round = 0; round < repeat; ++round)); do
    local before
    before=$(loadavg)
    for ((item = 0; item < ${#args[@]}; item += 3)); do
      local -n command=${args[item + 2]}
      run_once "${args[item]}" "${args[item + 1]}" "${command[@]}"
      unset -n command
    done
    if [ "$repeat" -gt 1 ]; then
      ids=$(for ((item = 0; item < ${#args[@]}; item += 3)); do printf '%s ' "${args[item]}"; done)
      local line="load around ${ids% }, round $((round + 1)) of $repeat: before $before, after $(loadavg)"
      echo "$line" >&2
      ROUND_LOADS+="$line"$'\n'
    fi
  done
  for ((item = 0; item < ${#args[@]}; item += 3)); do settle "${args[item]}" "${args[item + 1]}"; done
}

echo "corpus: $tar_bytes bytes as tar, $tree_bytes in $(find corpus -type f | wc -l) files;" \
  "each figure the median of $repeat run(s); load before: $(loadavg)" >&2

# A virtual machine's cores need not be equally fast (one may share its physical core
# with the host's work), and which core a program lands on would then decide its
# figure. So every single-threaded program, qob's and its peers' alike, runs pinned to
# the faster of the first two cores, found by the single-threaded add pinned to each;
# the two times also bound the two-thread ratio, which can only reach
# 1 + (faster core's time / slower core's time).
pin=() cores=()
if [ "$(nproc)" -ge 2 ] && command -v taskset >/dev/null; then
  for core in 0 1; do
    measure "qob3core$core" "out/m3core$core.qob" taskset -c "$core" \
      "$qob" a -m3 "${one[@]}" -q "out/m3core$core.qob" corpus
    cores+=("${SECS[qob3core$core]}")
  done
  fast=$(awk -v a="${cores[0]}" -v b="${cores[1]}" 'BEGIN { print (b < a) ? 1 : 0 }')
  pin=(taskset -c "$fast")
fi

# Adding: the tree, each file on its own (solid: as one stream); the peers likewise.
# qob's figure and its peer's are measured in the same rounds.
qob1=("${pin[@]}" "$qob" a -m1 "${one[@]}" -q out/m1.qob corpus)
zip1=("${pin[@]}" zip -q -r -1 out/z1.zip corpus)
measure_together qob1 out/m1.qob qob1 zip1 out/z1.zip zip1
# The -m3 figure is also the -mt1 side of the -mt2 ratio; the -mt2 add and qob's ZIP
# add run on every core (the ZIP add at qob's default thread count, as a user runs it:
# its archive is the same for every thread count, so its size row holds for one thread).
qob3=("${pin[@]}" "$qob" a -m3 "${one[@]}" -q out/m3.qob corpus)
zip6=("${pin[@]}" zip -q -r -6 out/z6.zip corpus)
qob3mt2=("$qob" a -m3 "${two[@]}" -q out/m3mt2.qob corpus)
qzip6=("$qob" a -m3 -q out/q6.zip corpus)
if [ ${#two[@]} -gt 0 ]; then
  measure_together qob3 out/m3.qob qob3 zip6 out/z6.zip zip6 qob3mt2 out/m3mt2.qob qob3mt2 \
    qzip6 out/q6.zip qzip6
else
  measure_together qob3 out/m3.qob qob3 zip6 out/z6.zip zip6 qzip6 out/q6.zip qzip6
fi
measure zip9 out/z9.zip "${pin[@]}" zip -q -r -9 out/z9.zip corpus
measure qob5 out/m5.qob "${pin[@]}" "$qob" a -m5 -md1024 "${one[@]}" -q out/m5.qob corpus
# A size row only: 7zz runs on every core, as it does by default.
measure 7z9 out/7z9.zip 7zz a -bd -tzip -mx9 out/7z9.zip corpus
measure qob5s out/m5s.qob "${pin[@]}" "$qob" a -s -m5 -md1024 "${one[@]}" -q out/m5s.qob corpus
measure bzip2 out/corpus.tar.bz2 "${pin[@]}" sh -c 'bzip2 -9 -c corpus.tar >out/corpus.tar.bz2'

# Testing and extracting the archives of the default method and level, and qob's ZIP
# archive, beside unzip and tar.
qobt=("${pin[@]}" "$qob" t -q out/m3.qob)
qzipt=("${pin[@]}" "$qob" t -q out/q6.zip)
unzipt=("${pin[@]}" unzip -tq out/z6.zip)
measure_together qobt - qobt qzipt - qzipt unzipt - unzipt
qobx=("${pin[@]}" "$qob" x -q -o+ out/m3.qob out/x/)
qzipx=("${pin[@]}" "$qob" x -q -o+ out/q6.zip out/x/)
unzipx=("${pin[@]}" unzip -q -o out/z6.zip -d out/x)
tarx=("${pin[@]}" sh -c 'mkdir -p out/x && tar -xf corpus.tar -C out/x')
measure_together qobx out/x qobx qzipx out/x qzipx unzipx out/x unzipx tarx out/x tarx
rm -rf out/x

speed() { awk -v b="$1" -v s="$2" 'BEGIN { if (s <= 0) s = 0.01; printf "%.1f MB/s", b / s / 1e6 }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }

printf '\n%-40s %14s %14s %8s %-26s %s\n' "figure" "ambrix" "peer" "ratio" "goal" ""
# row <figure> <ambrix shown> <peer shown> <ratio> <goal text> <awk condition over r>
row() {
  local verdict
  if [ "$4" = n/a ]; then
    verdict=n/a
  else
    verdict=$(awk -v r="$4" "BEGIN { print (($6) ? \"met\" : \"MISSED\") }")
  fi
  printf '%-40s %14s %14s %8s %-26s %s\n' "$1" "$2" "$3" "$4" "$5" "$verdict"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.01; if (a <= 0) a = 0.01; printf "%.3f", a / b }'; }
# speed_row <figure> <qob id> <peer id> <bytes> <goal text> <minimum ratio>
speed_row() {
  row "$1" "$(speed "$4" "${SECS[$2]}")" "$(speed "$4" "${SECS[$3]}")" "$(ratio "${SECS[$3]}" "${SECS[$2]}")" "$5" "r >= $6"
}
# size_row <figure> <qob id> <peer id> <goal text> <maximum ratio>
size_row() {
  row "$1" "${SIZE[$2]}" "${SIZE[$3]}" "$(ratio "${SIZE[$2]}" "${SIZE[$3]}")" "$4" "r <= $5"
}

speed_row "qob a -m1 / zip -1, speed" qob1 zip1 "$tree_bytes" ">= 1.0" 1.0
size_row "qob a -m1 / zip -1, size" qob1 zip1 "<= 1.0" 1.0
speed_row "qob a -m3 / zip -6, speed" qob3 zip6 "$tree_bytes" ">= 1.0" 1.0
size_row "qob a -m3 / zip -9, size" qob3 zip9 "<= 0.98" 0.98
size_row "qob a -m5 / 7z a -tzip -mx9, size" qob5 7z9 "<= 1.0" 1.0
size_row "qob a -s -m5 / bzip2 -9, size" qob5s bzip2 "<= 1.0" 1.0
if [ -n "${SECS[qob3mt2]:-}" ]; then
  speed_row "qob a -m3 -mt2 / -mt1, speed" qob3mt2 qob3 "$tree_bytes" ">= 1.8" 1.8
else
  row "qob a -m3 -mt2 / -mt1, speed" n/a n/a n/a ">= 1.8 (no -mt in qob)" ""
fi
speed_row "qob t / unzip -t, speed" qobt unzipt "$tree_bytes" ">= 1.5" 1.5
speed_row "qob x / unzip, to disk, speed" qobx unzipx "$tree_bytes" ">= 1.5" 1.5
speed_row "qob x / tar -x, to disk, speed" qobx tarx "$tree_bytes" "(measured)" 0
row "peak memory, qob a -m5 -md1024, 1 thread" "$(mb "${PEAK[qob5]}")" "16.0 MB" \
  "$(ratio "${PEAK[qob5]}" 16384)" "<= 16 MB" "r <= 1.0"
size_row "qob a -m3 x.zip / zip -6, size" qzip6 zip6 "<= 1.01" 1.01
speed_row "qob a -m3 x.zip / zip -6, speed" qzip6 zip6 "$tree_bytes" ">= 1.0" 1.0
speed_row "qob t x.zip / unzip -t, speed" qzipt unzipt "$tree_bytes" ">= 1.0" 1.0
speed_row "qob x x.zip / unzip, to disk, speed" qzipx unzipx "$tree_bytes" ">= 1.0" 1.0
echo
echo "ratio: speeds as qob / peer, sizes and memory as qob / peer; the speed rows divide the" \
  "corpus's $tree_bytes bytes of files by the wall time (qob a -m1/-m3/-m5 ${one[*]:-on one thread};" \
  "the x.zip rows at qob's default thread count, one per core: $(nproc) here)."
if [ ${#cores[@]} -eq 2 ]; then
  awk -v a="${cores[0]}" -v b="${cores[1]}" 'BEGIN {
    fast = a < b ? a : b; slow = a < b ? b : a; if (slow <= 0) slow = 0.01
    printf "cores: qob a -m3 -mt1 took %.2f s pinned to core 0 and %.2f s pinned to core 1;" \
      " the single-threaded programs ran on core %d; two threads on these cores can reach at" \
      " most %.2f x one thread on the faster core.\n", a, b, (b < a) ? 1 : 0, 1 + fast / slow
  }'
fi
echo "median of $repeat run(s) each; load after: $(loadavg) on $(nproc) cores."
printf '%s' "$ROUND_LOADS"
