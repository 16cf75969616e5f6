/* Sorting benchmarks: ArraySort through the export with the interpreter stand-in, on every
   family of keys (the tidy ones the fast path takes and the untidy ones the scan takes) in
   random and adversarial orders, against (i) an index sort: std::sort of key numbers on the
   pre-fetched keys with the library's own comparison, moving no records (a yardstick for
   the scan, no peer of the fast path: bench_sort_peers.cpp holds those), and (ii) at
   10,000 keys the earlier method, the selection sort's scan over CompareKeys (ScanSort),
   whose order the library's must equal byte for byte. Text requests are counted by the
   host. */
#include <cmath>
#include <cstring>

#include "Bench.h"
#include "KeyComparison.h"
#include "SortKeys.h"
#include "LiteralScan.h"
#include "SortOrder.h"
#include "SortOracle.h"
#include "SortRank.h"
#include "TracedSort.h"
#include "portable/PortableMemory.h"

namespace bench {
namespace {

constexpr int32_t ARRAYSORT = 11;

using sortkit::Random;

enum class Family {
    Words, Longs, Rows, TabLines, WordsTabSpace, WordRepeats, TwinRepeats, /* the fast path */
    FloatAmongStrings, TextAmongLongs, HalfNumericTexts, Mix, MixWithNone, FloatsBehindNaN,
    InterleavingCores, FloatsNaNLast, WordsBreakersLast, MixWithNaN, OneCluster, ClusterOverLimit, SplitClusterOverLimit, Families
};
const char* const FamilyNames[] = {"words", "longs", "rows of 10", "tab lines", "words+tab+space",
                                   "words, repeats", "twins, repeats",
                                   "float in strs", "\"42\" in longs", "half num texts", "mix",
                                   "mix + none", "floats+NaN", "interl. cores", "floats, NaN last",
                                   "words, 3 odd last", "mix + NaN", "one cluster", "cluster > limit", "split cl > limit"};

enum class Arrangement { Random, Reversed, OrganPipe, DescendingRuns, InterleavedReversed, Sawtooth, Arrangements };
const char* const ArrangementNames[] = {"random", "reversed", "organ pipe", "desc runs", "interleaved", "sawtooth"};

/* One key as the benchmark makes it. */
struct BenchKey {
    int Kind; /* 0 none, 1 long, 2 float, 3 text */
    int32_t Long;
    double Float;
    std::string Text;
};

BenchKey Long(int32_t L) { return {1, L, 0, ""}; }
BenchKey Float(double F) { return {2, 0, F, ""}; }
BenchKey Text(const std::string& T) { return {3, 0, 0, T}; }

std::string RandomWord(Random& R) {
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string Word(4 + R.Below(9), ' ');
    for (char& C : Word) C = Letters[R.Below(sizeof Letters - 1)];
    return Word;
}

/* A line of a tab-separated file: two or three fields, some ending with spaces. */
std::string TabLine(Random& R) {
    std::string Line = RandomWord(R) + "\t" + RandomWord(R);
    if (R.Chance(50)) Line += "\t" + std::to_string(R.Below(1000));
    if (R.Chance(30)) Line.append(1 + R.Below(3), ' ');
    return Line;
}

/* A key of the mix: longs, numeric texts, words and floats; with None, some keys without value. */
BenchKey MixKey(Random& R, bool None) {
    const uint32_t Pick = R.Below(10);
    if (None && R.Chance(10)) return BenchKey{0, 0, 0, ""};
    if (Pick < 4) return Long(static_cast<int32_t>(R.Below(2001)) - 1000);
    if (Pick < 7) return Text(std::to_string(static_cast<int>(R.Below(2001)) - 1000));
    if (Pick < 9) return Text(RandomWord(R));
    return Float(static_cast<double>(R.Below(20001)) / 10.0 - 1000.0);
}

/* The N keys of family F, in no particular order. */
std::vector<BenchKey> MakeKeys(Family F, uint32_t N, Random& R) {
    std::vector<BenchKey> Keys;
    /* The repeated families draw from N / 16 texts (at least 64): words, or twins, texts of
       20 bytes equal in their first twelve and in their length (the ranking by distinct
       texts then tells them apart only past the bytes the fetch notes). */
    std::vector<std::string> Vocabulary;
    if (F == Family::WordRepeats || F == Family::TwinRepeats)
        for (uint32_t v = 0; v < std::max<uint32_t>(64, N / 16); ++v) {
            std::string Twin = "twelve bytes";
            for (int c = 0; c < 8; ++c) Twin += static_cast<char>('a' + R.Below(26));
            Vocabulary.push_back(F == Family::TwinRepeats ? Twin : RandomWord(R));
        }
    for (uint32_t i = 0; i < N; ++i) {
        switch (F) {
            case Family::WordRepeats:
            case Family::TwinRepeats:
                Keys.push_back(Text(Vocabulary[R.Below(static_cast<uint32_t>(Vocabulary.size()))]));
                break;
            case Family::Longs: Keys.push_back(Long(static_cast<int32_t>(R.Next()))); break;
            case Family::TabLines: Keys.push_back(Text(TabLine(R))); break;
            case Family::FloatAmongStrings:
            case Family::WordsTabSpace:
            case Family::Words:
            case Family::Rows: Keys.push_back(Text(RandomWord(R))); break;
            case Family::TextAmongLongs: Keys.push_back(Long(static_cast<int32_t>(R.Below(100000)))); break;
            case Family::HalfNumericTexts: {
                const int32_t V = static_cast<int32_t>(R.Below(100000));
                Keys.push_back(i % 2 ? Text(std::to_string(V)) : Long(V));
                break;
            }
            case Family::Mix: Keys.push_back(MixKey(R, false)); break;
            case Family::MixWithNone: Keys.push_back(MixKey(R, true)); break;
            case Family::FloatsNaNLast:
            case Family::FloatsBehindNaN: Keys.push_back(Float(static_cast<double>(R.Next() % 1000000) / 8.0)); break;
            case Family::WordsBreakersLast: Keys.push_back(Text(RandomWord(R))); break;
            case Family::OneCluster: Keys.push_back(Text("key\t" + RandomWord(R))); break;
            case Family::ClusterOverLimit:
            case Family::SplitClusterOverLimit: { /* words of 3 bytes */
                std::string Word(3, 'a');
                for (char& C : Word) C = static_cast<char>('a' + R.Below(26));
                Keys.push_back(Text(Word));
                break;
            }
            case Family::MixWithNaN: {
                const BenchKey K = MixKey(R, false);
                Keys.push_back(K.Kind == 2 && R.Chance(10) ? Float(std::nan("")) : K);
                break;
            }
            default: {
                /* texts with interleaving cores: w, w+tab, w+space and w+tab+x for some words */
                static const char* const Tails[] = {"", "\t", " ", "\tx", "  "};
                static std::string Word;
                if (i % 5 == 0) Word = RandomWord(R);
                Keys.push_back(Text(Word + Tails[i % 5]));
            }
        }
    }
    if (F == Family::WordsTabSpace && N > 2) {
        Keys[R.Below(N)] = Text("tab\there");
        Keys[R.Below(N)] = Text("space after ");
    }
    if (F == Family::FloatAmongStrings) Keys[R.Below(N)] = Float(2.5);
    if (F == Family::TextAmongLongs) Keys[R.Below(N)] = Text("42");
    if (F == Family::SplitClusterOverLimit && N > 64) {
        /* the same size of cluster, its cores split many times over: "key" + six spaces and
           "key" + up to five tabs and spaces ("key\t" split by "key\t\t", and so on) */
        uint32_t Size = 1;
        while (Size * Size <= 64 * N) ++Size;
        for (uint32_t i = 0; i < Size && i < N; ++i) {
            std::string Tail = i == 0 ? "      " : "";
            for (uint32_t b = i == 0 ? 0 : R.Below(6); b > 0; --b) Tail += R.Chance(50) ? '\t' : ' ';
            Keys[i] = Text("key" + Tail);
        }
    }
    if (F == Family::ClusterOverLimit && N > 64) {
        /* one cluster of split cores one text larger than the replay's loop takes (k^2 > 64 n):
           "key", "key " and between them "key\t" and a word; the arrangement places them */
        uint32_t Size = 1;
        while (Size * Size <= 64 * N) ++Size;
        for (uint32_t i = 0; i < Size && i < N; ++i)
            Keys[i] = Text(i == 0 ? "key" : i == 1 ? "key " : "key\t" + Keys[N - 1 - i].Text);
    }
    if (F == Family::OneCluster && N > 2) { /* the field alone and with a space: every text in one cluster */
        Keys[R.Below(N)] = Text("key");
        Keys[R.Below(N)] = Text("key ");
    }
    return Keys;
}

/* A plain order to arrange the keys by: none, numbers by value (numeric texts too), texts
   by their bytes. It is no order of the library's, only a way to make adversarial inputs. */
bool ProxyLess(const BenchKey& A, const BenchKey& B) {
    auto Group = [](const BenchKey& K) {
        int32_t Ignored;
        if (K.Kind == 3 && oracle::NumericValue(K.Text.c_str(), &Ignored)) return 1;
        return K.Kind == 0 ? 0 : K.Kind == 3 ? 2 : 1;
    };
    auto Number = [](const BenchKey& K) {
        int32_t V = 0;
        if (K.Kind == 3) oracle::NumericValue(K.Text.c_str(), &V);
        return K.Kind == 1 ? K.Long : K.Kind == 2 ? K.Float : V;
    };
    const int GA = Group(A), GB = Group(B);
    if (GA != GB) return GA < GB;
    if (GA == 1) return Number(A) < Number(B);
    return A.Text < B.Text;
}

/* The keys in arrangement How. */
void Arrange(std::vector<BenchKey>& Keys, Arrangement How, Random& R) {
    const size_t N = Keys.size();
    if (How == Arrangement::Random) {
        for (size_t i = N - 1; i > 0; --i) std::swap(Keys[i], Keys[R.Below(static_cast<uint32_t>(i + 1))]);
        return;
    }
    std::stable_sort(Keys.begin(), Keys.end(), ProxyLess);
    std::vector<BenchKey> Out;
    if (How == Arrangement::Reversed) Out.assign(Keys.rbegin(), Keys.rend());
    if (How == Arrangement::OrganPipe) {
        for (size_t i = 0; i < N; i += 2) Out.push_back(Keys[i]);
        for (size_t i = N - 1 - (N % 2 == 0 ? 0 : 1); i < N; i -= 2) Out.push_back(Keys[i]);
    }
    if (How == Arrangement::DescendingRuns)
        for (size_t First = 0; First < N; First += 256)
            for (size_t i = std::min(N, First + 256); i > First; --i) Out.push_back(Keys[i - 1]);
    if (How == Arrangement::InterleavedReversed)
        for (size_t i = 0; i < N; ++i) Out.push_back(Keys[i % 2 ? N - 1 - i / 2 : (N + 1) / 2 - 1 - i / 2]);
    if (How == Arrangement::Sawtooth) { /* rising runs of about sqrt(N), each below the one before */
        size_t Run = 1;
        while (Run * Run < N) ++Run;
        for (size_t End = N; End > 0; End = End > Run ? End - Run : 0)
            for (size_t i = End > Run ? End - Run : 0; i < End; ++i) Out.push_back(Keys[i]);
    }
    Keys = Out;
}

/* The array of the family in the arrangement, the same for every run. */
size_t FillArray(host::HostArray& A, Family F, Arrangement How, uint32_t N) {
    Random R{0xBE7C4ull + N * 31 + static_cast<uint64_t>(F) * 7 + static_cast<uint64_t>(How)};
    std::vector<BenchKey> Keys = MakeKeys(F, N, R);
    Arrange(Keys, How, R);
    if (F == Family::FloatsBehindNaN) Keys[0] = Float(std::nan(""));
    if (F == Family::FloatsNaNLast) Keys[N - 1] = Float(std::nan(""));
    if (F == Family::WordsBreakersLast && N > 3) { /* a word, then the word and a tab, the word and a space */
        Keys[N - 3] = Text("zorbel");
        Keys[N - 2] = Text("zorbel\t");
        Keys[N - 1] = Text("zorbel ");
    }
    const size_t Columns = F == Family::Rows ? 10 : 1;
    for (size_t i = 0; i < N; ++i) {
        const size_t At = i * Columns;
        const BenchKey& K = Keys[i];
        if (K.Kind == 0) A.SetNone(At);
        if (K.Kind == 1) A.SetLong(At, K.Long);
        if (K.Kind == 2) A.SetFloat(At, K.Float);
        if (K.Kind == 3) A.SetString(At, K.Text);
        for (size_t c = 1; c < Columns; ++c) {
            if (c % 2) A.SetLong(At + c, static_cast<int32_t>(c * i));
            else A.SetString(At + c, "column " + std::to_string(c));
        }
    }
    return Columns;
}

/* The keys of the array as the library holds them, its texts read from the host's store,
   and the path the library takes on them (from its trace). */
struct PrefetchedKeys {
    std::vector<KeyValue> Values;
    std::vector<uint8_t> Kinds;
    SortKeys Keys;
    bool Fast = false;     /* the library took the fast path */
    bool Preorder = false; /* the comparison is a total preorder on the keys (a strict weak order) */
    int StringKeys = 0;
};

void Prefetch(const host::Interpreter& Host, const host::HostArray& A, size_t Stride, PrefetchedKeys* P) {
    const uint32_t N = A.WDim[0];
    P->Values.assign(N, KeyValue());
    P->Kinds.assign(N, KEY_NONE);
    for (uint32_t i = 0; i < N; ++i) {
        const arrayvariable& E = A[i * Stride];
        const int32_t Kind = oracle::ItemType(E);
        if (Kind == 2) P->Values[i].Text = Host.StringOf(E.Astrptr)->c_str();
        if (Kind == 1) P->Values[i].Long = E.Ax;
        if (Kind == 0x20) P->Values[i].Float = E.Aflt;
        P->Kinds[i] = Kind == 2 ? KEY_STRING : Kind == 1 ? KEY_LONG : Kind == 0x20 ? KEY_FLOAT : KEY_NONE;
        P->StringKeys += Kind == 2;
    }
    host::HostArray Copy = A;
    const SortTrace Trace = sortkit::TracedSort(Host, Copy, 0, false).Trace;
    P->Fast = Trace.Path == SORT_PATH_CLASSES;
    P->Preorder = KeysInTotalPreorder(&Trace.Facts); /* the fast path also takes small clusters */
    P->Keys = SortKeys{P->Values.data(), P->Kinds.data(), 0};
}

/* std::sort (std::stable_sort for a comparison that is not a strict weak order, where
   std::sort may run past its range) of the key numbers with the library's comparison. */
void BaselineSort(const PrefetchedKeys& P, std::vector<uint32_t>& Index) {
    auto Less = [&P](uint32_t A, uint32_t B) { return CompareKeys(&P.Keys, A, B) == CMP_LESS; };
    if (P.Preorder) std::sort(Index.begin(), Index.end(), Less);
    else std::stable_sort(Index.begin(), Index.end(), Less);
}

/* The earlier method: the selection sort's scan over CompareKeys on the pre-fetched keys,
   the keys carried along and the slices exchanged by three copies each time. */
void EarlierScan(PrefetchedKeys P, std::vector<arrayvariable>& Storage, size_t Stride) {
    P.Keys = SortKeys{P.Values.data(), P.Kinds.data(), 0}; /* this copy's keys travel */
    uint8_t Replace[3];
    SetReplacement(Replace, 0);
    std::vector<arrayvariable> Slice(Stride);
    const size_t Bytes = Stride * sizeof(arrayvariable);
    ScanSort(static_cast<uint32_t>(P.Kinds.size()), Replace,
             [&P](uint32_t A, uint32_t B) { return CompareKeys(&P.Keys, A, B); },
             [&](uint32_t I, uint32_t J) {
                 std::memcpy(Slice.data(), &Storage[J * Stride], Bytes);
                 std::memcpy(&Storage[J * Stride], &Storage[I * Stride], Bytes);
                 std::memcpy(&Storage[I * Stride], Slice.data(), Bytes);
                 std::swap(P.Values[I], P.Values[J]);
                 std::swap(P.Kinds[I], P.Kinds[J]);
             });
}

/* What one row of the table holds. */
struct Measured {
    Family F;
    Arrangement How;
    uint32_t N;
    bool Fast, Preorder; /* the fast path; the keys a total preorder (std::sort's yardstick) */
    double Library, Baseline, Earlier; /* Earlier 0: not run */
    int Requests, StringKeys;
    uint32_t BufferBytes; /* the call's one scratch buffer */
    bool Checked, Agrees;
};

int RepeatsFor(double Expected) { return Expected < 0.05 ? 9 : Expected < 1 ? 3 : 1; }

/* The library through the export: the median time and the text requests of one call. */
double TimeLibrary(host::Interpreter& Host, host::HostArray& A, const std::vector<arrayvariable>& Original,
                   int Repeats, int* Requests) {
    bool Ok = true;
    const double Seconds = MedianSeconds(
        Repeats,
        [&] {
            A.Elements = Original;
            Host.ResetCounters();
        },
        [&] {
            std::vector<vipervariable> Args = {A.Record()};
            Ok = Host.Call(ARRAYSORT, Args).Code == 0 && Ok;
        });
    *Requests = Host.Count.Fetches;
    if (!Ok) std::fprintf(stderr, "zorbelbench: ArraySort reported an error\n");
    return Seconds;
}

Measured MeasureOne(Family F, Arrangement How, uint32_t N, bool RunEarlier) {
    host::Interpreter Host(Library());
    const size_t Stride = F == Family::Rows ? 10 : 1;
    host::HostArray A(Host, Stride == 1 ? std::vector<uint16_t>{static_cast<uint16_t>(N)}
                                        : std::vector<uint16_t>{static_cast<uint16_t>(N), 10});
    FillArray(A, F, How, N);
    const std::vector<arrayvariable> Original = A.Elements;
    Measured M = {};
    M.F = F;
    M.How = How;
    M.N = N;
    PrefetchedKeys P;
    Prefetch(Host, A, Stride, &P);
    M.Fast = P.Fast;
    M.Preorder = P.Preorder;
    M.StringKeys = P.StringKeys;
    M.Library = TimeLibrary(Host, A, Original, RepeatsFor(M.Fast ? 0.01 : 0.2), &M.Requests);
    M.BufferBytes = PortableLastAllocationSize();
    std::vector<uint32_t> Index(N);
    M.Baseline = MedianSeconds(
        RepeatsFor(0.01),
        [&] {
            for (uint32_t i = 0; i < N; ++i) Index[i] = i;
        },
        [&] { BaselineSort(P, Index); });
    if (RunEarlier) {
        std::vector<arrayvariable> Storage;
        M.Earlier = MedianSeconds(
            1, [&] { Storage = Original; }, [&] { EarlierScan(P, Storage, Stride); });
        M.Checked = true;
        M.Agrees = !std::memcmp(Storage.data(), A.Elements.data(), Storage.size() * sizeof(arrayvariable));
    }
    return M;
}

void PrintHeader() {
    std::printf("%-16s %-11s %6s %-6s %10s %12s %8s %12s %9s %9s %8s %6s %s\n", "family", "order", "n", "method",
                "library ms", "index sort", "lib/idx", "earlier ms", "earl/lib", "requests", "str keys",
                "B/key", "order");
}

void PrintRow(const Measured& M) {
    char Earlier[32] = "-", Ratio[32] = "-";
    if (M.Earlier > 0) {
        std::snprintf(Earlier, sizeof Earlier, "%.1f", M.Earlier * 1e3);
        std::snprintf(Ratio, sizeof Ratio, "%.0f", M.Earlier / M.Library);
    }
    std::printf("%-16s %-11s %6u %-6s %10.2f %11.2f%s %8.2f %12s %9s %9d %8d %6.1f %s\n",
                FamilyNames[static_cast<int>(M.F)], ArrangementNames[static_cast<int>(M.How)], M.N,
                M.Fast ? "fast" : "scan", M.Library * 1e3, M.Baseline * 1e3, M.Preorder ? " " : "*",
                M.Library / M.Baseline, Earlier, Ratio, M.Requests, M.StringKeys,
                static_cast<double>(M.BufferBytes) / M.N, !M.Checked ? "" : M.Agrees ? "same" : "DIFFERS");
}

/* The targets: at least 25x faster than the earlier scan at 10,000 where the keys take the
   scan, one request a text, the earlier scan's order. The index sort is no target, only a
   yardstick (its worst ratio at the largest n is printed); the fast path's targets are
   against the sorting libraries (RunPeerBenchmarks). */
void PrintTargets(const std::vector<Measured>& Rows, uint32_t Largest) {
    double WorstStd = 0, WorstEarlier = 1e30;
    bool Requests = true, Orders = true;
    for (const Measured& M : Rows) {
        if (M.N == Largest) WorstStd = std::max(WorstStd, M.Library / M.Baseline);
        if (M.Earlier > 0 && !M.Fast) WorstEarlier = std::min(WorstEarlier, M.Earlier / M.Library);
        Requests = Requests && M.Requests == M.StringKeys;
        Orders = Orders && (!M.Checked || M.Agrees);
    }
    std::printf("\nat n = %u the slowest row takes %.1f x the index sort (a yardstick, no target)\n", Largest,
                WorstStd);
    std::printf("targets:\n");
    if (WorstEarlier < 1e30)
        std::printf("  n = 10000, scan rows >= 25 x faster than earlier: worst %.0f x   %s\n", WorstEarlier,
                    WorstEarlier >= 25 ? "met" : "NOT MET");
    else
        std::printf("  n = 10000, scan rows >= 25 x faster than earlier: no scan rows run\n");
    std::printf("  text requests = string keys on every row:        %s\n", Requests ? "met" : "NOT MET");
    std::printf("  order = the earlier scan's on every row run:     %s\n", Orders ? "met" : "NOT MET");
}

/* Per family at the largest n: the path, the highest lib/idx of its orders and which, and
   that order's growth from the smallest n as a power of n; then the target, every family
   within 30 x the index sort (std::stable_sort wherever the keys are no total preorder). */
void PrintFamilies(const std::vector<Measured>& Rows, uint32_t Smallest, uint32_t Largest) {
    if (Smallest == Largest) return;
    std::printf("\nper family at n = %u: the highest lib/idx of its orders, and that order's growth from n = %u\n",
                Largest, Smallest);
    std::printf("%-18s %-6s %8s %-12s %8s\n", "family", "method", "lib/idx", "order", "growth");
    double Worst = 0;
    std::string WorstName;
    for (int F = 0; F < static_cast<int>(Family::Families); ++F) {
        const Measured* High = nullptr;
        for (const Measured& M : Rows)
            if (static_cast<int>(M.F) == F && M.N == Largest && (!High || M.Library / M.Baseline > High->Library / High->Baseline))
                High = &M;
        if (!High) continue;
        const Measured* Small = nullptr;
        for (const Measured& M : Rows)
            if (M.F == High->F && M.How == High->How && M.N == Smallest) Small = &M;
        const double Ratio = High->Library / High->Baseline;
        char Growth[32] = "-";
        if (Small) std::snprintf(Growth, sizeof Growth, "%.2f", std::log(High->Library / Small->Library) / std::log(double(Largest) / Smallest));
        std::printf("%-18s %-6s %8.2f %-12s %8s\n", FamilyNames[F], High->Fast ? "fast" : "scan", Ratio,
                    ArrangementNames[static_cast<int>(High->How)], Growth);
        if (Ratio > Worst) {
            Worst = Ratio;
            WorstName = std::string(FamilyNames[F]) + ", " + ArrangementNames[static_cast<int>(High->How)];
        }
    }
    std::printf("target: every family within 30 x the index sort at n = %u: worst %.1f x (%s)   %s\n", Largest, Worst,
                WorstName.c_str(), Worst <= 30 ? "met" : "NOT MET");
}

}  // namespace

void RunSortBenchmarks(const Options& Opt) {
    const std::vector<uint32_t> Sizes = Opt.Size      ? std::vector<uint32_t>{Opt.Size}
                                        : Opt.Quick ? std::vector<uint32_t>{2000}
                                                    : std::vector<uint32_t>{10000, 65535};
    std::printf(
        "ArraySort through the export, medians. index sort: std::sort of key numbers on the pre-fetched\n"
        "keys with the library's comparison, moving no records (* std::stable_sort, the keys being no\n"
        "strict weak order); the sorting libraries follow below. earlier: the selection\n"
        "sort's scan over CompareKeys that the library used before, run at 10,000 keys; its order\n"
        "must be the library's byte for byte.\n%s\n",
        Opt.KeepHeap ? "--keep-heap: the call's buffer stays in the heap between calls (no fresh pages).\n"
                     : "The call's buffer is a fresh block each call, as the DLL meets it.\n");
    if (Opt.KeepHeap) PinAllocator();
    PrintHeader();
    std::vector<Measured> Rows;
    const int Families = Opt.Only == "sort-fast" ? static_cast<int>(Family::FloatAmongStrings)
                                                 : static_cast<int>(Family::Families);
    for (int F = 0; F < Families; ++F)
        for (uint32_t N : Sizes)
            for (int How = 0; How < static_cast<int>(Arrangement::Arrangements); ++How) {
                if ((!Opt.Family.empty() && Opt.Family != FamilyNames[F]) ||
                    (!Opt.Order.empty() && Opt.Order != ArrangementNames[How]))
                    continue;
                const Measured M = MeasureOne(static_cast<Family>(F), static_cast<Arrangement>(How), N,
                                              N <= 10000);
                PrintRow(M);
                std::fflush(stdout);
                Rows.push_back(M);
            }
    PrintTargets(Rows, Sizes.back());
    PrintFamilies(Rows, Sizes.front(), Sizes.back());
    if (Opt.KeepHeap) RestoreAllocator();
}

int WriteSortScaling(const Options& Opt) {
    std::FILE* Out = std::fopen(Opt.ScalingFile.c_str(), "w");
    if (!Out) {
        std::fprintf(stderr, "zorbelbench: cannot write %s\n", Opt.ScalingFile.c_str());
        return 1;
    }
    std::fprintf(Out, "kind,n,earlier_seconds,library_seconds,earlier_extrapolated\n");
    const Family Kinds[] = {Family::Words, Family::Longs, Family::WordsTabSpace, Family::FloatAmongStrings,
                            Family::TextAmongLongs, Family::Mix, Family::FloatsBehindNaN};
    const char* const Names[] = {"strings", "longs", "words+tab+space", "float among strings",
                                 "numeric text among longs", "mix", "floats behind a NaN"};
    double Reference = 0; /* the library's seconds on strings at the largest n */
    const uint32_t Sizes[] = {250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 65535};
    for (size_t k = 0; k < sizeof Kinds / sizeof Kinds[0]; ++k) {
        Measured Known = {};
        for (uint32_t N : Sizes) {
            Measured M = MeasureOne(Kinds[k], Arrangement::Random, N, N <= 4000);
            const bool Extrapolated = N > 4000;
            if (!Extrapolated) Known = M;
            else M.Earlier = Known.Earlier * std::pow(static_cast<double>(N) / Known.N, 2);
            std::fprintf(Out, "%s,%u,%.6g,%.6g,%d\n", Names[k], N, M.Earlier, M.Library, Extrapolated ? 1 : 0);
            if (k == 0 && N == 65535) Reference = M.Library;
        }
    }
    /* n log n through the strings' time at the largest n, for reference */
    for (uint32_t N : Sizes)
        std::fprintf(Out, "n log n,%u,0,%.6g,0\n", N, Reference * N * std::log(N) / (65535 * std::log(65535.0)));
    std::fclose(Out);
    return 0;
}

}  // namespace bench
