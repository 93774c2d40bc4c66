#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages that
# are already present are left alone, so a second run is quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  mono-devel mono-mcs libmono-2.0-dev
  libnunit-cil-dev nunit-console
  zlib1g-dev libpng-dev libjpeg62-turbo-dev liblzma-dev lzma-dev nettle-dev libfreetype-dev fonts-liberation2 fonts-dejavu-core
  # HarfBuzz: only the text layout benchmark's point of comparison.
  libharfbuzz-dev
  # meshoptimizer: only the triangle stripper benchmark's point of comparison.
  libmeshoptimizer-dev
  # oneTBB: only the job scheduler benchmark's point of comparison.
  libtbb-dev
  libbox2d-dev libsparsehash-dev libprotobuf-c-dev protobuf-c-compiler
  nlohmann-json3-dev
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1 libglu1-mesa-dev
  xvfb xauth
  glslang-tools
  # http and https downloads; charsets beyond ASCII and Latin-1 for scripts.
  libcurl4-openssl-dev libmono-i18n4.0-all
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
