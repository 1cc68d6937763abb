#!/usr/bin/env bash
# Installs what a target needs on a Debian 12 machine.
#
#   scripts/install-deps.sh            the build and the tests (make run, make test)
#   scripts/install-deps.sh bench      ... and Google Benchmark (make bench)
#   scripts/install-deps.sh fuzz       ... and clang with libFuzzer (make fuzz)
#
# Idempotent: adds the i386 architecture once, runs apt-get update only when a
# package is missing, installs nothing that is already there, and waits for
# another package manager's lock instead of failing at once.
set -euo pipefail

# Two targets: the native x86-64 build and the i386 build of the plug-in's
# 32-bit contract, each with its own development packages (Multi-Arch: same,
# so that each :amd64 and :i386 pair installs side by side at one version).
native_dev=(libgtest-dev libcairo2-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libimagequant-dev zlib1g-dev libavcodec-dev
  libdeflate-dev)
i386_dev=()
for p in "${native_dev[@]}"; do i386_dev+=("$p:i386"); done
build_packages=(
  cmake ninja-build make pkg-config g++ g++-multilib clang-format
  "${native_dev[@]}" "${i386_dev[@]}" fontconfig fonts-liberation2
  man-db binutils macutils librsvg2-bin
  # The desktop parts and their real consumers in the tests: the gdk-pixbuf
  # loader (GdkPixbuf through python3-gi, gdk-pixbuf-thumbnailer), Pillow,
  # shared-mime-info with gio, GNOME's sandboxed thumbnail factory.
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin gir1.2-gdkpixbuf-2.0 python3 python3-gi python3-pil
  shared-mime-info libglib2.0-bin gir1.2-gnomedesktop-3.0 bubblewrap
)
bench_packages=(libbenchmark-dev libbenchmark-dev:i386)
fuzz_packages=(clang-14 libclang-rt-14-dev)

packages=("${build_packages[@]}")
for target in "$@"; do
  case "$target" in
    build) ;;
    bench) packages+=("${bench_packages[@]}") ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    *)
      echo "install-deps.sh: unknown target '$target' (build, bench or fuzz)" >&2
      exit 2
      ;;
  esac
done

# Root installs directly; anyone else needs sudo.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: not root and sudo is not installed: run as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
lock_wait=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock_wait[@]}" update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends \
  "${missing[@]}"
