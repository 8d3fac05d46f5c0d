#!/usr/bin/env bash
# Installs the Debian 12 packages Ambrix needs to build, test and run. Safe to run again:
# it asks apt only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev
  # basic.sfx: its extractor is packed with xz and unpacked with liblzma
  xz-utils liblzma-dev
  clang libclang-rt-14-dev
  qt6-base-dev libgl-dev libzip-dev
  # the peers' tools: ZIP, CAB, ARJ and LZH archives are made and checked with them in
  # the tests, and the external archiver commands run them
  zip unzip 7zip python3 gcab cabextract arj lhasa
  # the window program's screenshots
  xvfb xdotool imagemagick
  # installing: the man page rendered and checked, the desktop entry validated, the
  # Debian package's library dependencies found by cpack (dpkg-shlibdeps, file)
  groff-base man-db desktop-file-utils dpkg-dev file
  # bench/compare.sh: its timer, which also reports peak memory
  time
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
