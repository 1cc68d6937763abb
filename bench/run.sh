#!/usr/bin/env bash
# Runs every benchmark of a build: bash bench/run.sh BUILD_DIR [FILTER]
#
# Each BUILD_DIR/bin/*_bench runs in turn (FILTER, a regular expression, is
# handed to --benchmark_filter; BENCH_ARGS are further Google Benchmark
# options, for example "--benchmark_repetitions=5
# --benchmark_report_aggregates_only=true" for medians on a busy machine). The console tables go to the terminal and a
# JSON file per benchmark to BUILD_DIR/bench-results/, for comparing runs.
# Figures mean something only from an optimised build (the default
# RelWithDebInfo, or Release) on an otherwise quiet machine.
set -euo pipefail

build=${1:?usage: bash bench/run.sh BUILD_DIR [FILTER]}
filter=${2:-}
bin="$build/bin"
results="$build/bench-results"

shopt -s nullglob
benches=("$bin"/*_bench)
if [ ${#benches[@]} -eq 0 ]; then
  echo "run.sh: no benchmarks in $bin (is Google Benchmark installed? see scripts/install-deps.sh)" >&2
  exit 1
fi
mkdir -p "$results"

# The build type from the cache; a build without one is judged by its
# flags (-O2 or -O3 given by hand is as good as Release).
cache="$build/CMakeCache.txt"
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$cache" 2>/dev/null || true)
flags=$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' "$cache" 2>/dev/null || true)
case "$type" in
  Release | RelWithDebInfo) ;;
  *)
    if [[ " $flags " =~ \ -O[23]\  ]]; then
      type="${type:-flags $flags}"
    else
      echo "run.sh: warning: $build is a '${type:-unknown}' build; timings are not representative" >&2
    fi
    ;;
esac

echo "benchmarks of $build ($type), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs"
status=0
for bench in "${benches[@]}"; do
  name=$(basename "$bench")
  echo
  echo "== $name"
  args=(--benchmark_out="$results/$name.json" --benchmark_out_format=json)
  [ -n "$filter" ] && args+=(--benchmark_filter="$filter")
  # shellcheck disable=SC2206  # BENCH_ARGS is a list of options, split on purpose
  [ -n "${BENCH_ARGS:-}" ] && args+=(${BENCH_ARGS})
  # Debian's Google Benchmark is built without NDEBUG and says so on every
  # run; that warning is about the library, not about these timings.
  if ! "$bench" "${args[@]}" 2> >(grep -v -e '^\*\*\*WARNING\*\*\*' >&2); then
    echo "run.sh: $name failed" >&2
    status=1
  fi
done
echo
echo "JSON results: $results/"
exit $status
