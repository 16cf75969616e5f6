/* scanbench: the sort's scan (SortScan.h) on ranked keys of every family, against
   std::stable_sort of the same keys with the same comparison (the key at B replaces A's as
   candidate: B is less), at 4,096 and 65,535 keys, with the growth between them as a power
   of n. Medians of several runs, in one process, of the thread's processor time (the machine
   is shared: waiting for a processor would be counted in elapsed time). With --search, a
   random search for the real keys (either direction and case mode) the scan finds hardest
   against stable_sort, printed as a recipe (ScanRecipes.h).
   Usage: scanbench [--quick] [--plain] [--bounded | --blocked] [--level L] [--search SECONDS [--seed N] [--scanned]]
   [--recipe TEXT [--size N]] [--only TEXT] [--counters] [--library] (--size: the recipe scaled to N keys; --counters: each family's time and counters by each scan alone; --library: the inputs built against each mechanism through the library; --only: the families whose name holds TEXT; --plain: summaries searched without SSE2; --scanned: the search counts only keys
   the library would scan, not those it orders by classes; --recipe: time the keys a search printed) */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "Interpreter.h"
#include "LiteralScan.h"
#include "ScanFamilies.h"
#include "ScanRecipes.h"
#include "SortScan.h"
#include "TracedSort.h"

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

/* A family: a mix of Mixes (below 0: an odd key among keys of one kind, -1 - index into
   Odds; an adversary, -10 - its number; or a recipe the search found, -20 - index into
   FoundRecipes, at Count keys), cores, order, values Count / DistinctDivisor. */
struct Case {
    const char* Name;
    int MixIndex;
    Cores Layout;
    Order How;
    int DistinctDivisor;
};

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
    {"texts, interleaved cores, organ pipe", 2, Cores::Interleaved, Order::OrganPipe, 1},
    {"texts, interleaved cores, sawtooth", 2, Cores::Interleaved, Order::Sawtooth, 1},
    {"texts, runs of a core, organ pipe", 2, Cores::Runs, Order::OrganPipe, 1},
    {"longs and numeric texts, random", 4, Cores::Distinct, Order::Random, 1},
    {"longs and numeric texts, reversed", 4, Cores::Distinct, Order::Reversed, 1},
    {"longs and numeric texts, organ pipe", 4, Cores::Distinct, Order::OrganPipe, 1},
    {"longs and numeric texts, sawtooth", 4, Cores::Distinct, Order::Sawtooth, 1},
    {"floats and texts, random", 6, Cores::Distinct, Order::Random, 1},
    {"every kind, random", 8, Cores::Trailing, Order::Random, 1},
    {"every kind, reversed", 8, Cores::Trailing, Order::Reversed, 1},
    {"every kind, organ pipe", 8, Cores::Trailing, Order::OrganPipe, 1},
    {"every kind, sawtooth", 8, Cores::Trailing, Order::Sawtooth, 1},
    {"every kind, descending runs", 8, Cores::Trailing, Order::DescendingRuns, 1},
    {"every kind, few values, random", 8, Cores::Trailing, Order::Random, 1000},
    {"none and longs, interleaved reversed", 7, Cores::Distinct, Order::InterleavedReversed, 1},
    {"one float among texts, random", -1, Cores::Trailing, Order::Random, 1},
    {"one numeric text among longs, random", -2, Cores::Trailing, Order::Random, 1},
    {"floats in falling rising runs, NaN last", -10, Cores::Distinct, Order::Sawtooth, 1},
    {"texts in falling rising runs, 3 intransitive last", -11, Cores::Distinct, Order::Sawtooth, 1},
    {"trap for the group repair: numbers, then texts", -12, Cores::Distinct, Order::Ascending, 1},
    {"found: longs, few values, reversed, one float", -20, Cores::Distinct, Order::Reversed, 1},
    {"found: texts of 3 cores, interleaved reversed", -21, Cores::Distinct, Order::Reversed, 1},
    {"found: floats with NaN and two texts, descending", -22, Cores::Distinct, Order::Reversed, 1},
    {"found: the trap, a key without value and a numeric text, NC", -23, Cores::Distinct, Order::Reversed, 1},
    {"found: the trap descending, upper case, a text and a long", -24, Cores::Distinct, Order::Reversed, 1},
};


