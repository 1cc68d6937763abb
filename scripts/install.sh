#!/usr/bin/env bash
# Installs the builds' files under DESTDIR and PREFIX, as `make install` does,
# and notes the folders that the install makes (those that did not exist), so
# that `make uninstall` removes them again once they are empty.
#
#   scripts/install.sh PREFIX DESTDIR BUILD...
set -euo pipefail
prefix=$1
destdir=$2
shift 2
first_build=$1

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for build in "$@"; do
  DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
done
notes=$first_build/made-folders
mkdir -p "$notes"
note=$notes/$(printf '%s' "$destdir|$prefix" | sha1sum | cut -c1-16)
touch "$note"
(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n') | sort | while read -r folder; do
  [ -d "$destdir/$folder" ] || echo "$folder"
done >>"$note"
sort -u -o "$note" "$note"

for build in "$@"; do
  DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"
done
