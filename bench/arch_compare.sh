#!/usr/bin/env bash
# The x86-64 and the i386 build side by side, whole `pict convert` processes
# on the same 4000 x 3000 pictures:
#
#   bash bench/arch_compare.sh [BUILD_64 [BUILD_32]]     (default: build build-i386)
#
# Environment: RUNS (timed runs of each build per case, default 7, at least
# 5), WORK (scratch folder, default BUILD_64/arch-compare).
#
# Makes the test images with bench_images (photographic and flat, 24 and 8
# bits) and their pictures, then for PICT -> PPM and PICT -> PNG runs the two
# builds in turn (x86-64, i386, x86-64, ...) RUNS times each, and prints the
# median wall time of each and their ratio, the median CPU time (user and
# system: less disturbed by other jobs on a busy machine) and peak RSS. The two builds'
# outputs must be the same bytes, and the PPMs the source's pixels. The table
# also goes to WORK/results.md.
set -euo pipefail

build64=$(cd "${1:-build}" && pwd)
build32=$(cd "${2:-build-i386}" && pwd)
runs=${RUNS:-7}
work=${WORK:-$build64/arch-compare}
images="$build64/bin/bench_images"
width=4000
height=3000

if [ "$runs" -lt 5 ]; then
  echo "arch_compare.sh: RUNS must be at least 5" >&2
  exit 2
fi
for program in "$build64/bin/pict" "$build32/bin/pict" "$images" /usr/bin/time; do
  [ -x "$program" ] || { echo "arch_compare.sh: $program is missing" >&2; exit 1; }
done

mkdir -p "$work"
cd "$work"
results="$work/results.md"
: >"$results"
say() { echo "$@" | tee -a "$results"; }

run_once() {
  local out=$1
  shift
  rm -f "$out"
  local start=$EPOCHREALTIME
  env -u PICT_FILTER /usr/bin/time -f '%M %U %S' -o "$work/.rss" "$@" >/dev/null 2>"$work/.stderr" || {
    echo "arch_compare.sh: failed: $*" >&2
    cat "$work/.stderr" >&2
    exit 1
  }
  local end=$EPOCHREALTIME
  # seconds, peak RSS (kB), CPU seconds (user + system)
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(tail -n 1 "$work/.rss" |
    awk '{ printf "%s %.2f", $1, $2 + $3 }')"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# shellcheck disable=SC2086  # the commands are split into words on purpose
time_case() {
  local name=$1 out64=$2 out32=$3 cmd64=$4 cmd32=$5
  local -a t64=() t32=() m64=() m32=() c64=() c32=()
  local r line
  run_once "$out64" $cmd64 >/dev/null
  run_once "$out32" $cmd32 >/dev/null
  for ((r = 0; r < runs; r++)); do
    read -r -a line <<<"$(run_once "$out64" $cmd64)"
    t64+=("${line[0]}"); m64+=("${line[1]}"); c64+=("${line[2]}")
    read -r -a line <<<"$(run_once "$out32" $cmd32)"
    t32+=("${line[0]}"); m32+=("${line[1]}"); c32+=("${line[2]}")
  done
  local a b c d e f
  a=$(printf '%s\n' "${t64[@]}" | median)
  b=$(printf '%s\n' "${t32[@]}" | median)
  c=$(printf '%s\n' "${m64[@]}" | median)
  d=$(printf '%s\n' "${m32[@]}" | median)
  e=$(printf '%s\n' "${c64[@]}" | median)
  f=$(printf '%s\n' "${c32[@]}" | median)
  awk -v n="$name" -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v e="$e" -v f="$f" 'BEGIN {
    printf "| %-8s | %8.3f | %8.3f | %6.2fx | %6.2f | %6.2f | %7.1f | %7.1f |\n", n, a, b, b / a, e, f, c / 1024, d / 1024 }' |
    tee -a "$results"
  cmp -s "$out64" "$out32" || { echo "arch_compare.sh: $name: the two builds wrote other bytes" >&2; exit 1; }
}

table_head() {
  say ""
  say "$1"
  say ""
  say "| case     | x86-64 s | i386 s   | i386/64 | 64 CPU s | 32 CPU s | 64 MB   | 32 MB   |"
  say "|----------|----------|----------|---------|--------|--------|---------|---------|"
}

say "x86-64 build $build64 and i386 build $build32, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
say "runs: $runs of each build per case, alternating; medians of wall time, CPU time and peak RSS"
kinds=(photo24 flat24 photo8 flat8)
for kind in "${kinds[@]}"; do
  depth=${kind//[a-z]/}
  [ -f "$kind.ppm" ] || "$images" "$kind" $width $height 1 "$kind.ppm"
  [ -f "$kind.pict" ] || "$build64/bin/pict" convert "$kind.ppm" "$kind.pict" --depth "$depth"
done

table_head "## PICT -> PPM, $width x $height"
for kind in "${kinds[@]}"; do
  time_case "$kind" "64.$kind.ppm" "32.$kind.ppm" "$build64/bin/pict convert $kind.pict 64.$kind.ppm" \
    "$build32/bin/pict convert $kind.pict 32.$kind.ppm"
  "$images" same "$kind.ppm" "64.$kind.ppm" || { echo "arch_compare.sh: $kind: other pixels" >&2; exit 1; }
done
table_head "## PICT -> PNG, $width x $height (compressed on every core)"
for kind in "${kinds[@]}"; do
  time_case "$kind" "64.$kind.png" "32.$kind.png" "$build64/bin/pict convert $kind.pict 64.$kind.png" \
    "$build32/bin/pict convert $kind.pict 32.$kind.png"
done
table_head "## PICT -> PNG, $width x $height, one core (taskset -c 0)"
for kind in "${kinds[@]}"; do
  time_case "$kind" "64.$kind.png" "32.$kind.png" "taskset -c 0 $build64/bin/pict convert $kind.pict 64.$kind.png" \
    "taskset -c 0 $build32/bin/pict convert $kind.pict 32.$kind.png"
done
say ""
say "Both builds wrote the same bytes in every case; every PPM has the source's pixels."
