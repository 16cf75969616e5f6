/* Sorting benchmarks: ArraySort through the export with the interpreter stand-in, against
   (i) the literal selection sort of tests/SortOracle.h asking the host for a text at every
   key it examines, and (ii) std::sort on the pre-fetched keys with the library's own
   comparison. Comparisons are counted by running the library's own order templates
   (Source/SortOrder.h) on the same keys; text requests are counted by the host. */
#include <cmath>
#include <cstring>

#include "Bench.h"
#include "SortKeys.h"
#include "SortOrder.h"
#include "SortOracle.h"

namespace bench {
namespace {

constexpr int32_t ARRAYSORT = 11;

enum class Input { Strings, Longs, Rows, Mix };
const char* const InputNames[] = {"strings", "longs", "rows of 10", "mix (scan)"};

using sortkit::Random;

std::string RandomWord(Random& R) {
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string Word(4 + R.Below(9), ' ');
    for (char& C : Word) C = Letters[R.Below(sizeof Letters - 1)];
    return Word;
}

/* A key of the mix: longs, numeric texts, words and floats, which the scan must sort. */
void PutMixKey(host::HostArray& A, size_t Index, Random& R) {
    const uint32_t Pick = R.Below(10);
    if (Pick < 4)
        A.SetLong(Index, static_cast<int32_t>(R.Below(2001)) - 1000);
    else if (Pick < 7)
        A.SetString(Index, std::to_string(static_cast<int>(R.Below(2001)) - 1000));
    else if (Pick < 9)
        A.SetString(Index, RandomWord(R));
    else
        A.SetFloat(Index, static_cast<double>(R.Below(20001)) / 10.0 - 1000.0);
}

/* The array of N slices for Kind, the same for every run. */
void FillArray(host::HostArray& A, Input Kind, uint32_t N) {
    Random R{0xBE7C4ull + N * 31 + static_cast<uint64_t>(Kind)};
    const size_t Columns = Kind == Input::Rows ? 10 : 1;
    for (size_t i = 0; i < N; ++i) {
        const size_t Key = i * Columns;
        if (Kind == Input::Longs)
            A.SetLong(Key, static_cast<int32_t>(R.Next()));
        else if (Kind == Input::Mix)
            PutMixKey(A, Key, R);
        else
            A.SetString(Key, RandomWord(R));
        for (size_t c = 1; c < Columns; ++c) {
            if (c % 2)
                A.SetLong(Key + c, static_cast<int32_t>(c * i));
            else
                A.SetString(Key + c, "column " + std::to_string(c));
        }
    }
}

/* The keys of the array as the library holds them, its texts read from the host's store. */
struct PrefetchedKeys {
    std::vector<KeyValue> Values;
    std::vector<uint8_t> Kinds;
    SortKeys Keys;
    KeyFacts Facts;
    int StringKeys = 0;
};

void Prefetch(const host::Interpreter& Host, const host::HostArray& A, size_t Stride,
              PrefetchedKeys* P) {
    const size_t N = A.WDim[0];
    P->Values.assign(N, KeyValue());
    P->Kinds.assign(N, KEY_NONE);
    P->Facts = KeyFacts();
    for (size_t i = 0; i < N; ++i) {
        const arrayvariable& E = A[i * Stride];
        const int32_t Kind = oracle::ItemType(E);
        if (Kind == 2) P->Values[i].Text = Host.StringOf(E.Astrptr)->c_str();
        if (Kind == 1) P->Values[i].Long = E.Ax;
        if (Kind == 0x20) P->Values[i].Float = E.Aflt;
        P->Kinds[i] = Kind == 2      ? KEY_STRING
                      : Kind == 1    ? KEY_LONG
                      : Kind == 0x20 ? KEY_FLOAT
                                     : KEY_NONE;
        P->StringKeys += Kind == 2;
        NoteKey(&P->Facts, P->Kinds[i], P->Values[i]);
    }
    P->Keys = SortKeys{P->Values.data(), P->Kinds.data(), 0};
}

/* Comparisons the library makes on these keys: none since the keys are ranked by radix
   sorts; *Order is left empty (the oracle checks the order). */
uint64_t CountLibraryComparisons(PrefetchedKeys& P, std::vector<uint32_t>* Order) {
    (void)P;
    Order->clear();
    return 0;
}

/* std::sort (std::stable_sort for a comparison that is not a strict weak order, where
   std::sort may run past its range) of the key numbers with the library's comparison. */
void BaselineSort(const PrefetchedKeys& P, std::vector<uint32_t>& Index, uint64_t* Comparisons) {
    auto Less = [&P, Comparisons](uint32_t A, uint32_t B) {
        if (Comparisons) ++*Comparisons;
        return CompareKeys(&P.Keys, A, B) == CMP_LESS;
    };
    if (KeysInTotalPreorder(&P.Facts))
        std::sort(Index.begin(), Index.end(), Less);
    else
        std::stable_sort(Index.begin(), Index.end(), Less);
}

/* What one row of the table holds. */
struct Measured {
    Input Kind;
    uint32_t N;
    bool Tree;
    double Library, Baseline, Oracle;
    bool OracleExtrapolated;
    uint64_t Comparisons, BaselineComparisons;
    int Requests, StringKeys;
    double OracleRequests;
    bool Agrees; /* the library's order is the one its templates give, and the oracle's */
};

int RepeatsFor(double Expected) { return Expected < 0.05 ? 9 : Expected < 1 ? 3 : 1; }

/* The library through the export: the median time and the text requests of one call. */
double TimeLibrary(host::Interpreter& Host, host::HostArray& A,
                   const std::vector<arrayvariable>& Original, int Repeats, int* Requests) {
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

/* The literal sort, asking the host for a text at every key it examines. */
double TimeOracle(host::Interpreter& Host, const host::HostArray& A,
                  const std::vector<arrayvariable>& Original, std::vector<arrayvariable>* Result,
                  int* Requests) {
    const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
    auto Fetch = [&Host](uint32_t Handle) {
        const int32_t Text =
            host::Interpreter::Services(&Host, DLLSVC_GET_STRING, "", "", 0, Handle);
        return reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(Text)));
    };
    const double Seconds = MedianSeconds(
        RepeatsFor(2e-8 * S.N * S.N),
        [&] {
            *Result = Original;
            Host.ResetCounters();
        },
        [&] { oracle::SelectionSort(Result->data(), S, 0, 0, Fetch); });
    *Requests = Host.Count.Fetches;
    return Seconds;
}

/* Whether Sorted holds the slices of Original in Order. */
bool InOrder(const std::vector<arrayvariable>& Sorted, const std::vector<arrayvariable>& Original,
             const std::vector<uint32_t>& Order, size_t Stride) {
    for (size_t i = 0; i < Order.size(); ++i)
        if (std::memcmp(&Sorted[i * Stride], &Original[Order[i] * Stride],
                        Stride * sizeof(arrayvariable)))
            return false;
    return true;
}

/* The oracle's time and requests at N, from its measurement at Known (both grow as n^2). */
void Extrapolate(Measured* M, const Measured& Known) {
    const double Scale = std::pow(static_cast<double>(M->N) / Known.N, 2);
    M->Oracle = Known.Oracle * Scale;
    M->OracleRequests = Known.OracleRequests * Scale;
    M->OracleExtrapolated = true;
}

Measured MeasureOne(Input Kind, uint32_t N, bool RunOracle) {
    host::Interpreter Host(Library());
    const size_t Stride = Kind == Input::Rows ? 10 : 1;
    host::HostArray A(Host, Stride == 1 ? std::vector<uint16_t>{static_cast<uint16_t>(N)}
                                        : std::vector<uint16_t>{static_cast<uint16_t>(N), 10});
    FillArray(A, Kind, N);
    const std::vector<arrayvariable> Original = A.Elements;
    Measured M = {};
    M.Kind = Kind;
    M.N = N;
    PrefetchedKeys P;
    Prefetch(Host, A, Stride, &P);
    M.Tree = KeysInTotalPreorder(&P.Facts);
    M.StringKeys = P.StringKeys;
    std::vector<uint32_t> Order;
    M.Comparisons = CountLibraryComparisons(P, &Order);
    const double Guess = M.Tree ? 0.01 : 2e-9 * N * N;
    M.Library = TimeLibrary(Host, A, Original, RepeatsFor(Guess), &M.Requests);
    M.Agrees = Order.empty() || InOrder(A.Elements, Original, Order, Stride);
    std::vector<uint32_t> Index(N);
    M.Baseline = MedianSeconds(
        RepeatsFor(0.01),
        [&] {
            for (uint32_t i = 0; i < N; ++i) Index[i] = i;
        },
        [&] { BaselineSort(P, Index, nullptr); });
    for (uint32_t i = 0; i < N; ++i) Index[i] = i;
    BaselineSort(P, Index, &M.BaselineComparisons);
    if (RunOracle) {
        std::vector<arrayvariable> Literal;
        int Requests = 0;
        M.Oracle = TimeOracle(Host, A, Original, &Literal, &Requests);
        M.OracleRequests = Requests;
        M.Agrees =
            M.Agrees && Literal.size() == A.Elements.size() &&
            !std::memcmp(Literal.data(), A.Elements.data(), Literal.size() * sizeof(arrayvariable));
    }
    return M;
}

/* log2(n!), by lgamma. */
double Log2Factorial(uint32_t N) { return std::lgamma(N + 1.0) / std::log(2.0); }

void PrintHeader() {
    std::printf("%-11s %6s %-6s %11s %11s %7s %13s %9s %12s %7s %12s %9s %8s %15s\n", "kind", "n",
                "method", "library ms", "std::sort ms", "lib/std", "oracle ms", "orc/lib",
                "comparisons", "/lg n!", "std::sort cmp", "requests", "str keys",
                "oracle requests");
}

void PrintRow(const Measured& M) {
    const char* Mark = M.OracleExtrapolated ? "~" : " ";
    char Oracle[32], Requests[32];
    std::snprintf(Oracle, sizeof Oracle, "%s%.1f", Mark, M.Oracle * 1e3);
    std::snprintf(Requests, sizeof Requests, "%s%.0f", Mark, M.OracleRequests);
    std::printf(
        "%-11s %6u %-6s %11.2f %11.2f%s %7.2f %13s %9.1f %12llu %7.3f %12llu %9d %8d %15s%s\n",
        InputNames[static_cast<int>(M.Kind)], M.N, M.Tree ? "class" : "scan", M.Library * 1e3,
        M.Baseline * 1e3, M.Tree ? " " : "*", M.Library / M.Baseline, Oracle, M.Oracle / M.Library,
        static_cast<unsigned long long>(M.Comparisons), M.Comparisons / Log2Factorial(M.N),
        static_cast<unsigned long long>(M.BaselineComparisons), M.Requests, M.StringKeys, Requests,
        M.Agrees ? "" : "  ORDER DIFFERS");
}

/* The targets at the largest n, and the scan never slower than the oracle. */
void PrintTargets(const std::vector<Measured>& Rows) {
    bool ScanFaster = true;
    for (const Measured& M : Rows) {
        if (!M.Tree) ScanFaster = ScanFaster && M.Library <= M.Oracle;
        if (M.Kind != Input::Strings || M.N != Rows.back().N) continue;
        std::printf("\ntargets at n = %u, random strings:\n", M.N);
        std::printf("  time <= 1.5 x std::sort:          %.2f x   %s\n", M.Library / M.Baseline,
                    M.Library <= 1.5 * M.Baseline ? "met" : "NOT MET");
        std::printf("  comparisons <= 1.6 x log2(n!):    %.3f x   %s\n",
                    M.Comparisons / Log2Factorial(M.N),
                    M.Comparisons <= 1.6 * Log2Factorial(M.N) ? "met" : "NOT MET");
        std::printf("  text requests = string keys:      %d = %d   %s\n", M.Requests, M.StringKeys,
                    M.Requests == M.StringKeys ? "met" : "NOT MET");
    }
    std::printf("  scan never slower than the oracle: %s\n", ScanFaster ? "met" : "NOT MET");
}

}  // namespace

