#!/bin/bash
# Builds and tests each preset through its workflow (configure, build with every core, test):
# natively, the real DLL under wine, the native suite under ASan + UBSan; then the native
# end-to-end tests under valgrind (ctest -T memcheck) and the fuzzers for
# ZORBEL_FUZZ_SECONDS each (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
export WINEDEBUG=-all
cmake --workflow --preset native
cmake --workflow --preset win32
cmake --workflow --preset asan
echo "=== valgrind: end-to-end tests of the native build"
bash tools/valgrind.sh build/native
echo "=== fuzzing"
ZORBEL_JOBS="$(nproc)" bash tools/fuzz.sh "${ZORBEL_FUZZ_SECONDS:-60}"
echo "=== all tests passed"
