#!/bin/bash
# Builds the two libFuzzer targets (clang -m32, ASan + UBSan, the library's own sources
# compiled in) and runs each for a bounded time on a working copy of the seed corpus in
# tests/fuzz/corpus. A crash, a leak or a broken promise fails the script and leaves the
# input in build/harden-fuzz/. Usage: tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
OUT=build/harden-fuzz
CXX="${FUZZ_CXX:-clang++}"
mkdir -p "$OUT"
# A small quarantine: the 32-bit address space holds ASan's shadow, the fuzzer and the
# calls' large blocks only if freed memory is recycled soon.
export ASAN_OPTIONS="quarantine_size_mb=16:malloc_context_size=8${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

FLAGS=(-m32 -std=c++17 -g -O1 -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -ISource -ISource/shared -Ihost -Itests/fuzz)
LIBRARY=(Source/*.cpp Source/portable/PortableSystem.cpp Source/portable/PortableMemory.cpp
         host/Interpreter.cpp)

for target in extender2 query; do
  echo "=== fuzz_$target: build"
  "$CXX" "${FLAGS[@]}" "${LIBRARY[@]}" "tests/fuzz/fuzz_$target.cpp" -o "$OUT/fuzz_$target"
done

for target in extender2 query; do
  echo "=== fuzz_$target: ${SECONDS_EACH}s"
  work="$OUT/corpus_$target"
  mkdir -p "$work"
  "$OUT/fuzz_$target" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$SECONDS_EACH" -max_len=16384 -timeout=30 -rss_limit_mb=2560 \
    -artifact_prefix="$OUT/crash_${target}_" -print_final_stats=1 2>"$OUT/fuzz_$target.log" ||
    { tail -n 60 "$OUT/fuzz_$target.log"; exit 1; }
  grep -E "^#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb" "$OUT/fuzz_$target.log" || true
done
echo "=== fuzzing found nothing"