/* std::stable_sort of the positions by the scan's own question. */
double TimeStableSort(const KeySet& Set, int Repeats) {
    KeySet Copy = Set;
    ScanKeys Keys = Copy.View();
    std::vector<uint32_t> Index(Set.Count());
    return MedianSeconds(Repeats, [&] {
        for (uint32_t P = 0; P < Set.Count(); ++P) Index[P] = P;
    }, [&] {
        std::stable_sort(Index.begin(), Index.end(),
                         [&](uint32_t A, uint32_t B) { return ScanReplaces(&Keys, A, B); });
    });
}

/* Seconds of BlockScanSort on a fresh copy of Set, the copy untimed; Counted gets the
   scan's counters of the last run. */
int ForcedLevel = 0; /* --level: blocks at this level instead of the scan's choice */

ScanMode Mode = SCAN_RACE; /* --bounded, --blocked: that scan alone */

double TimeBlockScan(const KeySet& Set, bool Vector, int Repeats, ScanReport* Report = nullptr) {
    ScanShape Shape = ScanShapeOf(Set.Count());
    if (ForcedLevel) Shape.UnitLevel = uint32_t(ForcedLevel);
    Shape.Mode = Mode;
    std::vector<uint64_t> Buffer(ScanAreaBytesFor(Set.Count(), Shape) / 8 + 1);
    KeySet Copy = Set;
    ScanKeys Keys;
    ScanReport Own;
    uint32_t Moves = 0;
    const double Seconds = MedianSeconds(Repeats, [&] {
        Copy = Set;
        Keys = Copy.View();
    }, [&] { BlockScanSort(&Keys, Buffer.data(), Shape, Vector, &Own, [&](uint32_t, uint32_t) { ++Moves; }); });
    if (Report) *Report = Own;
    return Seconds;
}

KeySet Make(const Case& C, uint32_t Count) {
    if (C.MixIndex <= -20) return RecipeSetAt(FoundRecipes[-20 - C.MixIndex], Count);
    if (C.MixIndex <= -10) return Adversary(-10 - C.MixIndex, Count, 20100);
    if (C.MixIndex < 0) {
        const OddKinds& O = Odds[-1 - C.MixIndex];
        return OddOne(O.Crowd, O.Odd, O.Numeric, false, C.How, Count, Count / 3, 20100);
    }
    const uint32_t Distinct = std::max(1u, Count / uint32_t(C.DistinctDivisor));
    return Family(Mixes[C.MixIndex], C.Layout, C.How, Count, Distinct, 20100);
}

/* ------------------------------------------------------------------------------------ */
/* Through the library, as a script meets it: ArraySort on element records of the stand-in
   interpreter (the texts fetched through its services), against std::stable_sort of the
   same keys, pre-fetched, with the library's comparison. */

const host::Extender& Library() { return LoadedLibraryOrExit("scanbench"); }

struct LibraryTimes {
    double Library, Stable;
    SortTrace Trace;
};

/* The library's sort of a recipe's real keys (in rows of ten where it says so) and
   stable_sort's, medians of Repeats runs of the thread's processor time. */
LibraryTimes TimeThroughLibrary(const Recipe& R, int Repeats) {
    RealKeys Real = RecipeRealKeys(R);
    std::vector<sortkit::Value> Values(Real.Count());
    for (uint32_t k = 0; k < Real.Count(); ++k)
        Values[k] = Real.Kind[k] == KEY_LONG    ? sortkit::Long(Real.Items[k].Ax)
                    : Real.Kind[k] == KEY_FLOAT ? sortkit::Float(Real.Items[k].Aflt)
                    : Real.Kind[k] == KEY_STRING ? sortkit::Str(Real.Texts[k])
                                                 : sortkit::None();
    host::Interpreter Host(Library());
    host::HostArray A = sortkit::BuildKeyArray(Host, Values, R.Rows ? 10 : 1);
    const std::vector<arrayvariable> Original = A.Elements;
    LibraryTimes Out;
    Out.Library = MedianSeconds(Repeats, [&] { A.Elements = Original; },
                                [&] { Out.Trace = sortkit::TracedSort(Host, A, R.Descending, R.NoCase).Trace; });
    std::vector<KeyValue> Fetched;
    const SortKeys Keys = Real.Keys(&Fetched, R.NoCase);
    const int32_t Before = R.Descending ? CMP_GREATER : CMP_LESS;
    std::vector<uint32_t> Index(Real.Count());
    Out.Stable = MedianSeconds(Repeats, [&] {
        for (uint32_t P = 0; P < Real.Count(); ++P) Index[P] = P;
    }, [&] {
        std::stable_sort(Index.begin(), Index.end(),
                         [&](uint32_t X, uint32_t Y) { return CompareKeys(&Keys, X, Y) == Before; });
    });
    return Out;
}

