#!/usr/bin/env bash
# Side by side with ImageMagick and GraphicsMagick, whole processes on the
# same files:
#
#   bash bench/compare.sh [BUILD_DIR]          (default: build)
#   ONLY=ppm bash bench/compare.sh [BUILD_DIR] (PICT -> PPM, the copy floor
#                                               and the goals only: what
#                                               `make bench` runs)
#
# Environment: RUNS (timed runs of each program per case, default 7, at
# least 5), BATCH_RUNS (runs of each -j setting, default 3), WORK (scratch
# folder, default BUILD_DIR/compare), IM and GM (the programs, default
# /usr/bin/convert and /usr/bin/gm: named by path so that no wrapper earlier
# on PATH is timed instead).
#
# 1. Installs imagemagick, graphicsmagick and time from Debian's packages
#    when they are missing.
# 2. Makes 4000 x 3000 test images (photographic and flat, 24 and 8 bits)
#    with bench_images, and their pictures with our own `pict convert`.
# 3. PICT -> PPM and PPM -> PICT: the three programs run in turn (ours, IM,
#    GM, ours, ...), RUNS times each; prints the median wall time, the median
#    peak RSS and the ratios, and checks that every output has the same
#    pixels as the source image. PICT -> PPM is also timed against the copy
#    floor (`cat` of the picture plus `cp` of its PPM, in turn with pict),
#    and the goals are checked: 24 bits at least 6 x GraphicsMagick and 9 x
#    ImageMagick, 8 bits 5 x and 7 x, and within 1.5 x the copy floor.
# 4. PICT -> PNG the same way, twice: every program as it runs by default
#    (pict compresses on all cores), then every program confined to one core
#    (taskset -c 0); then the sizes of the PNGs against GraphicsMagick's, and
#    their pixels (decoded by GraphicsMagick) against the source image.
# 5. Peak memory of `pict convert` PICT -> PPM against a 16 x 16 picture: the
#    difference is what the image's size costs.
# 6. 200 pictures converted by `pict convert -j N --out-dir`: speed-up by N.
#
# The tables also go to WORK/results.md. Paths must not contain spaces (the
# timed commands are passed as words).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-7}
batch_runs=${BATCH_RUNS:-3}
work=${WORK:-$build/compare}
im=${IM:-/usr/bin/convert}
gm=${GM:-/usr/bin/gm}
pict="$build/bin/pict"
images="$build/bin/bench_images"
width=4000
height=3000

if [ "$runs" -lt 5 ]; then
  echo "compare.sh: RUNS must be at least 5" >&2
  exit 2
fi
for program in "$pict" "$images"; do
  if [ ! -x "$program" ]; then
    echo "compare.sh: $program is missing; build first (make build, or cmake --build $build)" >&2
    exit 1
  fi
done

# ------------------------------------------------------------------ packages
missing=()
for package in imagemagick graphicsmagick time; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]} from Debian's packages"
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
for program in "$im" "$gm" /usr/bin/time /usr/bin/taskset; do
  [ -x "$program" ] || { echo "compare.sh: $program not found" >&2; exit 1; }
done

mkdir -p "$work"
cd "$work"
results="$work/results.md"
: >"$results"
say() { echo "$@" | tee -a "$results"; }

# ------------------------------------------------------------------ timing
# Runs a command once; prints "seconds max_rss_kb". Output files are removed
# beforehand so that no run pays for truncating the previous one's.
run_once() {
  local out=$1
  shift
  rm -f "$out"
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/.rss" "$@" >/dev/null 2>"$work/.stderr" || {
    echo "compare.sh: failed: $*" >&2
    cat "$work/.stderr" >&2
    exit 1
  }
  local end=$EPOCHREALTIME
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(tail -n 1 "$work/.rss")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times the three programs of one case in alternating runs. Arguments: the
# case's name, the output file of each program, then the three commands as
# strings (word-split, no quoting inside).
# shellcheck disable=SC2086  # the commands are split into words on purpose
time_case() {
  local name=$1 out_ours=$2 out_im=$3 out_gm=$4 cmd_ours=$5 cmd_im=$6 cmd_gm=$7
  local -a t_ours=() t_im=() t_gm=() m_ours=() m_im=() m_gm=()
  local r line
  # One untimed run each: page cache warm, libraries loaded.
  run_once "$out_ours" $cmd_ours >/dev/null
  run_once "$out_im" $cmd_im >/dev/null
  run_once "$out_gm" $cmd_gm >/dev/null
  for ((r = 0; r < runs; r++)); do
    line=$(run_once "$out_ours" $cmd_ours); t_ours+=("${line% *}"); m_ours+=("${line#* }")
    line=$(run_once "$out_im" $cmd_im); t_im+=("${line% *}"); m_im+=("${line#* }")
    line=$(run_once "$out_gm" $cmd_gm); t_gm+=("${line% *}"); m_gm+=("${line#* }")
  done
  local mo mi mg ro ri rg
  mo=$(printf '%s\n' "${t_ours[@]}" | median)
  mi=$(printf '%s\n' "${t_im[@]}" | median)
  mg=$(printf '%s\n' "${t_gm[@]}" | median)
  ro=$(printf '%s\n' "${m_ours[@]}" | median)
  ri=$(printf '%s\n' "${m_im[@]}" | median)
  rg=$(printf '%s\n' "${m_gm[@]}" | median)
  median_ours[$name]=$mo
  median_im[$name]=$mi
  median_gm[$name]=$mg
  awk -v n="$name" -v mo="$mo" -v mi="$mi" -v mg="$mg" -v ro="$ro" -v ri="$ri" -v rg="$rg" 'BEGIN {
    printf "| %-22s | %7.3f | %7.3f | %7.3f | %6.1fx | %6.1fx | %7.1f | %7.1f | %7.1f |\n",
      n, mo, mi, mg, mi / mo, mg / mo, ro / 1024, ri / 1024, rg / 1024 }' | tee -a "$results"
}

