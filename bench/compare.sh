#!/usr/bin/env bash
# Compares the Ambrix compressor with common compressors on the benchmark corpus: output
# size, ratio, compression and decompression speed, and peak memory, side by side in one
# run on this machine. Until the console archiver exists, Ambrix runs as qob_packtool.
#
# Environment:
#   QOB_BENCH_CORPUS   corpus.tar.xz (default: ../shared/bench/corpus.tar.xz beside the repo)
#   QOB_BENCH_SCRATCH  scratch folder (default: a new temporary folder, removed at the end)
#   QOB_BENCH_BUILD    build folder for qob_packtool (default: build/compare in the repo)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
corpus_xz=${QOB_BENCH_CORPUS:-$repo/../shared/bench/corpus.tar.xz}
build=${QOB_BENCH_BUILD:-$repo/build/compare}
[ -f "$corpus_xz" ] || { echo "compare.sh: corpus not found: $corpus_xz" >&2; exit 1; }

# The peers and the timer, from Debian.
need=()
for tool in gzip:gzip zip:zip unzip:unzip 7zz:7zip bzip2:bzip2 xz:xz-utils zstd:zstd; do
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

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOB_BENCH=ON -DQOB_TESTS=OFF >/dev/null
cmake --build "$build" -j "${QOB_JOBS:-2}" --target qob_packtool qob >/dev/null
packtool=$build/bench/qob_packtool
qob=$build/cli/qob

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
wav_bytes=$(find corpus/audio -name '*.wav' -printf '%s\n' | awk '{s += $1} END {print s}')

