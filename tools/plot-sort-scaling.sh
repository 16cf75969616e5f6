#!/bin/bash
# Draws the sort's scaling: builds zorbelbench natively, runs `zorbelbench --scaling`, and
# plots time against n on log-log axes with gnuplot into PNG (default
# BUILD/sort-scaling.png; give docs/sort-scaling.png to replace the picture that
# docs/figures.md shows, a tracked file, and commit it with the figures it goes with): the library
# on random strings and longs (the fast path) and on the mixes that take the scan, the
# selection sort's scan over the fetched keys that the library ran before (measured up to
# 4,000 keys, extrapolated as n^2 beyond), and an n log n reference line. The plot names the
# build and the processor that drew it.
# Usage: tools/plot-sort-scaling.sh [PNG]. ZORBEL_BUILD_DIR chooses the native build folder
# (default build/native, the preset's).
set -euo pipefail
GIVEN="${1:+$(realpath -m "$1")}"
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD="${ZORBEL_BUILD_DIR:-build/native}"
OUT="${GIVEN:-$BUILD/sort-scaling.png}"
cmake --preset native -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j2 --target zorbelbench Zorbel34i

CSV="$(mktemp --suffix=.csv)"
trap 'rm -f "$CSV"' EXIT
echo "measuring (this takes a while) ..."
"$BUILD/zorbelbench" --scaling "$CSV"
column -s, -t "$CSV"

CPU="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
TYPE="$(grep -m1 '^CMAKE_BUILD_TYPE' "$BUILD/CMakeCache.txt" | cut -d= -f2)"
DRAWN="native build (g++ -m32, ${TYPE:-default}), ${CPU:-unknown processor}, $(date -u +%Y-%m-%d)"

# One series per kind. The earlier method's times for the largest n are extrapolated as n^2
# from the last measured one (earlier_extrapolated 1): the dashed line with open marks.
gnuplot <<GNUPLOT
set terminal pngcairo size 1000,650 font "DejaVu Sans,11"
set output "$OUT"
set datafile separator ","
set key top left box opaque font ",9"
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xlabel "n, elements sorted"
set ylabel "seconds per sort"
set title "ArraySort on n elements: the library against its earlier selection-sort scan\n{/*0.8 drawn by the $DRAWN}"
sel(kind, col, extra) = (strcol(1) eq kind && (extra < 0 || \$5 == extra)) ? column(col) : NaN
plot \
  "$CSV" skip 1 using 2:(sel("strings", 3, -1)) with linespoints lw 1 dt 2 pt 6 lc rgb "#c0392b" title "strings, earlier scan (extrapolated as n^2)", \
  "$CSV" skip 1 using 2:(sel("strings", 3, 0)) with linespoints lw 2 pt 7 lc rgb "#c0392b" title "strings, earlier scan", \
  "$CSV" skip 1 using 2:(sel("mix", 3, -1)) with linespoints lw 1 dt 2 pt 8 lc rgb "#e67e22" title "mix, earlier scan (extrapolated as n^2)", \
  "$CSV" skip 1 using 2:(sel("mix", 3, 0)) with linespoints lw 2 pt 9 lc rgb "#e67e22" title "mix, earlier scan", \
  "$CSV" skip 1 using 2:(sel("strings", 4, -1)) with linespoints lw 2 pt 5 lc rgb "#2471a3" title "strings, library (fast path)", \
  "$CSV" skip 1 using 2:(sel("longs", 4, -1)) with linespoints lw 2 pt 13 lc rgb "#27ae60" title "longs, library (fast path)", \
  "$CSV" skip 1 using 2:(sel("words+tab+space", 4, -1)) with linespoints lw 2 pt 4 lc rgb "#16a085" title "words + a tab text + a trailing-space text, library (fast path)", \
  "$CSV" skip 1 using 2:(sel("float among strings", 4, -1)) with linespoints lw 2 pt 11 lc rgb "#8e44ad" title "one float among strings, library (scan, then fast path)", \
  "$CSV" skip 1 using 2:(sel("numeric text among longs", 4, -1)) with linespoints lw 2 pt 12 lc rgb "#d35400" title "one numeric text among longs, library (fast path)", \
  "$CSV" skip 1 using 2:(sel("floats behind a NaN", 4, -1)) with linespoints lw 2 pt 3 lc rgb "#2c3e50" title "floats behind a NaN, library (scan, then fast path)", \
  "$CSV" skip 1 using 2:(sel("mix", 4, -1)) with linespoints lw 2 pt 10 lc rgb "#7f8c8d" title "mix, library (scan)", \
  "$CSV" skip 1 using 2:(sel("n log n", 4, -1)) with lines lw 1 dt 3 lc rgb "#000000" title "n log n (through the strings at 65,535)"
GNUPLOT
echo "drawn: $OUT"
if git ls-files --error-unmatch "$OUT" >/dev/null 2>&1; then
  echo "$OUT is a tracked file and now holds this run's picture: git diff shows it replaced"
fi
