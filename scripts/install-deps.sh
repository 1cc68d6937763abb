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

build_packages=(
  cmake ninja-build make pkg-config g++-multilib clang-format
  libgtest-dev:i386 libcairo2-dev:i386 libpng-dev:i386 libjpeg62-turbo-dev:i386 libtiff-dev:i386
  libimagequant-dev:i386 zlib1g-dev:i386 libdeflate-dev:i386 fontconfig fonts-liberation2
  man-db binutils macutils librsvg2-bin
)
bench_packages=(libbenchmark-dev:i386)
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
