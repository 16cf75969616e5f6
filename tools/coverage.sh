#!/bin/bash
# Line and branch coverage of Source/ by the native test suite: builds build/harden-coverage
# with coverage counters, runs every test, and reports with gcovr (text summary, and an
# HTML page in build/harden-coverage/coverage.html). Usage: tools/coverage.sh
# ZORBEL_JOBS sets the parallel jobs of the build and the tests (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build/harden-coverage
JOBS="${ZORBEL_JOBS:-$(nproc)}"
cmake --preset native -B "$BUILD" -DZORBEL_COVERAGE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$BUILD" -j"$JOBS" >/dev/null
find "$BUILD" -name '*.gcda' -delete
ctest --test-dir "$BUILD" -j"$JOBS" --output-on-failure >/dev/null
gcovr --root . --filter 'Source/' --object-directory "$BUILD" \
  --exclude-unreachable-branches --exclude-throw-branches \
  --html-details "$BUILD/coverage.html" --txt - --print-summary
