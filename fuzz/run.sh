#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them for a time budget.
#
#   FUZZ_SECONDS=30   seconds per target (default 30: four minutes in all)
#   FUZZ_TARGETS="info load ..."   the targets to run (default: all)
#   FUZZ_PARALLEL=1   run the targets at the same time instead of in turn
#   FUZZ_BUILD=build-fuzz   the build folder
#
# Each target starts from its built seeds (fuzz/seeds/<target>), the public
# pictures of fuzz/seeds/corpus behind the target's control bytes, and the
# inputs of earlier runs (<build>/corpus/<target>). Inputs of crashes found
# before (fuzz/regressions/<target>) are replayed first. Without clang-14 and
# libFuzzer the targets are built with the replay main() instead and only
# replay the seeds and regressions.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
targets=${FUZZ_TARGETS:-"info load packbits opcode_stream save_raster save_vector containers quicktime foreign"}
jobs=${FUZZ_JOBS:-4}

declare -A max_len=([info]=65536 [load]=65536 [packbits]=4096 [opcode_stream]=16384 [save_raster]=4096
                    [save_vector]=8192 [containers]=65536 [quicktime]=16384 [foreign]=65536)
# Control bytes put in front of the public pictures: plain runs (load: an
# 8-bit host bitmap and a 15 by 15 render).
declare -A control=([info]='\x00\x00\x00\x00\x00\x00\x00\x00\x00'
                    [load]='\x00\x00\x00\x00\x00\x00\x55\x02\x00\x00\x00\x00\x00\x00'
                    [opcode_stream]='\x00\x00')

engine=ON
if ! command -v clang++-14 >/dev/null; then
  echo "clang++-14 not found: building the replay executables only" >&2
  engine=OFF
fi

if [ ! -f "$build/build.ninja" ]; then
  if [ "$engine" = ON ]; then
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" \
      -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 -DPICT_FUZZ_ENGINE=ON
  else
    cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-linux-gnu.cmake" \
      -DPICT_FUZZ_ENGINE=OFF
  fi
fi
engine=$(sed -n 's/^PICT_FUZZ_ENGINE:BOOL=//p' "$build/CMakeCache.txt")
cmake --build "$build" -j "$jobs"

summary="$build/fuzz-summary.txt"
: >"$summary"

prepare_corpus() {
  local target=$1 work=$build/corpus/$1
  mkdir -p "$work" "$build/artifacts/$target"
  if [ -n "${control[$target]:-}" ]; then
    local file name
    while IFS= read -r -d '' file; do
      name=corpus_$(echo "${file#"$root"/fuzz/seeds/corpus/}" | tr '/' '_')
      [ -f "$work/$name" ] || { printf "${control[$target]}"; cat "$file"; } >"$work/$name"
    done < <(find "$root/fuzz/seeds/corpus" -type f ! -name SOURCES.md -print0)
  fi
}

run_target() {
  local target=$1 exe=$build/bin/fuzz_$1 log=$build/artifacts/$1/fuzz.log
  local regressions=$root/fuzz/regressions/$target
  if [ "$engine" != ON ]; then
    local inputs=("$root/fuzz/seeds/$target" "$build/corpus/$target")
    [ -d "$regressions" ] && inputs+=("$regressions")
    local status=0
    "$exe" "${inputs[@]}" >"$log" 2>&1 || status=$?
    echo "$target: replayed $(tail -1 "$log")$([ "$status" -ne 0 ] && echo ", FAILED: see $log")" >>"$summary"
    return "$status"
  fi
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$exe" -runs=0 -rss_limit_mb=2048 -timeout=10 "$regressions" >"$build/artifacts/$target/regressions.log" 2>&1
  fi
  local status=0
  "$exe" -max_total_time="$seconds" -max_len="${max_len[$target]}" -rss_limit_mb=2048 -timeout=10 \
    -dict="$root/fuzz/pict.dict" -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 \
    "$build/corpus/$target" "$root/fuzz/seeds/$target" >"$log" 2>&1 || status=$?
  local runs execs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  execs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    echo "$target: ${runs:-?} executions in ${seconds} s (${execs:-?}/s), nothing found" >>"$summary"
  else
    echo "$target: FOUND a fault after ${runs:-?} executions, see $log and $build/artifacts/$target/" >>"$summary"
  fi
  return "$status"
}

for target in $targets; do prepare_corpus "$target"; done

failed=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for target in $targets; do run_target "$target" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
  for target in $targets; do run_target "$target" || failed=1; done
fi

cat "$summary"
exit "$failed"
