#!/usr/bin/env bash
# Builds and runs every benchmark program (Google Benchmark). Extra arguments
# go to each program, for example --benchmark_filter=Alloc.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target benchmarks
for b in $(find build/bench -maxdepth 2 -type f -executable -name 'bench_*' | sort); do
  echo "=== $b ==="
  "$b" "$@"
done
bash scripts/bench-ratios.sh build