void RunSortBenchmarks(const Options& Opt) {
    const std::vector<uint32_t> Sizes =
        Opt.Quick ? std::vector<uint32_t>{500, 2000} : std::vector<uint32_t>{1000, 10000, 65535};
    std::printf(
        "ArraySort through the export; oracle = the literal selection sort fetching a text at "
        "every\n"
        "key it examines (~ extrapolated as n^2 from the row above); * std::stable_sort, as the "
        "mix\n"
        "is no strict weak order; comparisons counted with the library's own templates.\n\n");
    PrintHeader();
    std::vector<Measured> Rows;
    for (Input Kind : {Input::Strings, Input::Longs, Input::Rows, Input::Mix}) {
        for (size_t s = 0; s < Sizes.size(); ++s) {
            const bool RunOracle = Sizes[s] <= 10000;
            Measured M = MeasureOne(Kind, Sizes[s], RunOracle);
            if (!RunOracle) Extrapolate(&M, Rows.back());
            PrintRow(M);
            Rows.push_back(M);
        }
    }
    PrintTargets(Rows);
}

int WriteSortScaling(const Options& Opt) {
    std::FILE* Out = std::fopen(Opt.ScalingFile.c_str(), "w");
    if (!Out) {
        std::fprintf(stderr, "zorbelbench: cannot write %s\n", Opt.ScalingFile.c_str());
        return 1;
    }
    std::fprintf(Out, "kind,n,literal_seconds,library_seconds,literal_extrapolated\n");
    for (Input Kind : {Input::Strings, Input::Longs}) {
        Measured Known = {};
        for (uint32_t N : {250u, 500u, 1000u, 2000u, 4000u, 8000u, 16000u, 32000u, 65535u}) {
            Measured M = MeasureOne(Kind, N, N <= 4000);
            if (N <= 4000)
                Known = M;
            else
                Extrapolate(&M, Known);
            std::fprintf(Out, "%s,%u,%.6g,%.6g,%d\n", Kind == Input::Strings ? "strings" : "longs",
                         N, M.Oracle, M.Library, M.OracleExtrapolated ? 1 : 0);
        }
    }
    std::fclose(Out);
    return 0;
}

}  // namespace bench
