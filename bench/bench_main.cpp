/* zorbelbench: runs every benchmark area and prints its table.
   Usage: zorbelbench [--quick] [--keep-heap] [--only sort|sort-fast|sort-peers|workers] [--scaling FILE]
                      [--family NAME] [--order NAME] [--size N]
   --keep-heap keeps the sort's buffer in the heap between calls (no fresh pages per call).
   --scaling FILE writes the sort scaling CSV (kind,n,earlier_seconds,library_seconds,
   earlier_extrapolated) and runs nothing else.
   --family, --order, --size keep only the sort rows of that family, order (as the table names
   them: --family "half num texts" --order reversed) and size, so that a profile is one row,
   and run nothing else; with --only sort-peers, --family and --size keep only the peers' rows of
   that workload ("rows, repeats") and size (65535 or 4096). */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Bench.h"
#include "BenchLibrary.h"
#include "portable/PortableMemory.h"

namespace bench {
const host::Extender& Library() { return LoadedLibraryOrExit("zorbelbench"); }
}  // namespace bench

int main(int argc, char** argv) {
    bench::Options Opt;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) Opt.Quick = true;
        else if (!std::strcmp(argv[i], "--keep-heap")) Opt.KeepHeap = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) Opt.Only = argv[++i];
        else if (!std::strcmp(argv[i], "--scaling") && i + 1 < argc) Opt.ScalingFile = argv[++i];
        else if (!std::strcmp(argv[i], "--family") && i + 1 < argc) Opt.Family = argv[++i];
        else if (!std::strcmp(argv[i], "--order") && i + 1 < argc) Opt.Order = argv[++i];
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) Opt.Size = static_cast<uint32_t>(std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: zorbelbench [--quick] [--keep-heap] [--only sort|sort-fast|sort-peers|workers] [--scaling FILE]\n"
                                 "                   [--family NAME] [--order NAME] [--size N]\n");
            return 2;
        }
    }
    /* The pages a call touches are the library's own, as under the Windows heap: no guard
       bytes after its blocks. */
    PortableSetGuardBytes(0);
    if (!Opt.ScalingFile.empty()) return bench::WriteSortScaling(Opt);
    if (Opt.Only != "sort-peers" && (!Opt.Family.empty() || !Opt.Order.empty() || Opt.Size)) {
        bench::RunSortBenchmarks(Opt);
        return 0;
    }
    if (Opt.Only.empty() || Opt.Only == "sort" || Opt.Only == "sort-fast") bench::RunSortBenchmarks(Opt);
    int Failed = 0;
    if (Opt.Only.empty() || Opt.Only == "sort" || Opt.Only == "sort-peers") Failed |= bench::RunPeerBenchmarks(Opt);
    if (Opt.Only.empty() || Opt.Only == "workers") bench::RunWorkerBenchmarks(Opt);
    return Failed;
}
