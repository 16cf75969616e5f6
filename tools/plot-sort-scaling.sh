#!/bin/bash
# Draws the sort's scaling: builds zorbelbench natively, runs `zorbelbench --scaling`, and
# plots time against n on log-log axes with gnuplot, for the literal selection sort and for
# the library, on strings and on longs, into docs/sort-scaling.png.
# ZORBEL_BUILD_DIR chooses the native build folder (default build/native, the preset's).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
BUILD="${ZORBEL_BUILD_DIR:-build/native}"
OUT="${1:-docs/sort-scaling.png}"
cmake --preset native -B "$BUILD" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zorbelbench Zorbel34i

CSV="$(mktemp --suffix=.csv)"
trap 'rm -f "$CSV"' EXIT
echo "measuring (this takes a while) ..."
"$BUILD/zorbelbench" --scaling "$CSV"
column -s, -t "$CSV"

# One series per kind and sort. The literal sort's times for the largest n are extrapolated as
# n^2 from the last measured one (literal_extrapolated 1): the dashed line with open marks,
# drawn first so that the measured part of the series lies on top of it.
gnuplot <<GNUPLOT
set terminal pngcairo size 900,600 font "DejaVu Sans,11"
set output "$OUT"
set datafile separator ","
set key top left box opaque
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set xlabel "n, elements sorted"
set ylabel "seconds per sort"
set title "ArraySort on n elements: the literal selection sort against the library"
sel(kind, col, extra) = (strcol(1) eq kind && (extra < 0 || \$5 == extra)) ? column(col) : NaN
plot \
  "$CSV" skip 1 using 2:(sel("strings", 3, -1)) with linespoints lw 1 dt 2 pt 6 lc rgb "#c0392b" title "strings, literal (extrapolated as n^2)", \
  "$CSV" skip 1 using 2:(sel("strings", 3, 0)) with linespoints lw 2 pt 7 lc rgb "#c0392b" title "strings, literal selection sort", \
  "$CSV" skip 1 using 2:(sel("strings", 4, -1)) with linespoints lw 2 pt 5 lc rgb "#2471a3" title "strings, library", \
  "$CSV" skip 1 using 2:(sel("longs", 3, -1)) with linespoints lw 1 dt 2 pt 8 lc rgb "#e67e22" title "longs, literal (extrapolated as n^2)", \
  "$CSV" skip 1 using 2:(sel("longs", 3, 0)) with linespoints lw 2 pt 9 lc rgb "#e67e22" title "longs, literal selection sort", \
  "$CSV" skip 1 using 2:(sel("longs", 4, -1)) with linespoints lw 2 pt 13 lc rgb "#27ae60" title "longs, library"
GNUPLOT
echo "drawn: $OUT"
