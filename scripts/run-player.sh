#!/usr/bin/env bash
# Sets up the machine, builds the player with its default data folder and
# runs it. Extra arguments go to the player (for example --frames 100).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kavra-player
exec build/Classes/kavra-player "$@"
