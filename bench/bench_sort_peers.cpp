/* The sort against the best sorting libraries: six workloads at 65,535 and 4,096 keys,
   ArraySort through the export (its buffer a fresh block each call, and warm) against typed
   std::sort and std::stable_sort of (key, index) pairs and Boost.Sort's spreadsort, pdqsort
   and flat_stable_sort on the same pre-fetched keys, each moving the records into the order
   it found as the DLL does; and the limit: one read of every key, the host's one fetch per
   text, one copy of the storage. The methods take turns round by round, caches evicted
   before each, and every figure is a median. */
#include <boost/sort/flat_stable_sort/flat_stable_sort.hpp>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/spreadsort.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "ArrayAccess.h"
#include "Bench.h"
#include "SortOracle.h"
#include "portable/PortableMemory.h"

namespace bench {
namespace {

constexpr int32_t ARRAYSORT = 11;
using sortkit::Random;

enum class Workload { Longs, Floats, Words, Paths, NumericTexts, Rows, Workloads };
const char* const WorkloadNames[] = {"random longs", "random floats", "words", "paths", "numeric texts",
                                     "rows of 10"};

/* The words of Debian's wamerican list, read once. */
const std::vector<std::string>& WordList() {
    static std::vector<std::string> Words;
    if (Words.empty()) {
        std::ifstream In("/usr/share/dict/american-english");
        for (std::string Line; std::getline(In, Line);)
            if (!Line.empty()) Words.push_back(Line);
        if (Words.empty()) {
            std::fprintf(stderr, "zorbelbench: no word list at /usr/share/dict/american-english (wamerican)\n");
            std::exit(1);
        }
    }
    return Words;
}

/* N words of the list in random order, each at most once while the list lasts. */
std::vector<std::string> RandomWords(uint32_t N, Random& R) {
    std::vector<std::string> Words = WordList();
    for (size_t i = Words.size() - 1; i > 0; --i) std::swap(Words[i], Words[R.Below(static_cast<uint32_t>(i + 1))]);
    while (Words.size() < N) Words.push_back(Words[R.Below(static_cast<uint32_t>(Words.size()))]);
    Words.resize(N);
    return Words;
}

/* A text of 1 to 40 bytes like a file's path: a few roots and folders shared by many. */
std::string RandomPath(Random& R) {
    static const char* const Roots[] = {"C:\\Program Files\\", "C:\\Users\\anna\\Documents\\", "C:\\Users\\bob\\",
                                        "C:\\Windows\\System32\\", "D:\\data\\2026\\", "src\\", "\\\\server\\share\\",
                                        "C:\\temp\\"};
    static const char* const Folders[] = {"bin", "lib", "include", "docs", "old", "backup", "photos", "music",
                                          "reports", "drivers", "config", "x86", "cache", "logs", "tests", "build"};
    const std::vector<std::string>& Words = WordList();
    std::string Path = Roots[R.Below(8)];
    for (uint32_t Depth = R.Below(4); Depth > 0; --Depth) Path += std::string(Folders[R.Below(16)]) + "\\";
    Path += Words[R.Below(static_cast<uint32_t>(Words.size()))] + (R.Chance(50) ? ".txt" : ".dll");
    if (R.Chance(5)) Path.resize(1 + R.Below(static_cast<uint32_t>(Path.size())));
    if (Path.size() > 40) Path.resize(40);
    return Path;
}

/* The array of workload W with N keys, the same for every run; its stride in records. */
size_t FillWorkload(host::HostArray& A, Workload W, uint32_t N) {
    Random R{0x9EE75ull + N * 13 + static_cast<uint64_t>(W) * 101};
    const size_t Stride = W == Workload::Rows ? 10 : 1;
    std::vector<std::string> Words;
    if (W == Workload::Words || W == Workload::Rows) Words = RandomWords(N, R);
    for (uint32_t i = 0; i < N; ++i) {
        const size_t At = i * Stride;
        switch (W) {
            case Workload::Longs: A.SetLong(At, static_cast<int32_t>(R.Next())); break;
            case Workload::Floats:
                A.SetFloat(At, (static_cast<double>(R.Next()) - 2147483648.0) / (1.0 + R.Below(1000)));
                break;
            case Workload::Paths: A.SetString(At, RandomPath(R)); break;
            case Workload::NumericTexts: A.SetString(At, std::to_string(R.Below(10000000))); break;
            default: A.SetString(At, Words[i]);
        }
        for (size_t c = 1; c < Stride; ++c) {
            if (c % 2) A.SetLong(At + c, static_cast<int32_t>(c * i));
            else A.SetString(At + c, "column " + std::to_string(c));
        }
    }
    return Stride;
}

/* Typed (key, index) pairs, as a program that sorts these keys itself would hold them. */
struct LongPair {
    int32_t Key;
    uint32_t Index;
};
struct FloatPair {
    double Key;
    uint32_t Index;
};
struct TextPair {
    const unsigned char* Text;
    uint32_t Length;
    uint32_t Index;
};

struct LongLess {
    bool operator()(const LongPair& A, const LongPair& B) const { return A.Key < B.Key; }
};
struct FloatLess {
    bool operator()(const FloatPair& A, const FloatPair& B) const { return A.Key < B.Key; }
};
struct TextLess {
    bool operator()(const TextPair& A, const TextPair& B) const {
        const uint32_t Shared = A.Length < B.Length ? A.Length : B.Length;
        const int Code = std::memcmp(A.Text, B.Text, Shared);
        return Code ? Code < 0 : A.Length < B.Length;
    }
};
struct LongShift {
    int32_t operator()(const LongPair& X, unsigned Offset) const { return X.Key >> Offset; }
};
struct FloatShift {
    int64_t operator()(const FloatPair& X, unsigned Offset) const {
        return boost::sort::spreadsort::float_mem_cast<double, int64_t>(X.Key) >> Offset;
    }
};
struct TextByte {
    unsigned char operator()(const TextPair& X, size_t Offset) const { return X.Text[Offset]; }
};
struct TextLength {
    size_t operator()(const TextPair& X) const { return X.Length; }
};

enum Peer { STD_SORT, STD_STABLE, SPREADSORT, PDQSORT, FLAT_STABLE, Peers };
const char* const PeerNames[] = {"std::sort", "std::stable", "spreadsort", "pdqsort", "flat_stable"};

template <class Pair, class Less>
void SortBy(Peer P, std::vector<Pair>& Pairs, Less L) {
    switch (P) {
        case STD_SORT: std::sort(Pairs.begin(), Pairs.end(), L); break;
        case STD_STABLE: std::stable_sort(Pairs.begin(), Pairs.end(), L); break;
        case PDQSORT: boost::sort::pdqsort(Pairs.begin(), Pairs.end(), L); break;
        case FLAT_STABLE: boost::sort::flat_stable_sort(Pairs.begin(), Pairs.end(), L); break;
        default: break;
    }
}

void SortPairs(Peer P, std::vector<LongPair>& Pairs) {
    if (P == SPREADSORT) boost::sort::spreadsort::integer_sort(Pairs.begin(), Pairs.end(), LongShift(), LongLess());
    else SortBy(P, Pairs, LongLess());
}
void SortPairs(Peer P, std::vector<FloatPair>& Pairs) {
    if (P == SPREADSORT) boost::sort::spreadsort::float_sort(Pairs.begin(), Pairs.end(), FloatShift(), FloatLess());
    else SortBy(P, Pairs, FloatLess());
}
void SortPairs(Peer P, std::vector<TextPair>& Pairs) {
    if (P == SPREADSORT)
        boost::sort::spreadsort::string_sort(Pairs.begin(), Pairs.end(), TextByte(), TextLength(), TextLess());
    else SortBy(P, Pairs, TextLess());
}

/* One workload's array and everything the methods need of it, every buffer of the peers
   allocated and touched before the clock starts. */
struct Bench {
    host::Interpreter Host{Library()};
    host::HostArray A;
    std::vector<arrayvariable> Original, Copy;
    size_t Stride = 1;
    uint32_t N = 0;
    Workload W = Workload::Longs;
    std::vector<LongPair> Longs, LongWork;
    std::vector<FloatPair> Floats, FloatWork;
    std::vector<TextPair> Texts, TextWork;
    Bench(Workload Which, uint32_t Count)
        : A(Host, Which == Workload::Rows ? std::vector<uint16_t>{static_cast<uint16_t>(Count), 10}
                                          : std::vector<uint16_t>{static_cast<uint16_t>(Count)}),
          N(Count), W(Which) {
        Stride = FillWorkload(A, W, N);
        Original = Copy = A.Elements;
        for (uint32_t i = 0; i < N; ++i) {
            const arrayvariable& E = A[i * Stride];
            if (W == Workload::Longs) Longs.push_back({E.Ax, i});
            else if (W == Workload::Floats) Floats.push_back({E.Aflt, i});
            else {
                const std::string* S = Host.StringOf(E.Astrptr);
                Texts.push_back({reinterpret_cast<const unsigned char*>(S->c_str()), static_cast<uint32_t>(S->size()), i});
            }
        }
        LongWork = Longs;
        FloatWork = Floats;
        TextWork = Texts;
    }

