#!/usr/bin/env bash
# Installs what the build, the tests and the tools need on a Debian 12 machine.
# Idempotent: adds the i386 architecture once, runs apt-get update only when a
# package is missing, and installs nothing that is already there.
set -euo pipefail

packages=(
  cmake ninja-build make pkg-config g++-multilib clang-14 libclang-rt-14-dev
  libgtest-dev:i386 libbenchmark-dev:i386 libcairo2-dev:i386 libpng-dev:i386
  libimagequant-dev:i386 fontconfig fonts-liberation2
)

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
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
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
