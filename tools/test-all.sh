#!/bin/bash
# Builds both presets and runs every test: natively, and the real DLL under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export WINEDEBUG=-all
JOBS="$(nproc)"
for preset in native win32; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$JOBS"
  echo "=== $preset: tests"
  # One wine server for all the test programs, instead of one start-up each.
  if [ "$preset" = win32 ]; then wineserver -p30; fi
  ctest --preset "$preset" -j"$JOBS"
done
echo "=== all tests passed"