# measure <command...>: runs it with stdout discarded; sets secs and peak_kb.
measure() {
  /usr/bin/time -f '%e %M' -o out/time "$@" >/dev/null 2>out/stderr || {
    echo "compare.sh: failed: $*" >&2
    cat out/stderr >&2
    exit 1
  }
  read -r secs peak_kb <out/time
}
mbs() { awk -v b="$1" -v s="$2" 'BEGIN { if (s <= 0) s = 0.01; printf "%.1f", b / s / 1e6 }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

rows=()
declare -A SIZE COMP DEC PEAK
# row <id> <label> <input bytes> <ratio base> <output file> <compress secs> <compress peak KB>
#     <decompress command...>
row() {
  local id=$1 label=$2 input=$3 base=$4 output=$5 csecs=$6 cpeak=$7
  shift 7
  SIZE[$id]=$(stat -c %s "$output")
  measure "$@"
  COMP[$id]=$(mbs "$input" "$csecs")
  DEC[$id]=$(mbs "$input" "$secs")
  PEAK[$id]=$cpeak
  rows+=("$(printf '%-34s %12s %7s %9s %9s %8s %8s' "$label" "${SIZE[$id]}" \
    "$(awk -v a="${SIZE[$id]}" -v b="$base" 'BEGIN { printf "%.3f", a / b }')" \
    "${COMP[$id]}" "${DEC[$id]}" "$(mb "$cpeak")" "$(mb "$peak_kb")")")
  echo "${rows[-1]}" >&2
}
# check <description> <awk condition over a, b> <a> <b>
check() {
  local verdict
  verdict=$(awk -v a="$3" -v b="$4" "BEGIN { print (($2) ? \"met   \" : \"MISSED\") }")
  printf '%s  %-58s (%s vs %s)\n' "$verdict" "$1" "$3" "$4"
}

echo "corpus: $tar_bytes bytes as tar, $tree_bytes in $(find corpus -type f | wc -l) files; WAV part $wav_bytes" >&2

# Ambrix.
measure "$packtool" c -m 3 -d 256 out/m3.qpt corpus
row m3 "ambrix m3 256K (files)" "$tree_bytes" "$tar_bytes" out/m3.qpt "$secs" "$peak_kb" "$packtool" t out/m3.qpt
measure "$packtool" c -m 5 -d 1024 out/m5.qpt corpus
row m5 "ambrix m5 1M (files)" "$tree_bytes" "$tar_bytes" out/m5.qpt "$secs" "$peak_kb" "$packtool" t out/m5.qpt
measure "$packtool" c -m 5 -d 1024 -s out/m5s.qpt corpus.tar
row m5s "ambrix m5 1M solid (corpus.tar)" "$tar_bytes" "$tar_bytes" out/m5s.qpt "$secs" "$peak_kb" \
  "$packtool" t out/m5s.qpt
measure "$packtool" c -m 1 -d 256 out/m1.qpt corpus
row m1 "ambrix m1 256K (files)" "$tree_bytes" "$tar_bytes" out/m1.qpt "$secs" "$peak_kb" "$packtool" t out/m1.qpt
# The console archiver end to end: archive the tree, test it, extract it to disk.
measure "$qob" a -m3 out/console3.qob corpus
row qob3 "qob a -m3 / qob t (files)" "$tree_bytes" "$tar_bytes" out/console3.qob "$secs" "$peak_kb" \
  "$qob" t out/console3.qob
measure "$qob" x -o+ out/console3.qob out/extracted/
echo "qob x to disk: $(mbs "$tree_bytes" "$secs") MB/s" >&2
rm -rf out/extracted
mkdir -p wav && cp corpus/audio/*.wav wav/
measure "$packtool" c -m 3 -d 1024 -a auto out/wav.qpt wav
row wav "ambrix m3 1M audio auto (WAV)" "$wav_bytes" "$wav_bytes" out/wav.qpt "$secs" "$peak_kb" \
  "$packtool" t out/wav.qpt

# The peers: ZIP and 7z on the folder (each file on its own), the rest on corpus.tar.
for level in 1 6 9; do
  rm -f "out/z$level.zip"
  measure zip -q -r "-$level" "out/z$level.zip" corpus
  row "zip$level" "zip -$level (files)" "$tree_bytes" "$tar_bytes" "out/z$level.zip" "$secs" "$peak_kb" unzip -tq "out/z$level.zip"
done
rm -f out/7z9.zip
measure 7zz a -bd -tzip -mx9 out/7z9.zip corpus
row 7z9 "7z -tzip -mx9 (files)" "$tree_bytes" "$tar_bytes" out/7z9.zip "$secs" "$peak_kb" 7zz t -bd out/7z9.zip
# ZIP archives made and read by the console archiver, beside zip and unzip at the same
# levels (methods 3 and 5 are deflate levels 6 and 9).
for pair in 3:6 5:9; do
  method=${pair%%:*} level=${pair#*:}
  rm -f "out/q$level.zip"
  measure "$qob" a "-m$method" "out/q$level.zip" corpus
  row "qzip$level" "qob a -m$method x.zip / qob t (files)" "$tree_bytes" "$tar_bytes" "out/q$level.zip" "$secs" \
    "$peak_kb" "$qob" t "out/q$level.zip"
done
measure "$qob" x -o+ out/q6.zip out/extracted/
QZIPX=$(mbs "$tree_bytes" "$secs")
echo "qob x x.zip to disk: $QZIPX MB/s" >&2
rm -rf out/extracted
measure unzip -q -o out/z6.zip -d out/extracted
UNZIPX=$(mbs "$tree_bytes" "$secs")
echo "unzip to disk: $UNZIPX MB/s" >&2
rm -rf out/extracted

for peer in "gzip -6" "bzip2 -9" "xz -6" "zstd -3 -q"; do
  set -- $peer
  measure sh -c "$peer -c corpus.tar >out/$1.out"
  row "$1" "$1 $2 (corpus.tar)" "$tar_bytes" "$tar_bytes" "out/$1.out" "$secs" "$peak_kb" "$1" -dc "out/$1.out"
done
measure sh -c "xz -6 -c wav/*.wav >out/wav.xz"
row xzwav "xz -6 (WAV)" "$wav_bytes" "$wav_bytes" out/wav.xz "$secs" "$peak_kb" xz -dc out/wav.xz

printf '\n%-34s %12s %7s %9s %9s %8s %8s\n' "tool / setting" "bytes" "ratio" "comp MB/s" "dec MB/s" "comp MB" "dec MB"
printf '%s\n' "${rows[@]}"
echo
echo "ratio = output / corpus.tar bytes ($tar_bytes); WAV rows: output / WAV bytes ($wav_bytes)."
echo "MB/s = input bytes / wall time (files: $tree_bytes bytes of files); MB = peak resident memory."

echo
echo "Targets:"
check "m3 size <= 0.98 x zip -9" "a <= 0.98 * b" "${SIZE[m3]}" "${SIZE[zip9]}"
check "m3 compression speed >= zip -6" "a >= b" "${COMP[m3]}" "${COMP[zip6]}"
check "m5 size <= 7z -tzip -mx9" "a <= b" "${SIZE[m5]}" "${SIZE[7z9]}"
check "solid m5 size <= bzip2 -9 of corpus.tar" "a <= b" "${SIZE[m5s]}" "${SIZE[bzip2]}"
check "m1 compression speed >= zip -1" "a >= b" "${COMP[m1]}" "${COMP[zip1]}"
check "m1 size <= zip -1" "a <= b" "${SIZE[m1]}" "${SIZE[zip1]}"
check "WAV size <= 0.69 x its bytes" "a <= 0.69 * b" "${SIZE[wav]}" "$wav_bytes"
check "decoding (m3, test mode) >= 1.2 x unzip -t (zip -9)" "a >= 1.2 * b" "${DEC[m3]}" "${DEC[zip9]}"
check "compression peak memory at 1 MB dictionary <= 16 MB (KB)" "a <= 16384" "${PEAK[m5]}" 16384
check "qob x.zip size at level 6 <= 1.01 x zip -6" "a <= 1.01 * b" "${SIZE[qzip6]}" "${SIZE[zip6]}"
check "qob x.zip size at level 9 <= 1.01 x zip -9" "a <= 1.01 * b" "${SIZE[qzip9]}" "${SIZE[zip9]}"
check "qob a x.zip speed at level 6 >= zip -6" "a >= b" "${COMP[qzip6]}" "${COMP[zip6]}"
check "qob t x.zip speed >= unzip -t (level 6)" "a >= b" "${DEC[qzip6]}" "${DEC[zip6]}"
check "qob x x.zip to disk >= unzip to disk" "a >= b" "$QZIPX" "$UNZIPX"