/* ------------------------------------------------------------------------------------ */
/* The search, over recipes (ScanRecipes.h): real keys, mutated in their family, kinds,
   values, texts, order, direction and case mode. */

bool ScannedOnly = false; /* --scanned: the search counts only keys the library scans */

/* The scan's time over stable_sort's on the recipe's keys; 0 under --scanned for keys the
   library would not scan. Plan gets the library's plan for them. */
double RatioOf(const Recipe& R, bool Vector, int Repeats, SortPlan* Plan) {
    (void)Vector;
    const LibraryTimes Times = TimeThroughLibrary(R, Repeats);
    *Plan = SortPlan{Times.Trace.Path, PLAN_NONE};
    if (ScannedOnly && Plan->Path != SORT_PATH_SCAN) return 0;
    return Times.Library / Times.Stable;
}

/* What the library does with the keys of a recipe of that plan. */
const char* PathName(const SortPlan& Plan) {
    switch (Plan.Path) {
        case SORT_PATH_SCAN: return "the library scans them";
        case SORT_PATH_CLASSES: return "the library orders them by classes";
        default: return "abstract keys, which the library never sees";
    }
}

/* A text change at a random position: a letter of the text there in the other case, or
   another tail; a key there that is no text becomes the text of its value. */
Change TextChange(const Recipe& R, std::mt19937& Random) {
    const uint32_t At = uint32_t(Random() % R.Count);
    Abstract Key = RecipeKeys(R)[At];
    if (Key.Kind != SCAN_TEXT) {
        Key = {SCAN_TEXT, Key.Value, false, false};
        Key.Tail = LayoutTail(R.Layout, Key.Value);
    } else if (Random() % 2) {
        Key.Upper = uint8_t(Key.Upper ^ (1u << (Random() % 4)));
    } else {
        Key.Tail = uint8_t(Random() % 6);
    }
    return {0, At, 0, Key};
}

/* A random change of the recipe: another family part, direction or case mode, or a change
   of keys (a run reversed, a text's letters or tail, a key set anew). */
Recipe Mutate(const Recipe& From, std::mt19937& Random) {
    static const uint32_t CasePercents[] = {0, 10, 50, 100};
    Recipe R = From;
    switch (Random() % 15) {
        case 12: R.Base = int(Random() % BaseCount); break;
        case 13: R.Rows = !R.Rows; break;
        case 14: R.Seed = Random(); R.Changes.clear(); break;
        case 0: R.MixIndex = int(Random() % MixCount); break;
        case 1: R.Layout = int(Random() % LayoutCount); break;
        case 2: R.How = int(Random() % OrderCount); break;
        case 3: R.Distinct = std::max(1u, R.Count / (1 + Random() % 64)); break;
        case 4: R.Seed = Random(); break;
        case 5: R.Changes.push_back({1, uint32_t(Random() % R.Count), 2 + uint32_t(Random() % (R.Count / 4)), {}}); break;
        case 6: R.Descending = !R.Descending; break;
        case 7: R.NoCase = !R.NoCase; break;
        case 8: R.CasePercent = CasePercents[Random() % 4]; break;
        case 9:
        case 10: R.Changes.push_back(TextChange(R, Random)); break;
        default: {
            Abstract Key = {uint8_t(Random() % 4), uint16_t(Random() % R.Distinct), Random() % 2 == 0, Random() % 3 == 0};
            Key.Upper = uint8_t(Random() % 16);
            Key.Tail = uint8_t(Random() % 6);
            R.Changes.push_back({0, uint32_t(Random() % R.Count), 0, Key});
        }
    }
    if (R.Changes.size() > 24) R.Changes.erase(R.Changes.begin());
    return R;
}

/* A random family of real keys to climb from: 4,096, 8,192 or 16,384 keys, either
   direction and case mode. */
