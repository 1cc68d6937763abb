#!/usr/bin/env bash
# Brings gdk-pixbuf's loader cache of the live system up to date after the
# PICT loader was installed into (or removed from) LOADER_DIR.
#
#   scripts/register-pixbuf-loader.sh LOADER_DIR
#
# gdk-pixbuf reads one cache, made from its own loader folder. When
# LOADER_DIR is that folder (PREFIX=/usr), the cache is made again as the
# distribution makes it; otherwise (PREFIX=/usr/local) it is made from that
# folder's loaders and those of LOADER_DIR. A later update of gdk-pixbuf
# makes the cache from its own folder alone: install again then, or install
# with PREFIX=/usr.
set -euo pipefail
loader_dir=$1
query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0 2>/dev/null || true)
system_dir=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0 2>/dev/null || true)
if [ -z "$query" ] || [ ! -x "$query" ] || [ -z "$system_dir" ]; then
  echo "gdk-pixbuf-query-loaders not found: the PICT loader in $loader_dir is not registered" >&2
  exit 0
fi
if [ "$(realpath -m "$loader_dir")" = "$(realpath -m "$system_dir")" ]; then
  "$query" --update-cache
  exit 0
fi
shopt -s nullglob
modules=("$system_dir"/*.so "$loader_dir"/*.so)
"$query" --update-cache "${modules[@]}"
