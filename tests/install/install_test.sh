#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR with PREFIX=/usr, as `make
# install` does, and checks what a user and a file manager meet: exactly the
# expected files, the program found through its RUNPATH and working from
# there alone, the manual page, the thumbnailer's Exec line, a host program
# built from the headers and pictfilter.pc; then `make uninstall`'s script
# removes every file again.
#
#   install_test.sh SOURCE_DIR BUILD_DIR C_COMPILER "EXTRA_FLAGS"
set -euo pipefail
source_dir=$1
build_dir=$2
compiler=$3
extra_flags=${4:-}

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

DESTDIR="$destdir" cmake --install "$build_dir" --prefix /usr >/dev/null

# Exactly these files.
expected="usr/bin/pict
usr/include/pict/abi/pict_filter.h
usr/include/pict/platform/kernel/kernel.h
usr/include/pict/platform/kernel/kernel_host.h
usr/include/pict/platform/windowing/windowing.h
usr/lib/pict/libimaging_kernel.so
usr/lib/pict/libpictfilter.so
usr/lib/pict/libqxveclib.so
usr/lib/pict/libwindowing.so
usr/lib/pkgconfig/pictfilter.pc
usr/share/man/man1/pict.1
usr/share/thumbnailers/pict.thumbnailer"
installed=$(cd "$destdir" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
[ "$installed" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"

# Found through RUNPATH, relative to the program and the libraries ($ORIGIN
# is the loader's, not the shell's).
# shellcheck disable=SC2016
origin='$ORIGIN'
runpath=$(readelf -d "$destdir/usr/bin/pict" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "$origin/../lib/pict" ] || fail "pict's RUNPATH is '$runpath'"
for lib in libpictfilter libimaging_kernel libwindowing libqxveclib; do
  libpath=$(readelf -d "$destdir/usr/lib/pict/$lib.so" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ "$libpath" = "$origin" ] || fail "$lib's RUNPATH is '$libpath'"
done

# The installed program, moved away from where it was installed, converts
# the sample with nothing of the build folder loaded.
mv "$destdir" "$root/moved"
destdir=$root/moved
pict=$destdir/usr/bin/pict
sample=$source_dir/samples/sample.pict
env -u PICT_FILTER -u LD_LIBRARY_PATH LD_DEBUG=libs "$pict" convert "$sample" "$work/sample.png" 2>"$work/loader.txt" ||
  fail "the installed pict did not convert the sample"
"$build_dir/bin/pict" convert "$sample" "$work/from-build.png"
cmp -s "$work/sample.png" "$work/from-build.png" || fail "the installed pict's PNG differs from the build's"
grep -q "calling init: $destdir/usr/lib/pict/libpictfilter.so" "$work/loader.txt" ||
  fail "the filter was not loaded from lib/pict"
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

# A host built from the installed headers and pictfilter.pc alone.
export PKG_CONFIG_PATH=$destdir/usr/lib/pkgconfig
filter=$(pkg-config --variable=filter pictfilter)
[ "$(realpath "$filter")" = "$destdir/usr/lib/pict/libpictfilter.so" ] || fail "pictfilter.pc's filter is '$filter'"
# shellcheck disable=SC2046,SC2086
"$compiler" $extra_flags $(pkg-config --cflags pictfilter) "$source_dir/tests/install/host_example.c" \
  -o "$work/host" $(pkg-config --libs pictfilter) || fail "a host does not build from pictfilter.pc"
[ "$("$work/host" "$filter" "$sample")" = "64x48 8" ] || fail "the host built from pictfilter.pc"

# Uninstalling removes every file and the project's own folders.
bash "$source_dir/scripts/uninstall.sh" "$build_dir" /usr "$destdir" >/dev/null
left=$(cd "$destdir" && find . \( -type f -o -type l \) -printf '%P\n')
[ -z "$left" ] || fail "uninstall left: $left"
if [ -e "$destdir/usr/lib/pict" ] || [ -e "$destdir/usr/include/pict" ]; then
  fail "uninstall left lib/pict or include/pict"
fi

[ "$failures" -eq 0 ] && echo "install, run, thumbnailer, host and uninstall: all checks passed"
exit "$failures"
