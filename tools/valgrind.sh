#!/bin/bash
# Runs every end-to-end test case of a native build (default build/native, configured and
# built) under valgrind's memcheck through ctest: no error and no leak of any kind
# (still-reachable memory aside) may be reported; the options are the project's
# MEMORYCHECK_COMMAND_OPTIONS. Logs in <build>/Testing/Temporary/MemoryChecker.*.log.
# Usage: tools/valgrind.sh [build folder]. ZORBEL_JOBS sets the parallel tests (default: every
# core).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/native}"
ctest --test-dir "$BUILD" -T memcheck -L '^e2e$' -j"${ZORBEL_JOBS:-$(nproc)}" --output-on-failure
