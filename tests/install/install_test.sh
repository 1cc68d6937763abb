#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR with PREFIX=/usr, as `make
# install` does, and checks what a user, a program and a file manager meet.
# The x86-64 build (the desktop): exactly the expected files, the program
# found through its RUNPATH and working from there alone, the manual page,
# the thumbnailer's Exec line, the README's libpict example built with
# pkg-config, the Python module and the gdk-pixbuf loader from the installed
# tree, a host built from pictfilter.pc. The i386 build: the plug-in stack
# for 32-bit hosts and a 32-bit host built from its pictfilter.pc. Then
# `make uninstall`'s script removes every file and folder again.
#
#   install_test.sh SOURCE_DIR BUILD_DIR C_COMPILER "EXTRA_FLAGS" ARCH
set -euo pipefail
source_dir=$1
build_dir=$2
compiler=$3
extra_flags=${4:-}
arch=${5:-x86_64}
case "$arch" in
  x86_64) triplet=x86_64-linux-gnu ;;
  i386) triplet=i386-linux-gnu ;;
  *)
    echo "install_test.sh: unknown target $arch" >&2
    exit 2
    ;;
esac

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
destdir=$root/stage
work=$root/work
mkdir -p "$work"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

bash "$source_dir/scripts/install.sh" /usr "$destdir" "$build_dir" >/dev/null

# Exactly these files.
headers="usr/include/pict/abi/pict_filter.h
usr/include/pict/platform/kernel/kernel.h
usr/include/pict/platform/kernel/kernel_host.h
usr/include/pict/platform/windowing/windowing.h"
stack="usr/lib/$triplet/pict/libimaging_kernel.so
usr/lib/$triplet/pict/libpictfilter.so
usr/lib/$triplet/pict/libqxveclib.so
usr/lib/$triplet/pict/libwindowing.so
usr/lib/$triplet/pkgconfig/pictfilter.pc"
if [ "$arch" = x86_64 ]; then
  expected="usr/bin/pict
$headers
usr/include/pict/pict.h
usr/lib/python3/dist-packages/pillow_pict/__init__.py
usr/lib/$triplet/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-pict.so
usr/lib/$triplet/libpict.so
usr/lib/$triplet/libpict.so.1
$stack
usr/lib/$triplet/pkgconfig/pict.pc
usr/share/man/man1/pict.1
usr/share/mime/packages/pict.xml
usr/share/thumbnailers/pict.thumbnailer"
else
  expected="$headers
