#!/bin/bash
# Runs every end-to-end test program of a native build (default build/native) under
# valgrind's memcheck, all at once: no error and no leak of any kind (still-reachable memory
# aside) may be reported. Logs in <build>/valgrind/. Usage: tools/valgrind.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/native}"
LOGS="$BUILD/valgrind"
mkdir -p "$LOGS"

memcheck() {
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    --log-file="$LOGS/$1.log" "$BUILD/$1" >"$LOGS/$1.out" 2>&1
}

names=()
pids=()
for program in "$BUILD"/e2e_* "$BUILD"/fault_sweep; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  names+=("$(basename "$program")")
  memcheck "${names[-1]}" &
  pids+=($!)
done
[ ${#names[@]} -gt 0 ] || { echo "valgrind: no end-to-end test programs in $BUILD"; exit 1; }

status=0
for i in "${!names[@]}"; do
  name="${names[$i]}"
  if wait "${pids[$i]}"; then
    echo "valgrind: $name clean ($(grep -o 'ERROR SUMMARY: [0-9]* errors' "$LOGS/$name.log"))"
  else
    echo "valgrind: $name FAILED, see $LOGS/$name.log"
    tail -n 40 "$LOGS/$name.log" "$LOGS/$name.out"
    status=1
  fi
done
exit $status
