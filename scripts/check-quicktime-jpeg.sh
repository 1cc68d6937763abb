#!/usr/bin/env bash
# Decodes ImageMagick's QuickTime JPEG pictures with pict and compares each
# with its source: the mean difference must stay below 10 levels (of 255).
#
#   scripts/check-quicktime-jpeg.sh [BUILD] [SIZE...]
#
# Sizes are WxH; by default every width from 1 to 40 at heights 1, 2, 7 and
# 16, and 1x1 up to 640x480 in larger steps. Needs ImageMagick (convert,
# compare). Prints one line per size that fails and a summary.
set -euo pipefail
build=${1:-build}
shift || true
pict="$build/bin/pict"
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  for h in 1 2 7 16; do for w in $(seq 1 40); do sizes+=("${w}x$h"); done; done
  sizes+=(1x1 1x480 640x1 63x65 64x64 65x63 100x75 127x129 255x3 256x256 320x240 333x222 639x479 640x480)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert=/usr/bin/convert
[ -x "$convert" ] || convert=convert
failed=0
worst=0
for size in "${sizes[@]}"; do
  "$convert" -size "$size" -seed 7 plasma:fractal -blur 0x1 "$work/source.png"
  "$convert" "$work/source.png" -compress JPEG "$work/picture.pict"
  if ! "$pict" convert "$work/picture.pict" "$work/decoded.png" 2>"$work/error"; then
    echo "$size: pict failed: $(cat "$work/error")"
    failed=$((failed + 1))
    continue
  fi
  # compare prints the mean absolute error in 16-bit quanta, then (normalised).
  mae=$(compare -metric MAE "$work/source.png" "$work/decoded.png" null: 2>&1 | cut -d' ' -f1 || true)
  levels=$(awk -v q="$mae" 'BEGIN { printf "%.2f", q / 257 }')
  worst=$(awk -v a="$worst" -v b="$levels" 'BEGIN { print (b > a ? b : a) }')
  if awk -v l="$levels" 'BEGIN { exit !(l >= 10) }'; then
    echo "$size: mean difference $levels levels"
    failed=$((failed + 1))
  fi
done
echo "${#sizes[@]} sizes, $failed failed, largest mean difference $worst levels"
[ "$failed" -eq 0 ]
