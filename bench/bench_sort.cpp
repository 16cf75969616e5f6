/* Sorting benchmarks: not written yet. */
#include "Bench.h"

namespace bench {
void RunSortBenchmarks(const Options& Opt) { (void)Opt; }
}  // namespace bench