$stack"
fi
expected=$(echo "$expected" | sort)
installed=$(cd "$destdir" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"

# shellcheck disable=SC2016
origin='$ORIGIN'
runpath_of() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
for lib in libpictfilter libimaging_kernel libwindowing libqxveclib; do
  libpath=$(runpath_of "$destdir/usr/lib/$triplet/pict/$lib.so")
  [ "$libpath" = "$origin" ] || fail "$lib's RUNPATH is '$libpath'"
  class=$(readelf -h "$destdir/usr/lib/$triplet/pict/$lib.so" | sed -n 's/^ *Class: *//p')
  [ "$class" = "$([ "$arch" = x86_64 ] && echo ELF64 || echo ELF32)" ] || fail "$lib is $class"
done

# A host built from the installed headers and pictfilter.pc alone, for the
# target of that file.
sample=$source_dir/samples/sample.pict
export PKG_CONFIG_PATH=$destdir/usr/lib/$triplet/pkgconfig
filter=$(pkg-config --variable=filter pictfilter)
[ "$(realpath "$filter")" = "$destdir/usr/lib/$triplet/pict/libpictfilter.so" ] || fail "pictfilter.pc's filter is '$filter'"
# shellcheck disable=SC2046,SC2086
"$compiler" $extra_flags $(pkg-config --cflags pictfilter) "$source_dir/tests/install/host_example.c" \
  -o "$work/host" $(pkg-config --libs pictfilter) || fail "a host does not build from pictfilter.pc"
[ "$("$work/host" "$filter" "$sample")" = "64x48 8" ] || fail "the host built from pictfilter.pc"

if [ "$arch" = i386 ]; then
  bash "$source_dir/scripts/uninstall.sh" /usr "$destdir" "$build_dir" >/dev/null
  left=$(cd "$destdir" && find . -mindepth 1 -printf '%P\n')
  [ -z "$left" ] || fail "uninstall left: $left"
  [ "$failures" -eq 0 ] && echo "install of the 32-bit plug-in stack, host and uninstall: all checks passed"
  exit "$failures"
fi

# Found through RUNPATH, relative to the program and the libraries ($ORIGIN
# is the loader's, not the shell's).
runpath=$(runpath_of "$destdir/usr/bin/pict")
[ "$runpath" = "$origin/../lib/$triplet:$origin/../lib/$triplet/pict" ] || fail "pict's RUNPATH is '$runpath'"
libpath=$(runpath_of "$destdir/usr/lib/$triplet/libpict.so.1")
[ "$libpath" = "$origin/pict" ] || fail "libpict's RUNPATH is '$libpath'"
readelf -h "$destdir/usr/bin/pict" | grep -q 'Machine: *Advanced Micro Devices X86-64' || fail "pict is not x86-64"

# The installed program, moved away from where it was installed, converts
# the sample with nothing of the build folder loaded.
mv "$destdir" "$root/moved"
destdir=$root/moved
pict=$destdir/usr/bin/pict
env -u PICT_FILTER -u LD_LIBRARY_PATH LD_DEBUG=libs "$pict" convert "$sample" "$work/sample.png" 2>"$work/loader.txt" ||
  fail "the installed pict did not convert the sample"
"$build_dir/bin/pict" convert "$sample" "$work/from-build.png"
cmp -s "$work/sample.png" "$work/from-build.png" || fail "the installed pict's PNG differs from the build's"
grep -q "calling init: $destdir/usr/lib/$triplet/pict/libpictfilter.so" "$work/loader.txt" ||
  fail "the filter was not loaded from lib/$triplet/pict"
if grep "calling init: $build_dir/" "$work/loader.txt"; then fail "a library of the build folder was loaded"; fi
env -u PICT_FILTER "$pict" info "$sample" | grep -q "size:        64 x 48 pixels" || fail "pict info of the sample"

# The manual page renders without warnings and names every command.
man_warnings=$(MANWIDTH=80 man --warnings -l "$destdir/usr/share/man/man1/pict.1" 2>&1 >"$work/pict.txt")
[ -z "$man_warnings" ] || fail "man warns: $man_warnings"
for word in "pict info" "pict convert" "pict thumbnail" "EXIT STATUS" "EXAMPLES"; do
  grep -q -- "$word" "$work/pict.txt" || fail "the manual page lacks '$word'"
done
# Every option that a command's help lists (the option table) is in the page.
for command in info convert thumbnail; do
  for option in $("$pict" "$command" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
    grep -q -- "$option" "$work/pict.txt" || fail "the manual page lacks $command's option $option"
  done
done

# The thumbnailer's Exec line, run as a file manager runs it: TryExec and
# the program from PATH, %s the size, %i the input's path, %o the output.
entry=$destdir/usr/share/thumbnailers/pict.thumbnailer
grep -qx 'MimeType=image/x-pict;application/x-macbinary;' "$entry" || fail "the thumbnailer's MimeType"
try_exec=$(sed -n 's/^TryExec=//p' "$entry")
exec_line=$(sed -n 's/^Exec=//p' "$entry")
PATH="$destdir/usr/bin:$PATH" command -v "$try_exec" >/dev/null || fail "TryExec '$try_exec' is not on PATH"
cp "$sample" "$work/a picture.pict"
read -r -a words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
  case "$word" in
    %s) command+=(32) ;;
    %i) command+=("$work/a picture.pict") ;;
    %o) command+=("$work/thumbnail.png") ;;
    *) command+=("$word") ;;
  esac
done
(cd "$work" && env -u PICT_FILTER PATH="$destdir/usr/bin:$PATH" "${command[@]}") || fail "the Exec line failed"
head -c 8 "$work/thumbnail.png" | cmp -s - <(printf '\211PNG\r\n\032\n') || fail "the thumbnail is not a PNG"
# 64 x 48 fitted into 32 x 32.
[ "$(od -An -tx1 -j16 -N8 "$work/thumbnail.png" | tr -d ' \n')" = "0000002000000018" ] ||
  fail "the thumbnail is not 32 x 24"
