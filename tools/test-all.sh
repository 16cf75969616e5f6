#!/bin/bash
# Builds both presets and runs every test: natively, and the real DLL under wine; then the
# native suite under ASan + UBSan, the end-to-end tests under valgrind, and the fuzzers for
# ZORBEL_FUZZ_SECONDS each (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export WINEDEBUG=-all
JOBS="$(nproc)"
for preset in native win32 asan; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$JOBS"
  echo "=== $preset: tests"
  # One wine server and its desktop services for all the test programs, started here with
  # their output detached: services started by a test would hold ctest's pipes open.
  if [ "$preset" = win32 ]; then
    wineserver -p60 2>/dev/null || true   # already running: fine
    wine build/win32/zorbelinfo.exe >/dev/null 2>&1 </dev/null || true
  fi
  ctest --preset "$preset" -j"$JOBS"
done
echo "=== valgrind: end-to-end tests of the native build"
bash tools/valgrind.sh build/native
echo "=== fuzzing"
ZORBEL_JOBS="$JOBS" bash tools/fuzz.sh "${ZORBEL_FUZZ_SECONDS:-60}"
echo "=== all tests passed"
