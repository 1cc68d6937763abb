#!/usr/bin/env bash
# Images to pictures, whole processes:
#
#   bash bench/image_to_picture.sh [BUILD_DIR]     (default: build)
#
# Environment: RUNS (timed runs per case, default 5), WORK (scratch folder,
# default BUILD_DIR/image-to-picture), GM (default /usr/bin/gm).
#
# 1. A 4000 x 3000 photographic image (bench_images photo24) as PNG, to a
#    picture of 8 bits: `pict convert in.png out.pict --depth 8` beside
#    GraphicsMagick's `gm convert in.png -colors 256 out.pict`, in turn;
#    median wall and CPU time, peak RSS, and the PSNR of each result against
#    the image (ours read back by pict, GraphicsMagick's by gm; compare from
#    ImageMagick measures).
# 2. 1 and 4 bits of the same image by pict (time, RSS, PSNR).
# 3. A 30000 x 30000 grey PNG (a 1.5 MB file) to a picture: time and peak RSS.
# 4. Four 16384 x 16384 RGB PNGs to pictures with -j 4: time and peak RSS of
#    the run.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-5}
work=${WORK:-$build/image-to-picture}
gm=${GM:-/usr/bin/gm}
pict="$build/bin/pict"
images="$build/bin/bench_images"
for program in "$pict" "$images" "$gm" /usr/bin/compare /usr/bin/time /usr/bin/python3; do
  [ -x "$program" ] || { echo "image_to_picture.sh: $program is missing" >&2; exit 1; }
done
mkdir -p "$work"
cd "$work"

# "wall cpu rss_kb" of one run; its output removed first.
run_once() {
  local out=$1
  shift
  rm -rf "$out"
  /usr/bin/time -f '%e %U %S %M' -o .time "$@" >/dev/null 2>.stderr || {
    echo "image_to_picture.sh: failed: $*" >&2
    cat .stderr >&2
    exit 1
  }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' .time
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Times a command RUNS times; prints "wall cpu rss_mb" medians.
timed() {
  local out=$1
  shift
  local -a wall=() cpu=() rss=()
  run_once "$out" "$@" >/dev/null
  for ((r = 0; r < runs; r++)); do
    read -r w c m < <(run_once "$out" "$@")
    wall+=("$w"); cpu+=("$c"); rss+=("$m")
  done
  echo "$(printf '%s\n' "${wall[@]}" | median) $(printf '%s\n' "${cpu[@]}" | median) \
$(( $(printf '%s\n' "${rss[@]}" | median) / 1024 ))"
}

psnr() { /usr/bin/compare -metric PSNR "$1" "$2" null: 2>&1 || true; }

echo "image to picture, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, $runs runs a case"
echo
"$images" photo24 4000 3000 7 photo.ppm
"$gm" convert photo.ppm photo.png
echo "| case | wall s | CPU s | peak MB | PSNR dB |"
echo "|---|---|---|---|---|"
read -r w c m < <(timed ours8.pict "$pict" convert photo.png ours8.pict --depth 8)
"$pict" convert ours8.pict ours8.ppm
echo "| pict, 8 bits | $w | $c | $m | $(psnr photo.ppm ours8.ppm) |"
read -r w c m < <(timed gm8.pict "$gm" convert photo.png -colors 256 gm8.pict)
"$gm" convert gm8.pict gm8.ppm
echo "| gm -colors 256 | $w | $c | $m | $(psnr photo.ppm gm8.ppm) |"
for depth in 4 1; do
  read -r w c m < <(timed "ours$depth.pict" "$pict" convert photo.png "ours$depth.pict" --depth "$depth")
  "$pict" convert "ours$depth.pict" "ours$depth.ppm"
  echo "| pict, $depth bits | $w | $c | $m | $(psnr photo.ppm "ours$depth.ppm") |"
done

# Huge images of one row repeated: the row's compressed code is repeated,
# so that the files are made in moments.
/usr/bin/python3 - <<'EOF'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
def repeated(path, width, height, channels, value):
    row = b'\0' + bytes([value]) * (width * channels)
    z = zlib.compressobj(9)
    first = z.compress(row) + z.flush(zlib.Z_FULL_FLUSH)
    again = z.compress(row) + z.flush(zlib.Z_FULL_FLUSH)
    adler = 1
    for _ in range(height):
        adler = zlib.adler32(row, adler)
    data = first + again * (height - 1) + b'\x03\x00' + struct.pack('>I', adler & 0xFFFFFFFF)
    header = struct.pack('>IIBBBBB', width, height, 8, 0 if channels == 1 else 2, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', data) + chunk(b'IEND', b''))
repeated('grey30000.png', 30000, 30000, 1, 0x80)
for i in range(4):
    repeated('huge%d.png' % i, 16384, 16384, 3, 40 * i)
EOF
read -r w c m < <(timed grey30000.pict "$pict" convert grey30000.png grey30000.pict)
echo "| 30000^2 grey PNG ($(stat -c %s grey30000.png) B) to a picture | $w | $c | $m | |"
rm -rf out
read -r w c m < <(timed out "$pict" convert -j 4 --out-dir out --format pict huge0.png huge1.png huge2.png huge3.png)
echo "| four 16384^2 PNGs, -j 4 | $w | $c | $m | |"
