#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the normal
# build, then the ASan/UBSan build over the tests labelled "sanitize".
# Any failure stops the script with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

echo "=== build (RelWithDebInfo) ==="
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
echo "=== tests ==="
ctest --test-dir build --output-on-failure -j "$jobs" --no-tests=error

echo "=== build (ASan + UBSan) ==="
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKAVRA_SANITIZE=ON
cmake --build build-asan -j "$jobs" --target kavra_sanitize_tests
echo "=== tests (ASan + UBSan) ==="
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-asan --output-on-failure -j "$jobs" -L sanitize --no-tests=error