Recipe StartingRecipe(std::mt19937& Random) {
    Recipe R;
    R.MixIndex = int(Random() % MixCount);
    R.Layout = int(Random() % LayoutCount);
    R.How = int(Random() % OrderCount);
    R.Count = 4096u << (Random() % 3);
    R.Distinct = std::max(1u, R.Count / (1 + Random() % 8));
    R.Seed = uint32_t(Random());
    R.Real = true;
    R.Descending = Random() % 2;
    R.NoCase = Random() % 2;
    R.CasePercent = Random() % 2 ? 0 : 50;
    R.Base = Random() % 2 ? int(1 + Random() % (BaseCount - 1)) : 0; /* half of them built against a mechanism */
    R.Rows = Random() % 4 == 0;
    return R;
}

/* Hill-climbs from random families for Seconds of wall time (restarting now and then),
   at 4,096 to 16,384 keys; prints each new worst and, at the end, the worst recipe. */
int Search(double Seconds, uint32_t Seed, bool Vector) {
    std::mt19937 Random(Seed);
    const time_t Start = std::time(nullptr);
    Recipe Worst{};
    double WorstRatio = 0;
    uint32_t Tries = 0;
    while (std::difftime(std::time(nullptr), Start) < Seconds) {
        Recipe Current = StartingRecipe(Random);
        SortPlan Plan, NextPlan;
        double Ratio = RatioOf(Current, Vector, 3, &Plan);
        for (int Step = 0; Step < 40 && std::difftime(std::time(nullptr), Start) < Seconds; ++Step) {
            const Recipe Next = Mutate(Current, Random);
            const double NextRatio = RatioOf(Next, Vector, 3, &NextPlan);
            ++Tries;
            if (NextRatio >= Ratio) {
                Current = Next;
                Ratio = NextRatio;
            }
            if (Ratio > WorstRatio) {
                WorstRatio = Ratio;
                Worst = Current;
                std::printf("worst so far %.1fx after %u tries: %s\n", WorstRatio, Tries, RecipeText(Worst).c_str());
                std::fflush(stdout);
            }
        }
    }
    if (WorstRatio == 0) {
        std::printf("\n%u tries in %.0f s; none counted\n", Tries, Seconds);
        return 1;
    }
    SortPlan Plan;
    const double Again = RatioOf(Worst, Vector, 7, &Plan);
    std::printf("\n%u tries in %.0f s; worst %.1fx (measured again: %.1fx), %s, %s, %s\nrecipe: %s\n", Tries,
                Seconds, WorstRatio, Again, Worst.Descending ? "descending" : "ascending",
                Worst.NoCase ? "without regard to case" : "case-sensitive", PathName(Plan), RecipeText(Worst).c_str());
    return 0;
}

/* The inputs built against each mechanism, through the library at 16,384 and 65,535 keys:
   recipes of real keys (ScanRecipes.h), the search's worst among them. */
const char* const LibraryRecipes[] = {
    "base=1 n=65535 values=1 seed=1 desc=0 nc=0 case=0",
    "base=1 n=65535 values=1 seed=1 desc=1 nc=0 case=0",
    "base=1 n=65535 values=1 seed=1 desc=0 nc=1 case=0",
    "base=1 n=65535 values=1 seed=1 desc=0 nc=0 case=0 rows=1",
    "base=2 n=65535 values=1 seed=1 desc=0 nc=0 case=0",
    "base=2 n=65535 values=1 seed=1 desc=1 nc=0 case=0",
    "base=2 n=65535 values=1 seed=1 desc=0 nc=1 case=0",
    "base=2 n=65535 values=1 seed=1 desc=0 nc=0 case=0 rows=1",
    "base=3 n=65535 values=1 seed=3 desc=0 nc=0 case=0",
    "base=3 n=65535 values=1 seed=3 desc=1 nc=0 case=0",
    "base=4 n=65535 values=1 seed=4 desc=0 nc=0 case=0",
    "base=4 n=65535 values=1 seed=4 desc=1 nc=1 case=0",
    "base=5 n=65535 values=1 seed=5 desc=0 nc=0 case=0",
    "mix=8 cores=3 order=6 n=65535 values=65535 seed=8 desc=0 nc=0 case=0",
    "mix=8 cores=3 order=2 n=65535 values=65535 seed=8 desc=1 nc=1 case=50",
    "mix=4 cores=0 order=2 n=65535 values=65535 seed=4 desc=0 nc=0 case=0",
    "mix=2 cores=2 order=6 n=65535 values=65535 seed=2 desc=0 nc=0 case=0",
    /* the search's worst through the library (FoundRecipes) */
    "mix=8 cores=2 order=3 n=4096 values=585 seed=3332329024 desc=0 nc=1 case=0 base=1 set:272=0/533/00/7/3 "
    "set:2291=2/515/10/1/0",
    "mix=8 cores=3 order=1 n=8192 values=143 seed=2457106807 desc=1 nc=0 case=100 base=1 set:587=2/146/10/1/0 "
    "set:7702=1/746/00/13/0",
};