table_head() {
  say ""
  say "$1"
  say ""
  say "| case                   | pict s  | IM s    | GM s    | IM/pict | GM/pict | pict MB | IM MB   | GM MB   |"
  say "|------------------------|---------|---------|---------|---------|---------|---------|---------|---------|"
}

# Compares the pixels of a Netpbm file with the source image. Differences
# in our outputs (or in our reading of a picture) fail the script; those of
# the other programs are reported.
check_same() {
  local source=$1 candidate=$2 what=$3 ours=$4
  if [ -f "$candidate" ] && "$images" same "$source" "$candidate" 2>/dev/null; then
    echo "  same pixels: $what"
  elif [ "$ours" = 1 ]; then
    echo "compare.sh: DIFFERENT PIXELS: $what" >&2
    pixel_failures=$((pixel_failures + 1))
  else
    echo "  different pixels: $what"
    other_differences+=("$what")
  fi
}
pixel_failures=0
other_differences=()
declare -A median_ours median_im median_gm median_floor

# ------------------------------------------------------------------ pictures
say "# pict against ImageMagick and GraphicsMagick"
say ""
say "$(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) CPUs ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')); load $(cut -d' ' -f1-3 /proc/loadavg)"
say "ImageMagick: $("$im" -version | head -n 1 | sed 's/^Version: //')"
say "GraphicsMagick: $("$gm" version | head -n 1)"
say "runs: $runs of each program per case, alternating; medians of wall time and peak RSS"

echo "making the test images in $work"
kinds=(photo24 flat24 photo8 flat8)
for kind in "${kinds[@]}"; do
  depth=${kind//[a-z]/}
  [ -f "$kind.ppm" ] || "$images" "$kind" $width $height 1 "$kind.ppm"
  [ -f "$kind.pict" ] || "$pict" convert "$kind.ppm" "$kind.pict" --depth "$depth"
done

table_head "## PICT -> PPM, $width x $height"
for kind in "${kinds[@]}"; do
  time_case "$kind" "ours.$kind.ppm" "im.$kind.ppm" "gm.$kind.ppm" \
    "$pict convert $kind.pict ours.$kind.ppm" "$im $kind.pict im.$kind.ppm" "$gm convert $kind.pict gm.$kind.ppm"
done
for kind in "${kinds[@]}"; do
  for tool in ours im gm; do
    check_same "$kind.ppm" "$tool.$kind.ppm" "$kind.pict -> PPM by $tool" "$([ $tool = ours ] && echo 1 || echo 0)"
  done
done

# The copy floor: reading the picture and writing its PPM, no more. Timed in
# turn with pict (pict, cat, cp, pict, ...).
say ""
say "## PICT -> PPM against the copy floor (cat of the picture + cp of its PPM)"
say ""
say "| case     | pict s  | cat s   | cp s    | floor s | pict/floor |"
say "|----------|---------|---------|---------|---------|------------|"
for kind in "${kinds[@]}"; do
  t_pict=() t_cat=() t_cp=()
  for ((r = 0; r < runs; r++)); do
    line=$(run_once ours.$kind.ppm "$pict" convert "$kind.pict" "ours.$kind.ppm"); t_pict+=("${line% *}")
    line=$(run_once cat.none cat "$kind.pict"); t_cat+=("${line% *}")
    line=$(run_once floor.$kind.ppm cp "ours.$kind.ppm" "floor.$kind.ppm"); t_cp+=("${line% *}")
  done
  rm -f "floor.$kind.ppm"
  mp=$(printf '%s\n' "${t_pict[@]}" | median)
  mc=$(printf '%s\n' "${t_cat[@]}" | median)
  mk=$(printf '%s\n' "${t_cp[@]}" | median)
  median_floor[$kind]=$(awk -v a="$mc" -v b="$mk" 'BEGIN { printf "%.4f", a + b }')
  median_ours[$kind.floor]=$mp
  awk -v n="$kind" -v p="$mp" -v c="$mc" -v k="$mk" 'BEGIN {
    printf "| %-8s | %7.3f | %7.3f | %7.3f | %7.3f | %9.2fx |\n", n, p, c, k, c + k, p / (c + k) }' | tee -a "$results"