mtime=$(stat -c %Y "$work/a picture.pict")
for key in "Thumb::URI.file://$work/a%20picture.pict" "Thumb::MTime.$mtime" "Thumb::Image::Width.64" \
  "Thumb::Image::Height.48" "Software.pict "; do
  tr '\0' '.' <"$work/thumbnail.png" | grep -qF "$key" || fail "the thumbnail lacks $key"
done

# The README's first C program, built as it says against the installed
# tree, writes the PPM that pict writes.
awk '/^```c$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$source_dir/README.md" >"$work/prog.c"
[ -s "$work/prog.c" ] || fail "the README has no C program"
export PKG_CONFIG_PATH=$destdir/usr/lib/$triplet/pkgconfig
# shellcheck disable=SC2046,SC2086
"$compiler" $extra_flags "$work/prog.c" $(pkg-config --cflags --libs pict) -o "$work/prog" ||
  fail "the README's program does not build with pkg-config"
LD_LIBRARY_PATH=$destdir/usr/lib/$triplet env -u PICT_FILTER "$work/prog" "$sample" >"$work/prog.ppm" ||
  fail "the README's program failed"
"$pict" convert "$sample" "$work/pict.ppm"
cmp -s "$work/prog.ppm" "$work/pict.ppm" || fail "the README's program writes other pixels than pict"

# The Python module and the gdk-pixbuf loader from the installed tree. Under
# the sanitizers, python3 and gdk-pixbuf-query-loaders (not ours) load the
# sanitizers' runtimes first (PICT_FOREIGN_PRELOAD), and their leaks are not ours.
foreign=()
if [ -n "${PICT_FOREIGN_PRELOAD:-}" ]; then foreign=(env LD_PRELOAD="$PICT_FOREIGN_PRELOAD" ASAN_OPTIONS=detect_leaks=0); fi
loader=$destdir/usr/lib/$triplet/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-pict.so
query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0 2>/dev/null || true)
if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  got=$("${foreign[@]}" env -u PICT_FILTER PYTHONPATH="$destdir/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import sys, pillow_pict
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.mode, im.size, im.convert("RGB").tobytes() == open(sys.argv[2], "rb").read()[-64 * 48 * 3:])
' "$sample" "$work/pict.ppm") || fail "pillow_pict does not open the sample"
  [ "$got" = "PICT P (64, 48) True" ] || fail "pillow_pict gave: $got"
fi
if [ -n "$query" ] && /usr/bin/python3 -c 'import gi; gi.require_version("GdkPixbuf", "2.0")' 2>/dev/null; then
  "${foreign[@]}" "$query" "$loader" >"$work/loaders.cache" || fail "gdk-pixbuf-query-loaders does not take the loader"
  got=$("${foreign[@]}" env -u PICT_FILTER GDK_PIXBUF_MODULE_FILE="$work/loaders.cache" /usr/bin/python3 -c '
import sys, gi
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf
p = GdkPixbuf.Pixbuf.new_from_file(sys.argv[1])
w, h, n, s = p.get_width(), p.get_height(), p.get_n_channels(), p.get_rowstride()
data = p.get_pixels()
rows = b"".join(data[y * s:y * s + w * n] for y in range(h))
print(w, h, n, rows == open(sys.argv[2], "rb").read()[-w * h * 3:])
' "$sample" "$work/pict.ppm") || fail "GdkPixbuf does not open the sample through the installed loader"
  [ "$got" = "64 48 3 True" ] || fail "GdkPixbuf gave: $got"
fi

# Uninstalling removes every file and every folder that the install made.
mv "$destdir" "$root/stage"
destdir=$root/stage
bash "$source_dir/scripts/uninstall.sh" /usr "$destdir" "$build_dir" >/dev/null
left=$(cd "$destdir" && find . -mindepth 1 -printf '%P\n')
[ -z "$left" ] || fail "uninstall left: $left"

[ "$failures" -eq 0 ] && echo "install, run, thumbnailer, libpict, Python module, loader, host and uninstall: all checks passed"
exit "$failures"
