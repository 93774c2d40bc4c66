#!/usr/bin/env bash
# The speed goals as ratios against their peers, each pair measured in the
# same run (absolute times on shared machines are noisy). Run by bench.sh
# after the full benchmark programs; usable alone on a built tree:
#   bash scripts/bench-ratios.sh [build folder]
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

# Each pair runs REPETITIONS times (default 5) and every figure is the
# median of its runs: one run on a loaded machine can be far off. A pair of
# two separate benchmarks has their repetitions interleaved, so that a change
# of load between them does not fall on one side only (not the jobs pair:
# the CSV output stops when benchmarks with other counters interleave).
interleave=--benchmark_enable_random_interleaving=true
repetitions="${REPETITIONS:-5}"

# csv <program> <filter> [extra flags]: the program's median rows as CSV.
csv() {
  local program="$build/bench/$1"
  shift
  if [ ! -x "$program" ]; then
    return 1
  fi
  "$program" --benchmark_format=csv --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_filter="$@" 2>/dev/null | grep -E '^(name|")'
}

# field <csv> <row name> <column>: one median value by row and column name.
field() {
  awk -F, -v row="\"$2_median\"" -v col="$3" '
    NR == 1 { for (i = 1; i <= NF; ++i) { h = $i; gsub(/"/, "", h); index_of[h] = i } next }
    $1 == row && (col in index_of) { print $(index_of[col]); exit }' <<<"$1"
}

# report <path> <ratio> <goal text> <comparison: le|ge> <goal value>
report() {
  local path="$1" ratio="$2" goal="$3" how="$4" limit="$5" verdict
  if [ -z "$ratio" ]; then
    printf '%-44s %10s   goal %-8s %s\n' "$path" "-" "$goal" "not measured"
    return
  fi
  verdict=$(awk -v r="$ratio" -v l="$limit" -v h="$how" 'BEGIN {
    ok = (h == "le") ? (r <= l) : (r >= l); print ok ? "met" : "not met" }')
  printf '%-44s %9.2fx   goal %-8s %s\n' "$path" "$ratio" "$goal" "$verdict"
}

div() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print ""; else print a / b }'; }

echo "=== speed goals (ratio to the peer, median of $repetitions runs each) ==="

rows=$(csv Mono/bench_mono_invocation 'BM_InvocationOverRaw$')
report "script message call / mono_runtime_invoke" "$(field "$rows" BM_InvocationOverRaw ratio)" "<= 0.5" le 0.5
rows=$(csv Mono/bench_mono_invocation 'BM_CoroutineStepOverRaw$')
report "coroutine step / mono_runtime_invoke" "$(field "$rows" BM_CoroutineStepOverRaw ratio)" "<= 0.5" le 0.5
rows=$(csv Mono/bench_script_update 'BM_UpdatePassOverRaw$')
report "Update pass per component / raw invoke" "$(field "$rows" BM_UpdatePassOverRaw ratio)" "<= 0.5" le 0.5

rows=$(csv persistence/bench_read 'BM_ReadObjectsVsPread')
report "serialized read / pread (16 MB)" "$(field "$rows" 'BM_ReadObjectsVsPread/iterations:3' ratio)" "<= 4" le 4

rows=$(csv foundation/bench_allocator '^BM_Malloc/16$|^BM_MallocWithLabel/16$' --benchmark_min_time=0.2 "$interleave")
report "labelled allocation 16 B / malloc" \
  "$(div "$(field "$rows" BM_MallocWithLabel/16 real_time)" "$(field "$rows" BM_Malloc/16 real_time)")" "<= 1.5" le 1.5

rows=$(csv camera/bench_draw_gui_texture 'BM_DrawGUITextureQuads|BM_RawGLESQuads' "$interleave")
report "DrawGUITexture quads / raw GL ES loop" \
  "$(div "$(field "$rows" BM_DrawGUITextureQuads items_per_second)" "$(field "$rows" BM_RawGLESQuads items_per_second)")" \
  ">= 0.8" ge 0.8

rows=$(csv game/bench_graphics2d_frame 'BM_Graphics2DFrameOverRaw')
report "Graphics2D frame / raw GL ES loop" "$(field "$rows" 'BM_Graphics2DFrameOverRaw/iterations:64/real_time' ratio)" \
  ">= 0.8" ge 0.8

rows=$(csv foundation/bench_jobs 'BM_(JobScheduler|Tbb)(Empty|Small)Jobs/4096')
report "empty jobs (4096 per group) / oneTBB" \
  "$(div "$(field "$rows" BM_JobSchedulerEmptyJobs/4096/real_time items_per_second)" \
         "$(field "$rows" BM_TbbEmptyJobs/4096/real_time items_per_second)")" ">= 0.5" ge 0.5
report "small jobs (4096 per group) / oneTBB" \
  "$(div "$(field "$rows" BM_JobSchedulerSmallJobs/4096/real_time items_per_second)" \
         "$(field "$rows" BM_TbbSmallJobs/4096/real_time items_per_second)")" ">= 0.5" ge 0.5
