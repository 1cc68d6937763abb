#!/usr/bin/env bash
# Removes what `make install` installed under DESTDIR and PREFIX.
#
#   scripts/uninstall.sh BUILD PREFIX [DESTDIR]
#
# The list of files comes from the build's own install rules, installed into
# a scratch folder, so that it is what `make install` writes whether or not
# the last install was made from this build. Folders that only this project
# fills (lib/pict, include/pict) go too once empty.
set -euo pipefail
build=$1
prefix=$2
destdir=${3:-}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null

(cd "$stage" && find . \( -type f -o -type l \) -printf '%P\n') | sort | while read -r file; do
  target="$destdir/$file"
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f "$target"
    echo "removed $target"
  fi
done

for own in lib/pict include/pict; do
  folder="$destdir$prefix/$own"
  if [ -d "$folder" ]; then
    find "$folder" -depth -type d -empty -delete
  fi
done
