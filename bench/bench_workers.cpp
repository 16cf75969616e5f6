/* Benchmarks of the array workers: not written yet. */
#include "Bench.h"

namespace bench {
void RunWorkerBenchmarks(const Options& Opt) { (void)Opt; }
}  // namespace bench