/* --library: the table of LibraryRecipes. */
int LibraryTable(const std::string& Only) {
    std::printf("%-80s %10s %10s %10s %8s %7s %9s\n", "recipe", "lib 16k", "lib 64k", "stable 64k", "ratio", "growth",
                "bounded");
    double Worst = 0;
    for (const char* Text : LibraryRecipes) {
        if (!Only.empty() && !std::strstr(Text, Only.c_str())) continue;
        Recipe R;
        if (!ParseRecipe(Text, &R)) return 2;
        const LibraryTimes Small = TimeThroughLibrary(ScaledRecipe(R, 16384), 5);
        const LibraryTimes Large = TimeThroughLibrary(ScaledRecipe(R, 65535), 5);
        const double Ratio = Large.Library / Large.Stable;
        Worst = std::max(Worst, Ratio);
        std::printf("%-80s %8.2fms %8.2fms %8.3fms %7.1fx %7.2f %9s\n", Text, Small.Library * 1e3, Large.Library * 1e3,
                    Large.Stable * 1e3, Ratio, std::log(Large.Library / Small.Library) / std::log(65535.0 / 16384.0),
                    Large.Trace.Path != SORT_PATH_SCAN ? "classes"
                    : Large.Trace.Scan.BoundedFrom < Large.Trace.Keys ? std::to_string(Large.Trace.Scan.BoundedFrom).c_str()
                                                                        : "-");
        std::fflush(stdout);
    }
    std::printf("\nworst ratio through the library at 65,535 keys: %.1fx\n", Worst);
    return 0;
}

int TimeRecipe(const std::string& Text, bool Vector, uint32_t Size) {
    Recipe R;
    if (!ParseRecipe(Text, &R)) {
        std::fprintf(stderr, "scanbench: not a recipe: %s\n", Text.c_str());
        return 2;
    }
    if (Size) R = ScaledRecipe(R, Size);
    SortPlan Plan;
    const KeySet Set = RecipeSet(R, &Plan);
    ScanReport Report;
    const double Scan = TimeBlockScan(Set, Vector, 7, &Report);
    const double Stable = TimeStableSort(Set, 7);
    std::printf("%s\nscan %.3f ms, stable_sort %.3f ms, %.1fx; %llu units; %u builds after the first; bounded scan from step %u;"
                " %s\n", RecipeText(R).c_str(), Scan * 1e3, Stable * 1e3, Scan / Stable,
                (unsigned long long)Report.Units, Report.Switches, Report.HandedOver, PathName(Plan));
    if (R.Real) {
        const LibraryTimes Times = TimeThroughLibrary(R, 7);
        std::printf("through the library: %.3f ms, stable_sort %.3f ms, %.1fx\n", Times.Library * 1e3,
                    Times.Stable * 1e3, Times.Library / Times.Stable);
    }
    return 0;
}

/* --counters: each family at 65,535 keys by each scan alone, its time and its counters, one
   line each (for measuring what a counted unit costs). */
