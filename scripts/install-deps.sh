#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev fonts-wqy-microhei
  libopenscenegraph-dev openscenegraph
  rapidjson-dev libboost-dev libtinyobjloader-dev
  libproj-dev proj-data
  libpugixml-dev zlib1g-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
  locales nodejs
  xplanet-images
)
if [ "${1:-}" = "--tests" ]; then
  # clang with its libFuzzer and sanitizer runtimes builds the fuzzing harnesses; lld links
  # the test programs of every build (cmake/Velmor.cmake).
  packages+=(npm clang libclang-rt-14-dev lld)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm is satisfied by a node installation that already ships it.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
