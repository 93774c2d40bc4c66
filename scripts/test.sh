#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test (CI runs this):
#   1. the normal build (RelWithDebInfo, gcc) and every test;
#   2. the AddressSanitizer + UndefinedBehaviorSanitizer build (clang) and
#      every test again, then each libFuzzer program for FUZZ_SECONDS
#      seconds (0 skips them; by default 30, less when there are so many
#      programs that the stage would pass FUZZ_STAGE_SECONDS, 240 s, but
#      never under 10);
#   3. the ThreadSanitizer build (gcc) and the tests labelled "tsan".
# Any failure stops the script with a non-zero status. The last lines give
# the time of each stage and the build time. Trees: build, build-asan, build-tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-}
fuzz_stage_seconds=${FUZZ_STAGE_SECONDS:-240}
build_seconds=0
timings=()
mkdir -p build
# This run's compilations, for the cache line at the end.
export CCACHE_STATSLOG=$root/build/ccache-run.log
rm -f "$CCACHE_STATSLOG"

# timed <build|other> <label> <command...>
timed() {
  local kind=$1 label=$2 start=$SECONDS
  shift 2
  "$@"
  local took=$((SECONDS - start))
  timings+=("$label: ${took} s")
  if [ "$kind" = build ]; then build_seconds=$((build_seconds + took)); fi
}

report() {
  local status=$?
  echo "=== times on $jobs cores ==="
  local t
  for t in "${timings[@]}"; do echo "  $t"; done
  if command -v ccache > /dev/null && [ -s "$CCACHE_STATSLOG" ]; then
    ccache --show-log-stats 2> /dev/null | awk '/^ *Hits:/ {h=$2} /^ *Misses:/ {m=$2}
      END {if (h != "") printf "  compilations from the cache: %s of %d\n", h, h+m}'
  fi
  echo "build time: ${build_seconds} s (total $SECONDS s)"
  local tree
  for tree in "${jumbo_fallbacks[@]}"; do
    echo "WARNING: jumbo batches failed in $tree (built source by source; see cmake/jumbo-exclusions.txt)"
  done
  return $status
}
trap report EXIT

configure() {
  local log
  log=$(mktemp)
  if ! cmake -S . -G Ninja "$@" > "$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

build_normal() {
  configure -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
}

# The sanitizer trees are jumbo builds: from scratch they take a third of
# the time. When two sources of one target give the same file-local name the
# batch does not compile; those targets are then built source by source and
# the end of the run names them (list one of the files in
# cmake/jumbo-exclusions.txt). A second failure is a real one.
jumbo_fallbacks=()
# jumbo_build <tree> <build arguments...>
jumbo_build() {
  local tree=$1 log
  shift
  log=$(mktemp)
  # -k 0: every failing batch shows in one pass, the rest is built.
  if cmake --build "$tree" -j "$jobs" "$@" -- -k 0 2>&1 | tee "$log"; then
    rm -f "$log"
    return 0
  fi
  local targets
  targets=$(sed -n 's|^FAILED: .*/\([^/]*\)-jumbo-[0-9]*\.cpp\.o.*|\1|p' "$log" | sort -u | paste -sd';')
  rm -f "$log"
  if [ -z "$targets" ]; then return 1; fi
  echo "=== $tree: the jumbo batches of $targets failed; building those targets source by source ==="
  jumbo_fallbacks+=("$tree: $targets")
  configure -B "$tree" "-DKAVRA_JUMBO_OFF_TARGETS=$targets"
  cmake --build "$tree" -j "$jobs" "$@"
}

# Every program of the tree, the fuzz programs among them. The leak
# checker's suppressions are built into each (cmake/lsan-suppressions.txt).
build_asan() {
  configure -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKAVRA_SANITIZE=ON -DKAVRA_FUZZ=ON -DKAVRA_JUMBO=ON -DKAVRA_JUMBO_OFF_TARGETS=
  jumbo_build build-asan
}

# Only the tests labelled "tsan" and the lower areas they link; their data
# comes from the normal build's data builder.
build_tsan() {
  configure -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKAVRA_TSAN=ON -DKAVRA_JUMBO=ON -DKAVRA_JUMBO_OFF_TARGETS= \
    -DKAVRA_BUILD_DATA_TOOL="$root/build/tools/kavra-build-data/kavra-build-data"
  jumbo_build build-tsan --target kavra_tsan_tests
}

# fuzz_one <name> <program> <seed folders...>: new inputs go to a scratch
# corpus beside the log; a failing input is left there too.
fuzz_one() {
  local name=$1 program=$2
  shift 2
  local dir=build-asan/fuzz/$name
  rm -rf "$dir" && mkdir -p "$dir/corpus"
  local seeds=() s
  for s in "$@"; do if [ -d "$s" ]; then seeds+=("$s"); fi; done
  if "$program" -max_total_time="$fuzz_seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" > "$dir/log" 2>&1; then
    echo "fuzz $name: $(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log") inputs, no failure"
  else
    echo "fuzz $name: FAILED (log and input in $root/$dir)"
    tail -40 "$dir/log"
    return 1
  fi
}

# Every program in the tree's list, $jobs at a time.
fuzz_all() {
  local manifest=build-asan/fuzz-targets.txt failed=0 running=0 line
  if [ ! -s "$manifest" ]; then
    echo "no fuzz programs were built"
    return 1
  fi
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    local fields=()
    IFS='|' read -r -a fields <<< "$line"
    fuzz_one "${fields[@]}" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
  done < "$manifest"
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  return $failed
}

echo "=== build (RelWithDebInfo) ==="
timed build "normal build" build_normal
echo "=== tests ==="
timed test "normal tests" ctest --test-dir build --output-on-failure -j "$jobs" --no-tests=error

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
echo "=== build (ASan + UBSan, clang) ==="
timed build "ASan build" build_asan
echo "=== tests (ASan + UBSan) ==="
timed test "ASan tests" ctest --test-dir build-asan --output-on-failure -j "$jobs" --no-tests=error
if [ -z "$fuzz_seconds" ]; then
  # $jobs programs run at once.
  programs=$(grep -c . build-asan/fuzz-targets.txt 2> /dev/null || true)
  fuzz_seconds=30
  if [ "$programs" -gt 0 ]; then
    fuzz_seconds=$((fuzz_stage_seconds * jobs / programs))
    if [ "$fuzz_seconds" -gt 30 ]; then fuzz_seconds=30; fi
    if [ "$fuzz_seconds" -lt 10 ]; then fuzz_seconds=10; fi
  fi
fi
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzzing (${fuzz_seconds} s per program) ==="
  timed fuzz "fuzzing" fuzz_all
fi

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
echo "=== build (ThreadSanitizer) ==="
timed build "TSan build" build_tsan
echo "=== tests (ThreadSanitizer) ==="
timed test "TSan tests" ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan --no-tests=error