done

# The goals of PICT -> PPM: ratios of the medians above.
say ""
say "## Goals, PICT -> PPM"
say ""
goals_missed=0
goal() {
  local what=$1 value=$2 op=$3 target=$4
  local verdict
  verdict=$(awk -v v="$value" -v o="$op" -v t="$target" 'BEGIN { print ((o == ">=" ? v >= t : v <= t) ? "met" : "NOT met") }')
  [ "$verdict" = met ] || goals_missed=$((goals_missed + 1))
  say "- $what: $(printf '%.2f' "$value")x ($op ${target}x): $verdict"
}
for kind in "${kinds[@]}"; do
  depth=${kind//[a-z]/}
  if [ "$depth" = 24 ]; then gm_goal=6 im_goal=9; else gm_goal=5 im_goal=7; fi
  goal "$kind GraphicsMagick / pict" "$(awk -v a="${median_gm[$kind]}" -v b="${median_ours[$kind]}" 'BEGIN { print a / b }')" ">=" $gm_goal
  goal "$kind ImageMagick / pict" "$(awk -v a="${median_im[$kind]}" -v b="${median_ours[$kind]}" 'BEGIN { print a / b }')" ">=" $im_goal
  goal "$kind pict / copy floor" "$(awk -v a="${median_ours[$kind.floor]}" -v b="${median_floor[$kind]}" 'BEGIN { print a / b }')" "<=" 1.5
done
say ""
say "goals: $([ $goals_missed -eq 0 ] && echo "all met" || echo "$goals_missed NOT met")"

if [ "${ONLY:-}" = ppm ]; then
  echo
  echo "results: $results"
  [ $pixel_failures -eq 0 ]
  exit
fi

table_head "## PPM -> PICT, $width x $height (24 bits: pict --depth 24, -type TrueColor; 8 bits: pict --depth 8, -type Palette)"
for kind in "${kinds[@]}"; do
  depth=${kind//[a-z]/}
  if [ "$depth" = 24 ]; then type=TrueColor; else type=Palette; fi
  time_case "$kind" "ours.$kind.pict" "im.$kind.pict" "gm.$kind.pict" \
    "$pict convert $kind.ppm ours.$kind.pict --depth $depth" "$im $kind.ppm -type $type im.$kind.pict" \
    "$gm convert $kind.ppm -type $type gm.$kind.pict"
done
# Each program's picture read back by ours and by GraphicsMagick.
for kind in "${kinds[@]}"; do
  for tool in ours im gm; do
    for reader in pict gm; do
      rm -f back.ppm
      if [ $reader = pict ]; then
        "$pict" convert "$tool.$kind.pict" back.ppm 2>/dev/null || true
      else
        "$gm" convert "$tool.$kind.pict" back.ppm 2>/dev/null || true
      fi
      # Ours must write exact pictures and read every picture right: a picture
      # of another program that GraphicsMagick reads exactly must read so here.
      critical=0
      [ $tool = ours ] && critical=1
      if [ $reader = pict ] && [ $tool != ours ] && "$gm" convert "$tool.$kind.pict" gm-back.ppm 2>/dev/null &&
        "$images" same "$kind.ppm" gm-back.ppm 2>/dev/null; then
        critical=1
      fi
      rm -f gm-back.ppm
      check_same "$kind.ppm" back.ppm "$tool's $kind picture read by $reader" $critical
    done
  done
done
rm -f back.ppm
say ""
if [ $pixel_failures -eq 0 ]; then
  say "pixels: every output of pict, and pict's reading of every picture, has the same pixels as the source image"
else
  say "pixels: $pixel_failures outputs of pict DIFFER from their source image"
fi
for what in "${other_differences[@]}"; do say "- not the source's pixels: $what"; done

# ------------------------------------------------------------------ PNG
table_head "## PICT -> PNG, $width x $height, every program as it runs by default (pict: all $(nproc) cores)"
for kind in "${kinds[@]}"; do
  time_case "$kind" "ours.$kind.png" "im.$kind.png" "gm.$kind.png" \
    "$pict convert $kind.pict ours.$kind.png" "$im $kind.pict im.$kind.png" "$gm convert $kind.pict gm.$kind.png"
done
one_core="/usr/bin/taskset -c 0"
table_head "## PICT -> PNG, $width x $height, every program on one core (taskset -c 0)"
for kind in "${kinds[@]}"; do
  time_case "$kind" "ours1.$kind.png" "im1.$kind.png" "gm1.$kind.png" \
    "$one_core $pict convert $kind.pict ours1.$kind.png" "$one_core $im $kind.pict im1.$kind.png" \
    "$one_core $gm convert $kind.pict gm1.$kind.png"
done
say ""
say "## PNG sizes (bytes)"
say ""
say "| case     | pict       | IM         | GM         | pict/GM |"
say "|----------|------------|------------|------------|---------|"
for kind in "${kinds[@]}"; do
  awk -v n="$kind" -v o="$(stat -c %s "ours.$kind.png")" -v i="$(stat -c %s "im.$kind.png")" \
    -v g="$(stat -c %s "gm.$kind.png")" \
    'BEGIN { printf "| %-8s | %10d | %10d | %10d | %6.3f  |\n", n, o, i, g, o / g }' | tee -a "$results"
done
png_failures_before=$pixel_failures
for kind in "${kinds[@]}"; do
  for tool in ours ours1 im gm; do
    rm -f decoded.ppm
    "$gm" convert "$tool.$kind.png" decoded.ppm 2>/dev/null || true
    check_same "$kind.ppm" decoded.ppm "$kind.pict -> PNG by $tool" "$([[ $tool == ours* ]] && echo 1 || echo 0)"
  done
done
rm -f decoded.ppm
say ""
if [ $pixel_failures -eq "$png_failures_before" ]; then
  say "PNG pixels: every PNG of pict, on all cores and on one, has the same pixels as the source image"
else
  say "PNG pixels: $((pixel_failures - png_failures_before)) PNGs of pict DIFFER from their source image"
fi

# ------------------------------------------------------------------ memory
"$images" photo24 16 16 1 tiny.ppm
"$pict" convert tiny.ppm tiny.pict --depth 24
rss_tiny=$(for ((r = 0; r < 5; r++)); do line=$(run_once tiny.out.ppm "$pict" convert tiny.pict tiny.out.ppm); echo "${line#* }"; done | median)
rss_big=$(for ((r = 0; r < 5; r++)); do line=$(run_once big.out.ppm "$pict" convert photo24.pict big.out.ppm); echo "${line#* }"; done | median)
rm -f tiny.out.ppm big.out.ppm
say ""
say "## Peak memory of pict convert PICT -> PPM (24 bits, photographic)"
say ""
say "| picture        | max RSS KB |"
say "|----------------|------------|"
say "| 16 x 16        | $(printf '%10s' "$rss_tiny") |"
say "| $width x $height    | $(printf '%10s' "$rss_big") |"
say "| difference     | $(printf '%10s' $((rss_big - rss_tiny))) |"

# ------------------------------------------------------------------ batch
batch=200
batch_width=800
batch_height=600
mkdir -p batch
if [ ! -f batch/done ]; then
  echo "making $batch pictures in $work/batch"
  rm -rf batch/ppm batch/pict
  mkdir -p batch/ppm
  for ((i = 0; i < batch; i++)); do
    kinds_b=(photo24 flat24 photo8 flat8)
    kind=${kinds_b[i % 4]}
    "$images" "$kind" $batch_width $batch_height $((i + 1)) "batch/ppm/$(printf '%03d' $i)-$kind.ppm"
  done
  "$pict" convert -j "$(nproc)" --out-dir batch/pict --format pict batch/ppm/*.ppm
  rm -rf batch/ppm
  touch batch/done
fi
cpus=$(nproc)
jobs_list=(1 2 4 8)
[ "$cpus" -gt 8 ] && jobs_list+=("$cpus")
say ""
say "## $batch pictures of $batch_width x $batch_height (photographic and flat, 8 and 24 bits): pict convert -j N --out-dir"
say ""
say "| format | -j | seconds | speed-up |"
say "|--------|----|---------|----------|"
for format in ppm png; do
  one=""
  for jobs in "${jobs_list[@]}"; do
    times=()
    for ((r = 0; r < batch_runs; r++)); do
      rm -rf batch/out
      line=$(run_once batch/out/none "$pict" convert -j "$jobs" --out-dir batch/out --format "$format" batch/pict/*.pict)
      times+=("${line% *}")
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    [ -z "$one" ] && one=$t
    awk -v f="$format" -v j="$jobs" -v t="$t" -v one="$one" \
      'BEGIN { printf "| %-6s | %2d | %7.3f | %7.2fx |\n", f, j, t, one / t }' | tee -a "$results"
  done
done
count=$(find batch/out -type f | wc -l)
say ""
say "last batch run wrote $count files"
rm -rf batch/out
echo
echo "results: $results"
[ $pixel_failures -eq 0 ]
