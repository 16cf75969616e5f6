#!/bin/bash
# Builds the libFuzzer targets (preset fuzz: clang -m32, ASan + UBSan) and runs each, one
# after the other, for a bounded time on a working copy of its seed corpus in
# tests/fuzz/corpus. A crash, a leak or a broken promise fails the script and leaves the
# input in build/harden-fuzz/. Prints each target's executions, rate, edges and features.
#   tools/fuzz.sh [SECONDS]           each target for SECONDS (default 60)
#   tools/fuzz.sh --merge [SECONDS]   the same, then merges what the runs found into
#                                     tests/fuzz/corpus, keeping only inputs that add coverage
# ZORBEL_FUZZ_TARGETS (default: all four) picks targets, e.g. "sort_oracle contracts".
set -euo pipefail
cd "$(dirname "$0")/.."
MERGE=0
if [ "${1:-}" = "--merge" ]; then MERGE=1; shift; fi
SECONDS_EACH="${1:-60}"
TARGETS="${ZORBEL_FUZZ_TARGETS:-extender2 query sort_oracle contracts}"
OUT=build/harden-fuzz
mkdir -p "$OUT"
# A small quarantine: the 32-bit address space holds ASan's shadow, the fuzzer and the
# calls' large blocks only if freed memory is recycled soon.
export ASAN_OPTIONS="quarantine_size_mb=16:malloc_context_size=8${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

echo "=== fuzz: configure and build (preset fuzz)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${ZORBEL_JOBS:-2}" >/dev/null

max_len() { [ "$1" = extender2 ] && echo 16384 || echo 4096; }

for target in $TARGETS; do
  echo "=== fuzz_$target: ${SECONDS_EACH}s"
  work="$OUT/corpus_$target"
  mkdir -p "$work"
  nice build/fuzz/fuzz_"$target" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$SECONDS_EACH" -max_len="$(max_len "$target")" -timeout=30 -rss_limit_mb=2560 \
    -artifact_prefix="$OUT/crash_${target}_" -print_final_stats=1 2>"$OUT/fuzz_$target.log" ||
    { tail -n 60 "$OUT/fuzz_$target.log"; exit 1; }
  grep -E "^#[0-9]+.*DONE" "$OUT/fuzz_$target.log" | sed -E 's/.*(cov: [0-9]+ ft: [0-9]+).*/edges and features: \1/' || true
  grep -E "stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)" "$OUT/fuzz_$target.log" || true
done

if [ "$MERGE" = 1 ]; then
  for target in $TARGETS; do
    echo "=== fuzz_$target: merging into tests/fuzz/corpus/$target"
    merged="$OUT/merged_$target"
    rm -rf "$merged" && mkdir -p "$merged"
    build/fuzz/fuzz_"$target" -merge=1 -max_len="$(max_len "$target")" "$merged" \
      "tests/fuzz/corpus/$target" "$OUT/corpus_$target" 2>>"$OUT/merge_$target.log"
    rm -f "tests/fuzz/corpus/$target"/*
    cp "$merged"/* "tests/fuzz/corpus/$target"/
    echo "$(ls "tests/fuzz/corpus/$target" | wc -l) inputs"
  done
fi
echo "=== fuzzing found nothing"