    /* Moves the records into the order of the sorted pairs: one copy of the storage, then
       each slice from the copy to its place. */
    template <class Pair>
    void MoveRecords(const std::vector<Pair>& Sorted) {
        const size_t Bytes = Stride * sizeof(arrayvariable);
        std::memcpy(Copy.data(), A.Elements.data(), A.Elements.size() * sizeof(arrayvariable));
        for (uint32_t p = 0; p < N; ++p)
            std::memcpy(&A.Elements[p * Stride], &Copy[Sorted[p].Index * Stride], Bytes);
    }
    template <class Pair>
    void RunPeer(Peer P, const std::vector<Pair>& Keys, std::vector<Pair>& Work) {
        Work = Keys;
        SortPairs(P, Work);
        MoveRecords(Work);
    }
    void Peer_(Peer P) {
        if (W == Workload::Longs) RunPeer(P, Longs, LongWork);
        else if (W == Workload::Floats) RunPeer(P, Floats, FloatWork);
        else RunPeer(P, Texts, TextWork);
    }
    bool Library_() {
        std::vector<vipervariable> Args = {A.Record()};
        return Host.Call(ARRAYSORT, Args).Code == 0;
    }
    /* The least any sort must do here: read every key from its record (fetching each text
       from the host once), and copy the storage once. */
    uint32_t Limit() {
        uint32_t Sum = 0;
        for (uint32_t i = 0; i < N; ++i) {
            const arrayvariable* E = &A.Elements[i * Stride];
            if (ArrayItemType(E) == ITEM_STRING)
                Sum += *reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(static_cast<uint32_t>(
                    host::Interpreter::Services(&Host, DLLSVC_GET_STRING, "", "", 0, E->Astrptr))));
            else Sum += static_cast<uint32_t>(E->Ax);
        }
        std::memcpy(Copy.data(), A.Elements.data(), A.Elements.size() * sizeof(arrayvariable));
        return Sum;
    }
    /* The keys in the storage as they stand, as texts without their trailing spaces (which
       the library's comparison ignores), for comparing two orders. */
    std::vector<std::string> KeysNow() const {
        std::vector<std::string> Keys;
        for (uint32_t i = 0; i < N; ++i) {
            const arrayvariable& E = A.Elements[i * Stride];
            if (W == Workload::Longs) Keys.push_back(std::to_string(E.Ax));
            else if (W == Workload::Floats) Keys.push_back(std::to_string(E.Aflt));
            else Keys.push_back(*Host.StringOf(E.Astrptr));
            while (!Keys.back().empty() && Keys.back().back() == ' ') Keys.back().pop_back();
        }
        return Keys;
    }
};

/* Writes over a block larger than the last-level cache, so that no method finds the keys
   or its buffer left in the cache by the one before. */
void EvictCaches() {
    static std::vector<uint32_t> Block(48u << 18); /* 48 MB */
    static uint32_t Round = 0;
    ++Round;
    for (size_t i = 0; i < Block.size(); i += 16) Block[i] = Round;
}

/* The methods of one row, in the order they take turns. */
enum Method { LIB_FRESH, LIB_WARM, LIMIT, PEER0, Methods = PEER0 + Peers };

struct PeerRow {
    Workload W;
    uint32_t N;
    double Median[Methods];
    uint32_t BufferBytes;
    bool Ok, Same;
};

double Median(std::vector<double> T) {
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
}

template <class Fn>
double Timed(Fn&& Work) {
    const auto Start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

/* Rounds of every method in turn. The library's fresh buffer: glibc's default thresholds
   map a block of this size anew for each call, as Windows' heap does above 512 KB; warm:
   the block stays in the heap (a call before each timed one warms it). */
PeerRow MeasureWorkload(Workload W, uint32_t N, int Rounds) {
    Bench B(W, N);
    PeerRow Row = {W, N, {}, 0, true, true};
    std::vector<double> Times[Methods];
    std::vector<std::string> LibraryKeys;
    for (int Round = 0; Round < Rounds; ++Round) {
        for (int M = 0; M < Methods; ++M) {
            B.A.Elements = B.Original;
            if (M == LIB_FRESH) RestoreAllocator();
            else PinAllocator();
            if (M == LIB_WARM) {
                Row.Ok = B.Library_() && Row.Ok;
                B.A.Elements = B.Original;
            }
            EvictCaches();
            uint32_t Sink = 0;
            if (M == LIB_FRESH || M == LIB_WARM) Times[M].push_back(Timed([&] { Row.Ok = B.Library_() && Row.Ok; }));
            else if (M == LIMIT) Times[M].push_back(Timed([&] { Sink = B.Limit(); }));
            else Times[M].push_back(Timed([&] { B.Peer_(static_cast<Peer>(M - PEER0)); }));
            asm volatile("" : : "r"(Sink));
            if (Round == 0 && M == LIB_FRESH) {
                Row.BufferBytes = PortableLastAllocationSize();
                LibraryKeys = B.KeysNow();
            }
            if (Round == 0 && M >= PEER0) Row.Same = Row.Same && B.KeysNow() == LibraryKeys;
        }
    }
    PinAllocator();
    for (int M = 0; M < Methods; ++M) Row.Median[M] = Median(Times[M]);
    return Row;
}

double BestPeer(const PeerRow& R, int* Which) {
    *Which = PEER0;
    for (int M = PEER0; M < Methods; ++M)
        if (R.Median[M] < R.Median[*Which]) *Which = M;
    return R.Median[*Which];
}

void PrintPeerRow(const PeerRow& R) {
    int Best;
    const double BestTime = BestPeer(R, &Best);
    std::printf("%-14s %6u %8.2f %8.2f", WorkloadNames[static_cast<int>(R.W)], R.N, R.Median[LIB_FRESH] * 1e3,
                R.Median[LIB_WARM] * 1e3);
    for (int M = PEER0; M < Methods; ++M) std::printf(" %11.2f", R.Median[M] * 1e3);
    std::printf(" %7.2f  %-11s %5.2f %5.2f %6.1f %s\n", R.Median[LIMIT] * 1e3, PeerNames[Best - PEER0],
                R.Median[LIB_FRESH] / BestTime, R.Median[LIB_WARM] / BestTime,
                static_cast<double>(R.BufferBytes) / R.N, !R.Ok ? "ERROR" : R.Same ? "same" : "DIFFERS");
}

/* The targets: at 65,535 keys the library with a fresh buffer, at 4,096 with a warm one, no
   slower than the best peer on every workload; the buffer within 44 bytes a key. */
void PrintPeerTargets(const std::vector<PeerRow>& Rows) {
    const uint32_t Large = 65535;
    double WorstLarge = 0, WorstSmall = 0, Bytes = 0;
    bool Orders = true;
    for (const PeerRow& R : Rows) {
        int Best;
        const double BestTime = BestPeer(R, &Best);
        if (R.N == Large) WorstLarge = std::max(WorstLarge, R.Median[LIB_FRESH] / BestTime);
        else WorstSmall = std::max(WorstSmall, R.Median[LIB_WARM] / BestTime);
        Bytes = std::max(Bytes, static_cast<double>(R.BufferBytes) / R.N);
        Orders = Orders && R.Ok && R.Same;
    }
    std::printf("\ntargets against the best peer:\n");
    std::printf("  n = %u, fresh buffer, library / best <= 1.0:  worst %.2f   %s\n", Large, WorstLarge,
                WorstLarge == 0 ? "not run" : WorstLarge <= 1.0 ? "met" : "NOT MET");
    std::printf("  n = 4096, warm buffer, library / best <= 1.0:   worst %.2f   %s\n", WorstSmall,
                WorstSmall == 0 ? "not run" : WorstSmall <= 1.0 ? "met" : "NOT MET");
    std::printf("  buffer <= 44 bytes a key (and one slice):      most %.1f   %s\n", Bytes,
                Bytes <= 44.0 + 200.0 / 4096 ? "met" : "NOT MET");
    std::printf("  every peer's keys in the library's order:      %s\n", Orders ? "met" : "NOT MET");
}

}  // namespace

void RunPeerBenchmarks(const Options& Opt) {
    const std::vector<uint32_t> Sizes = Opt.Quick ? std::vector<uint32_t>{4096} : std::vector<uint32_t>{65535, 4096};
    std::printf(
        "\nArraySort against sorting libraries, ms, medians of rounds in which every method takes its turn\n"
        "(caches evicted before each). lib fresh: the call's buffer a fresh block (as the DLL meets it\n"
        "above 512 KB); lib warm: the block stays in the heap. Peers: typed (key, index) pairs built from\n"
        "the pre-fetched keys, sorted, the records moved into that order through one copy of the storage;\n"
        "their buffers warm. limit: one read of every key, the host's one fetch per text, one copy of\n"
        "the storage. B/key: the library's buffer.\n");
    std::printf("%-14s %6s %8s %8s", "workload", "n", "lib fresh", "warm");
    for (int P = 0; P < Peers; ++P) std::printf(" %11s", PeerNames[P]);
    std::printf(" %7s  %-11s %5s %5s %6s %s\n", "limit", "best peer", "fr/b", "wa/b", "B/key", "order");
    std::vector<PeerRow> Rows;
    for (uint32_t N : Sizes)
        for (int W = 0; W < static_cast<int>(Workload::Workloads); ++W) {
            const PeerRow R = MeasureWorkload(static_cast<Workload>(W), N, N > 10000 ? 9 : 21);
            PrintPeerRow(R);
            std::fflush(stdout);
            Rows.push_back(R);
        }
    PrintPeerTargets(Rows);
    RestoreAllocator();
}

}  // namespace bench
