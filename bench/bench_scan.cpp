/* scanbench: the sort's blocked scan (SortScan.h) on ranked keys of every family, against
   the literal selection sort at 10,000 keys and against std::sort of the same keys (as
   32-bit numbers: kind, then rank) at 65,535. Medians of several runs, in one process, of
   the thread's processor time (the machine is shared: waiting for a processor would be
   counted in elapsed time).
   Usage: scanbench [--quick] [--plain]   (--plain: block skipping without SSE2) */
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "ScanFamilies.h"
#include "LiteralScan.h"
#include "SortScan.h"

namespace {

using namespace scanfam;

double ThreadSeconds() {
    timespec Now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
}

/* Processor seconds taken by Work, the median of Repeats runs; Setup runs before each,
   untimed. */
double MedianSeconds(int Repeats, const std::function<void()>& Setup,
                     const std::function<void()>& Work) {
    std::vector<double> Times;
    for (int R = 0; R < Repeats; ++R) {
        Setup();
        const double Start = ThreadSeconds();
        Work();
        Times.push_back(ThreadSeconds() - Start);
    }
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

struct Case {
    const char* Name;
    int MixIndex; /* into Mixes; below 0, one odd key (OddKinds) among keys of one kind */
    Cores Layout;
    Order How;
    int DistinctDivisor; /* values: Count / this */
};

/* The crowd and the odd key of the cases with MixIndex -1 - i. */
struct OddKinds {
    uint8_t Crowd, Odd;
    bool Numeric;
};
const OddKinds Odds[] = {{SCAN_TEXT, SCAN_FLOAT, false}, {SCAN_LONG, SCAN_TEXT, true}};

const Case Cases[] = {
    {"longs, random", 0, Cores::Distinct, Order::Random, 1},
    {"longs, reversed", 0, Cores::Distinct, Order::Reversed, 1},
    {"longs, organ pipe", 0, Cores::Distinct, Order::OrganPipe, 1},
    {"longs, descending runs", 0, Cores::Distinct, Order::DescendingRuns, 1},
    {"longs, interleaved reversed", 0, Cores::Distinct, Order::InterleavedReversed, 1},
    {"floats with NaN, random", 3, Cores::Distinct, Order::Random, 1},
    {"floats with NaN, reversed", 3, Cores::Distinct, Order::Reversed, 1},
    {"texts, trailing cores, random", 2, Cores::Trailing, Order::Random, 1},
    {"texts, interleaved cores, random", 2, Cores::Interleaved, Order::Random, 1},
    {"texts, interleaved cores, reversed", 2, Cores::Interleaved, Order::Reversed, 1},
    {"texts, runs of a core, organ pipe", 2, Cores::Runs, Order::OrganPipe, 1},
    {"longs and numeric texts, random", 4, Cores::Distinct, Order::Random, 1},
    {"longs and numeric texts, reversed", 4, Cores::Distinct, Order::Reversed, 1},
    {"floats and texts, random", 6, Cores::Distinct, Order::Random, 1},
    {"every kind, random", 8, Cores::Trailing, Order::Random, 1},
    {"every kind, descending runs", 8, Cores::Trailing, Order::DescendingRuns, 1},
    {"every kind, few values, random", 8, Cores::Trailing, Order::Random, 1000},
    {"none and longs, interleaved reversed", 7, Cores::Distinct, Order::InterleavedReversed, 1},
    {"one float among texts, random", -1, Cores::Trailing, Order::Random, 1},
    {"one numeric text among longs, random", -2, Cores::Trailing, Order::Random, 1},
};

/* The same keys as plain numbers for std::sort: kind first, then the key's rank. */
std::vector<uint32_t> PlainKeys(const KeySet& Set) {
    std::vector<uint32_t> Plain(Set.Count());
    for (uint32_t P = 0; P < Set.Count(); ++P)
        Plain[P] = uint32_t(Set.Kind[P]) << 16 | (Set.Kind[P] == SCAN_TEXT ? Set.Lex[P] : Set.Own[P]);
    return Plain;
}

/* Seconds of BlockScanSort on a fresh copy of Set, the copy untimed. */
double TimeBlockScan(const KeySet& Set, bool Vector, int Repeats) {
    std::vector<uint64_t> Buffer(ScanWorkBytes(Set.Count()) / 8 + 1);
    KeySet Copy = Set;
    ScanKeys Keys;
    ScanWork Work;
    uint32_t Moves = 0;
    return MedianSeconds(Repeats, [&] {
        Copy = Set;
        Keys = Copy.View();
        BindScanWork(&Work, Buffer.data(), Keys.Count);
        Work.Vector = Vector;
    }, [&] { BlockScanSort(&Keys, &Work, [&](uint32_t, uint32_t) { ++Moves; }); });
}

double TimeLiteral(const KeySet& Set, int Repeats) {
    KeySet Copy = Set;
    return MedianSeconds(Repeats, [&] { Copy = Set; }, [&] { LiteralScan(&Copy); });
}

double TimeStdSort(const KeySet& Set, int Repeats) {
    const std::vector<uint32_t> Plain = PlainKeys(Set);
    std::vector<uint32_t> Copy;
    return MedianSeconds(Repeats, [&] { Copy = Plain; }, [&] { std::sort(Copy.begin(), Copy.end()); });
}

KeySet Make(const Case& C, uint32_t Count) {
    if (C.MixIndex < 0) {
        const OddKinds& O = Odds[-1 - C.MixIndex];
        return OddOne(O.Crowd, O.Odd, O.Numeric, false, C.How, Count, Count / 3, 20100);
    }
    const uint32_t Distinct = std::max(1u, Count / uint32_t(C.DistinctDivisor));
    return Family(Mixes[C.MixIndex], C.Layout, C.How, Count, Distinct, 20100);
}

}  // namespace

int main(int argc, char** argv) {
    bool Quick = false, Vector = ScanCpuHasSse2();
    for (int A = 1; A < argc; ++A) {
        if (!std::strcmp(argv[A], "--quick")) Quick = true;
        else if (!std::strcmp(argv[A], "--plain")) Vector = false;
        else {
            std::fprintf(stderr, "usage: scanbench [--quick] [--plain]\n");
            return 2;
        }
    }
    const int Repeats = Quick ? 3 : 7;
    std::printf("block skipping: %s; block size %u at 10,000 keys, %u at 65,535; work area %u bytes"
                " at 65,535 keys\n\n", Vector ? "SSE2" : "plain", 1u << ScanBlockShift(10000),
                1u << ScanBlockShift(65535), ScanWorkBytes(65535));
    std::printf("%-40s %12s %12s %8s | %12s %12s %8s\n", "family", "literal 10k", "block 10k",
                "faster", "std::sort 64k", "block 64k", "slower");
    for (const Case& C : Cases) {
        const KeySet Small = Make(C, 10000), Large = Make(C, 65535);
        const double Literal = TimeLiteral(Small, Quick ? 1 : 3);
        const double BlockSmall = TimeBlockScan(Small, Vector, Repeats);
        const double Std = TimeStdSort(Large, Repeats);
        const double BlockLarge = TimeBlockScan(Large, Vector, Repeats);
        std::printf("%-40s %10.2fms %10.3fms %7.0fx | %10.3fms %10.2fms %7.1fx\n", C.Name,
                    Literal * 1e3, BlockSmall * 1e3, Literal / BlockSmall, Std * 1e3,
                    BlockLarge * 1e3, BlockLarge / Std);
        std::fflush(stdout);
    }
    return 0;
}