int PrintCounters(bool Vector, const std::string& Only) {
    std::printf("scan,family,ms,key,summary,chain,folds,exits,exchanges\n");
    for (const Case& C : Cases) {
        if (!Only.empty() && !std::strstr(C.Name, Only.c_str())) continue;
        const KeySet Large = Make(C, 65535);
        for (ScanMode Each : {SCAN_BOUNDED_ALONE, SCAN_BLOCKED_ALONE}) {
            Mode = Each;
            ScanReport Report;
            const double Seconds = TimeBlockScan(Large, Vector, 3, &Report);
            const ScanCounters& N = Report.Counted;
            std::printf("%s,%s,%.3f,%llu,%llu,%llu,%llu,%llu,%llu\n", Each == SCAN_BLOCKED_ALONE ? "blocked" : "bounded", C.Name, Seconds * 1e3,
                        (unsigned long long)N.KeyTests, (unsigned long long)N.SummaryTests,
                        (unsigned long long)N.ChainEntries, (unsigned long long)N.Folds, (unsigned long long)N.Exits,
                        (unsigned long long)N.Exchanges);
            std::fflush(stdout);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool Quick = false, Counters = false, LibraryMode = false, Vector = ScanCpuHasSse2();
    double SearchSeconds = 0;
    uint32_t Seed = 1, Size = 0;
    std::string RecipeArgument, Only;
    for (int A = 1; A < argc; ++A) {
        if (!std::strcmp(argv[A], "--quick")) Quick = true;
        else if (!std::strcmp(argv[A], "--plain")) Vector = false;
        else if (!std::strcmp(argv[A], "--search") && A + 1 < argc) SearchSeconds = std::atof(argv[++A]);
        else if (!std::strcmp(argv[A], "--level") && A + 1 < argc) ForcedLevel = std::atoi(argv[++A]);
        else if (!std::strcmp(argv[A], "--bounded")) Mode = SCAN_BOUNDED_ALONE;
        else if (!std::strcmp(argv[A], "--blocked")) Mode = SCAN_BLOCKED_ALONE;
        else if (!std::strcmp(argv[A], "--seed") && A + 1 < argc) Seed = uint32_t(std::atol(argv[++A]));
        else if (!std::strcmp(argv[A], "--recipe") && A + 1 < argc) RecipeArgument = argv[++A];
        else if (!std::strcmp(argv[A], "--scanned")) ScannedOnly = true;
        else if (!std::strcmp(argv[A], "--only") && A + 1 < argc) Only = argv[++A];
        else if (!std::strcmp(argv[A], "--counters")) Counters = true;
        else if (!std::strcmp(argv[A], "--library")) LibraryMode = true;
        else if (!std::strcmp(argv[A], "--size") && A + 1 < argc) Size = uint32_t(std::atol(argv[++A]));
        else {
            std::fprintf(stderr, "usage: scanbench [--quick] [--plain] [--bounded | --blocked] [--level L] [--search SECONDS [--seed N] [--scanned]] [--recipe TEXT [--size N]] [--only TEXT] [--counters] [--library]\n");
            return 2;
        }
    }
    if (SearchSeconds > 0) return Search(SearchSeconds, Seed, Vector);
    if (Counters) return PrintCounters(Vector, Only);
    if (LibraryMode) return LibraryTable(Only);
    if (!RecipeArgument.empty()) return TimeRecipe(RecipeArgument, Vector, Size);
    const int Repeats = Quick ? 3 : 7;
    std::printf("summaries: %s; %s; bounded scan's blocks of %u positions at 4,096 keys, %u at"
                " 65,535; work area %u bytes at 65,535 keys\n\n", Vector ? "SSE2" : "plain",
                Mode == SCAN_RACE ? "the race" : Mode == SCAN_BLOCKED_ALONE ? "the blocked scan alone" : "the bounded scan alone",
                1u << (3 * UnitBlockLevel(4096)),
                1u << (3 * UnitBlockLevel(65535)), ScanAreaBytes(65535));
    std::printf("%-50s %10s %10s %12s %8s %7s %14s %9s\n", "family", "scan 4k", "scan 64k", "stable 64k", "ratio",
                "growth", "units 64k / n", "bounded");
    double WorstRatio = 0;
    for (const Case& C : Cases) {
        if (!Only.empty() && !std::strstr(C.Name, Only.c_str())) continue;
        const KeySet Small = Make(C, 4096), Large = Make(C, 65535);
        ScanReport Report;
        const double ScanSmall = TimeBlockScan(Small, Vector, Repeats);
        const double ScanLarge = TimeBlockScan(Large, Vector, Repeats, &Report);
        const double Stable = TimeStableSort(Large, Repeats);
        const double Growth = std::log(ScanLarge / ScanSmall) / std::log(65535.0 / 4096.0);
        WorstRatio = std::max(WorstRatio, ScanLarge / Stable);
        std::printf("%-50s %8.2fms %8.2fms %10.3fms %7.1fx %7.2f %14.0f %9s\n", C.Name, ScanSmall * 1e3, ScanLarge * 1e3,
                    Stable * 1e3, ScanLarge / Stable, Growth,
                    double(Report.Units) / 65535.0,
                    Report.HandedOver < 65535 ? std::to_string(Report.HandedOver).c_str() : "-");
        std::fflush(stdout);
    }
    std::printf("\nworst ratio to stable_sort at 65,535 keys: %.1fx\n", WorstRatio);
    return 0;
}
