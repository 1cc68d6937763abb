#!/usr/bin/env bash
# Removes what `make install` installed under DESTDIR and PREFIX.
#
#   scripts/uninstall.sh PREFIX DESTDIR BUILD...
#
# The list of files comes from the builds' own install rules, installed into
# a scratch folder, so that it is what `make install` writes whether or not
# the last install was made from these builds. Folders that the install
# made go too once empty; in the live system (no
# DESTDIR), the MIME database and gdk-pixbuf's loader cache are made again
# without the files that went.
set -euo pipefail
prefix=$1
destdir=$2
shift 2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for build in "$@"; do
  DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
done

(cd "$stage" && find . \( -type f -o -type l \) -printf '%P\n') | sort | while read -r file; do
  target="$destdir/$file"
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f "$target"
    echo "removed $target"
  fi
done

# In the live system, the caches that programs read are made again without
# what went (before the folders go: the MIME database needs its packages
# folder). A MIME database that the install made holds nothing of anyone
# else's once its package folder is empty: it goes with its folder.
first_build=$1
note=$first_build/made-folders/$(printf '%s' "$destdir|$prefix" | sha1sum | cut -c1-16)
made() { [ -f "$note" ] && grep -qx "${1#/}" "$note"; }
if [ -z "$destdir" ]; then
  mime=$prefix/share/mime
  if [ -d "$mime/packages" ] && [ -z "$(ls -A "$mime/packages")" ] && made "$mime"; then
    rm -rf "$mime"
    echo "removed $mime/"
  elif command -v update-mime-database >/dev/null && [ -d "$mime/packages" ]; then
    update-mime-database "$mime"
  fi
  for build in "$@"; do
    loader_dir=$(sed -n 's/^PICT_PIXBUF_LOADER_DIR:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
    if [ -n "$loader_dir" ]; then
      bash "$(dirname "$0")/register-pixbuf-loader.sh" "$prefix/$loader_dir"
    fi
  done
  if command -v ldconfig >/dev/null; then ldconfig; fi
fi

# The folders that the install made (noted by scripts/install.sh), and the
# project's own folders, deepest first: each goes once it is empty. Python's
# byte-code caches in the module's folder are the module's.
{
  [ -f "$note" ] && cat "$note"
  (cd "$stage" && find . -mindepth 1 -type d \( -name pict -o -name pillow_pict -o -path '*/pict/*' \) -printf '%P\n')
} | sort -u -r | while read -r folder; do
  target="$destdir/$folder"
  [ -d "$target" ] || continue
  if [ "$(basename "$target")" = pillow_pict ]; then rm -rf "$target/__pycache__"; fi
  if [ -z "$(ls -A "$target")" ]; then
    rmdir "$target"
    echo "removed $target/"
  fi
done
rm -f "$note"
