/* The sort's two ways to its order, through the export against the oracle (the literal
   selection sort of tests/kit/SortOracle.h): key sets that are a total preorder only by the exact
   test of the texts (words with a tab text and a trailing-space text, tab-separated lines
   with trailing spaces), key sets that take the scan (a float among texts, a numeric text
   among longs, half numeric texts, the mix with and without keys without value, floats
   behind a NaN, texts with interleaving cores) in random, reversed, organ-pipe, descending-
   run and interleaved orders, at sizes around the scan's block and group boundaries, rows
   on both ways; a failed fetch at every string key; one text request per string key. */
#include <algorithm>
#include <cmath>
#include <limits>

#include "SortOracle.h"
#include "TestHost.h"

using sortkit::Value;
using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::FN_ARRAYSORT;
using zorbeltest::FN_ARRAYSORTNC;

namespace {

using sortkit::Random;

std::string Word(Random& R) {
    static const char Letters[] = "abcdeABCDE019xyz";
    std::string W(1 + R.Below(6), 'a');
    for (char& C : W) C = Letters[R.Below(sizeof Letters - 1)];
    return W;
}

enum Family {
    WORDS_TAB_SPACE, TAB_LINES, FLOAT_AMONG_TEXTS, TEXT_AMONG_LONGS, HALF_NUMERIC, MIX, MIX_NONE,
    FLOATS_NAN, INTERLEAVING_CORES, FAMILIES
};
const char* const FamilyNames[FAMILIES] = {"words, a tab text, a trailing-space text",
    "tab-separated lines with trailing spaces", "a float among texts", "a numeric text among longs",
    "half longs, half numeric texts", "the mix", "the mix with keys without value",
    "floats behind a NaN", "texts with interleaving cores"};
constexpr int FirstScanFamily = FLOAT_AMONG_TEXTS;

Value MixValue(Random& R, bool None) {
    if (None && R.Chance(10)) return sortkit::None();
    const uint32_t Pick = R.Below(10);
    if (Pick < 4) return sortkit::Long(static_cast<int32_t>(R.Below(41)) - 20);
    if (Pick < 7) return sortkit::Str(std::to_string(static_cast<int>(R.Below(41)) - 20));
    if (Pick < 9) return sortkit::Str(Word(R));
    return sortkit::Float(static_cast<double>(R.Below(81)) / 2.0 - 20.0);
}

/* N keys of family F, in no particular order; small alphabets so that equal keys abound. */
std::vector<Value> FamilyKeys(int F, size_t N, Random& R) {
    static const char* const Tails[] = {"", "\t", " ", "\tx", "  "};
    std::vector<Value> Keys;
    std::string Core = "w";
    for (size_t i = 0; i < N; ++i) {
        switch (F) {
            case WORDS_TAB_SPACE: case FLOAT_AMONG_TEXTS: Keys.push_back(sortkit::Str(Word(R))); break;
            case TAB_LINES: {
                std::string Line = Word(R) + "\t" + Word(R);
                if (R.Chance(40)) Line.append(1 + R.Below(2), ' ');
                Keys.push_back(sortkit::Str(Line));
                break;
            }
            case TEXT_AMONG_LONGS: Keys.push_back(sortkit::Long(static_cast<int32_t>(R.Below(200)) - 100)); break;
            case HALF_NUMERIC: {
                const int V = static_cast<int>(R.Below(200)) - 100;
                Keys.push_back(i % 2 ? sortkit::Str(std::to_string(V)) : sortkit::Long(V));
                break;
            }
            case MIX: case MIX_NONE: Keys.push_back(MixValue(R, F == MIX_NONE)); break;
            case FLOATS_NAN: Keys.push_back(sortkit::Float(static_cast<double>(R.Below(400)) / 4.0 - 50.0)); break;
            default:
                if (i % 5 == 0) Core = Word(R);
                Keys.push_back(sortkit::Str(Core + Tails[R.Below(5)]));
        }
    }
    if (F == WORDS_TAB_SPACE && N > 2) {
        Keys[R.Below(static_cast<uint32_t>(N))] = sortkit::Str("tab\there");
        Keys[R.Below(static_cast<uint32_t>(N))] = sortkit::Str("space after ");
    }
    if (F == FLOAT_AMONG_TEXTS) Keys[R.Below(static_cast<uint32_t>(N))] = sortkit::Float(2.5);
    if (F == TEXT_AMONG_LONGS) Keys[R.Below(static_cast<uint32_t>(N))] = sortkit::Str("42");
    return Keys;
}

/* A plain order to arrange keys by (not the library's): none, numbers, texts by bytes. */
bool ProxyLess(const Value& A, const Value& B) {
    auto Group = [](const Value& V) {
        int32_t Ignored;
        if (V.Is == sortkit::Kind::String) return oracle::NumericValue(V.S.c_str(), &Ignored) ? 1 : 2;
        return V.Is == sortkit::Kind::None ? 0 : 1;
    };
    auto Number = [](const Value& V) {
        int32_t N = 0;
        if (V.Is == sortkit::Kind::String) oracle::NumericValue(V.S.c_str(), &N);
        return V.Is == sortkit::Kind::Long ? V.L : V.Is == sortkit::Kind::Float ? V.F : N;
    };
    if (Group(A) != Group(B)) return Group(A) < Group(B);
    if (Group(A) == 1) return Number(A) < Number(B);
    return A.S < B.S;
}

enum Arrangement { RANDOM, REVERSED, ORGAN_PIPE, DESCENDING_RUNS, INTERLEAVED_REVERSED, ARRANGEMENTS };
const char* const ArrangementNames[ARRANGEMENTS] = {"random", "reversed", "organ pipe", "descending runs",
                                                    "interleaved reversed"};

void Arrange(std::vector<Value>& Keys, int How, Random& R) {
    const size_t N = Keys.size();
    if (How == RANDOM) {
        for (size_t i = N; i > 1; --i) std::swap(Keys[i - 1], Keys[R.Below(static_cast<uint32_t>(i))]);
        return;
    }
    std::stable_sort(Keys.begin(), Keys.end(), ProxyLess);
    std::vector<Value> Out;
    if (How == REVERSED) Out.assign(Keys.rbegin(), Keys.rend());
    if (How == ORGAN_PIPE) {
        for (size_t i = 0; i < N; i += 2) Out.push_back(Keys[i]);
        for (size_t i = N % 2 ? N - 2 : N - 1; i < N; i -= 2) Out.push_back(Keys[i]);
    }
    if (How == DESCENDING_RUNS)
        for (size_t First = 0; First < N; First += 37)
            for (size_t i = std::min(N, First + 37); i > First; --i) Out.push_back(Keys[i - 1]);
    if (How == INTERLEAVED_REVERSED)
        for (size_t i = 0; i < N; ++i) Out.push_back(Keys[i % 2 ? N - 1 - i / 2 : (N + 1) / 2 - 1 - i / 2]);
    Keys = Out;
}

/* The array of Keys as slices of Columns elements (the key first, then columns that tell
   the rows apart). */
void Fill(host::HostArray& A, const std::vector<Value>& Keys, size_t Columns) {
    for (size_t i = 0; i < Keys.size(); ++i) {
        sortkit::Put(A, i * Columns, Keys[i]);
        for (size_t c = 1; c < Columns; ++c)
            sortkit::Put(A, i * Columns + c, c % 2 ? sortkit::Long(static_cast<int32_t>(i)) : sortkit::Str("r"));
    }
}

std::vector<uint16_t> DimsOf(size_t N, size_t Columns) {
    if (Columns == 1) return {static_cast<uint16_t>(N)};
    return {static_cast<uint16_t>(N), static_cast<uint16_t>(Columns)};
}

/* Sorts A through the export and against the oracle; "" when they agree, with one text
   request for each string key. */
std::string AgainstOracle(host::Interpreter& Host, host::HostArray& A, int32_t Ident, int32_t Descending) {
    const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
    std::vector<arrayvariable> Want;
    const sortkit::Direction Dir = sortkit::Given(Descending);
    if (!sortkit::OracleStorage(Host, A, Dir, Ident == FN_ARRAYSORTNC, &Want)) return "the oracle lacks a text";
    const int Strings = sortkit::StringKeys(A);
    Host.ResetCounters();
    const host::Result R = sortkit::CallSort(Host, A, Ident, Dir);
    std::string Why;
    if (R.Code != 0 || R.Record.x != 1) Why += "result " + Describe(R) + "; ";
    if (Host.Count.Fetches != Strings)
        Why += std::to_string(Host.Count.Fetches) + " text requests for " + std::to_string(Strings) + " string keys; ";
    return Why + sortkit::StorageDifference(Host, A.Elements, Want, S);
}

using SortPaths = ExtenderTest;

/* Every family in every arrangement at sizes around the blocks and groups of the scan, in
   both directions and case modes, 1-D and as rows of three. */
TEST_F(SortPaths, EveryFamilyInEveryOrderMatchesTheOracle) {
    const size_t Sizes[] = {2, 3, 5, 31, 32, 33, 63, 64, 65, 129, 255, 256, 257, 1023, 1025};
    int Failures = 0;
    for (int F = 0; F < FAMILIES; ++F)
        for (int How = 0; How < ARRANGEMENTS; ++How)
            for (size_t s = 0; s < sizeof Sizes / sizeof Sizes[0] && Failures < 5; ++s) {
                Random R{0x9A7Bu + static_cast<uint64_t>(F) * 131 + How * 17 + s};
                std::vector<Value> Keys = FamilyKeys(F, Sizes[s], R);
                Arrange(Keys, How, R);
                if (F == FLOATS_NAN) Keys[0] = sortkit::Float(std::numeric_limits<double>::quiet_NaN());
                const int Mode = static_cast<int>((How + s) % 4);
                const size_t Columns = s % 3 == 2 ? 3 : 1;
                host::HostArray A(Host, DimsOf(Keys.size(), Columns));
                Fill(A, Keys, Columns);
                const std::string Before = sortkit::ShowKeys(Host, A.Elements, oracle::ShapeOf(A.WDim, A.CDims));
                const std::string Why = AgainstOracle(Host, A, Mode & 1 ? FN_ARRAYSORTNC : FN_ARRAYSORT, Mode & 2 ? 1 : 0);
                if (Why.empty()) continue;
                ++Failures;
                ADD_FAILURE() << FamilyNames[F] << ", " << ArrangementNames[How] << ", n " << Sizes[s] << ", "
                              << Columns << " columns, mode " << Mode << ": " << Why
                              << (Sizes[s] <= 40 ? "\n  before: " + Before : std::string());
            }
}

/* A few thousand keys of each family, random order, both directions. */
TEST_F(SortPaths, ThousandsOfKeysMatchTheOracle) {
    for (int F = 0; F < FAMILIES; ++F)
        for (int32_t Descending = 0; Descending < 2; ++Descending) {
            Random R{0x7110u + static_cast<uint64_t>(F) * 2 + Descending};
            std::vector<Value> Keys = FamilyKeys(F, 2500 + R.Below(1000), R);
            Arrange(Keys, RANDOM, R);
            if (F == FLOATS_NAN) Keys[0] = sortkit::Float(std::numeric_limits<double>::quiet_NaN());
            host::HostArray A(Host, DimsOf(Keys.size(), 1));
            Fill(A, Keys, 1);
            EXPECT_EQ("", AgainstOracle(Host, A, F % 2 ? FN_ARRAYSORTNC : FN_ARRAYSORT, Descending))
                << FamilyNames[F] << (Descending ? ", descending" : ", ascending") << ", n " << Keys.size();
        }
}

/* The exact text test decides the examples, and the test of numeric texts beside
   longs its own: with them the keys take the fast path (an order equal to the oracle's is
   all the export shows; which way was taken is shown by the ranking's unit test), and
   mixed with a text that breaks the preorder, the scan. */
TEST_F(SortPaths, TabAndTrailingSpaceTextsAmongWordsMatchTheOracle) {
    using sortkit::Long;
    using sortkit::Str;
    const struct {
        const char* Label;
        std::vector<Value> Keys;
    } Cases[] = {
        {"words, a tab text, a trailing-space text",
         {Str("pear"), Str("fig\tjam"), Str("apple"), Str("kiwi "), Str("apple"), Str("kiwi"), Str("Fig")}},
        {"tab-separated lines, trailing spaces",
         {Str("b\ta "), Str("a\tb"), Str("a\tb  "), Str("a\tc"), Str("a\tb "), Str("a")}},
        {"abc, abc-tab, abc-spaces: intransitive",
         {Str("abc  "), Str("abd"), Str("abc\t"), Str("abc"), Str("ab"), Str("abc ")}},
        {"an empty, a blank and a tab-indented line",
         {Str("x"), Str(""), Str("\tindented"), Str("   "), Str("y "), Str("")}},
        {"one numeric text among longs",
         {Long(7), Str("42"), Long(42), Long(-3), Long(42), Long(100)}},
        {"numeric texts and words among longs, texts in the values' order",
         {Str("abc"), Long(7), Str("300"), Str("-1"), Long(300), Str("abc "), Str("42"), Long(-1)}},
        {"9 and 10 among longs: the texts' order is not the values'",
         {Long(9), Str("10"), Long(10), Str("9"), Long(1), Str("9")}},
        {"42 and 042 among longs", {Str("042"), Long(42), Str("42"), Long(41), Str("42")}},
    };
    for (const auto& C : Cases)
        for (int Mode = 0; Mode < 4; ++Mode) {
            host::HostArray A(Host, {static_cast<uint16_t>(C.Keys.size()), 2});
            Fill(A, C.Keys, 2);
            EXPECT_EQ("", AgainstOracle(Host, A, Mode & 1 ? FN_ARRAYSORTNC : FN_ARRAYSORT, Mode & 2 ? 1 : 0))
                << C.Label << ", mode " << Mode;
        }
}

/* Arrays whose keys not yet placed become a total preorder part way through the scan (the
   scan then finishes by classes), and some that never do, at sizes past the scan's blocks,
   and a cluster too large to replay, which the scan of its keys alone orders, in every mode,
   1-D and as rows of two: the oracle's order. */
TEST_F(SortPaths, ScansWhoseRestBecomesATotalPreorderMatchTheOracle) {
    using sortkit::Float;
    using sortkit::Long;
    using sortkit::None;
    using sortkit::Str;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* Label;
        size_t N;
        Value (*Key)(size_t i, Random& R); /* the key at i before the odd keys go in */
        std::vector<std::pair<size_t, Value>> Odd; /* keys put in at fixed positions */
    } Cases[] = {
        {"a NaN first, then floats", 300, [](size_t, Random& R) { return Float(R.Below(90) / 4.0); }, {{0, Float(NaN)}}},
        {"a NaN in the middle of floats", 300, [](size_t, Random& R) { return Float(R.Below(90) / 4.0 - 5); },
         {{150, Float(NaN)}}},
        {"two NaNs and keys without value", 300,
         [](size_t i, Random& R) { return i % 7 ? Float(R.Below(50) / 2.0) : None(); },
         {{3, Float(NaN)}, {200, Float(NaN)}}},
        {"a float among words", 300, [](size_t, Random& R) { return Str(Word(R)); }, {{120, Float(2.5)}}},
        {"42 and 042 among longs", 300, [](size_t, Random& R) { return Long(static_cast<int32_t>(R.Below(90))); },
         {{5, Str("042")}, {250, Str("42")}}},
        {"numeric texts, longs and words, a float last", 300,
         [](size_t i, Random& R) {
             return i % 3 == 0 ? Str(std::to_string(R.Below(30))) : i % 3 == 1 ? Long(static_cast<int32_t>(R.Below(30)))
                                                                                : Str(Word(R));
         },
         {{299, Float(7.0)}}},
        {"texts never a total preorder, and a float", 300, [](size_t, Random& R) { return Str(Word(R)); },
         {{10, Str("abc")}, {20, Str("abc\t")}, {30, Str("abc  ")}, {40, Float(1.0)}}},
        {"words and a cluster of 200 split texts, over the replay's limit: its own scan", 600,
         [](size_t i, Random& R) { return i % 3 == 1 ? Str("k\t" + Word(R)) : Str(Word(R)); },
         {{1, Str("k")}, {598, Str("k ")}}},
    };
    for (const auto& C : Cases)
        for (int Mode = 0; Mode < 4; ++Mode)
            for (size_t Columns = 1; Columns <= 2; ++Columns) {
                Random R{0x5E11u + C.N + static_cast<uint64_t>(Mode)};
                std::vector<Value> Keys;
                for (size_t i = 0; i < C.N; ++i) Keys.push_back(C.Key(i, R));
                for (const auto& Odd : C.Odd) Keys[Odd.first] = Odd.second;
                host::HostArray A(Host, DimsOf(Keys.size(), Columns));
                Fill(A, Keys, Columns);
                EXPECT_EQ("", AgainstOracle(Host, A, Mode & 1 ? FN_ARRAYSORTNC : FN_ARRAYSORT, Mode & 2 ? 1 : 0))
                    << C.Label << ", mode " << Mode << ", " << Columns << " columns";
            }
}

/* A failed fetch at each string key in turn, on arrays of both ways, 1-D and rows: error
   103 and the array exactly as it was. */
TEST_F(SortPaths, AFailedFetchAtEveryKeyLeavesTheArrayUntouched) {
    for (int F : {WORDS_TAB_SPACE, MIX_NONE, INTERLEAVING_CORES})
        for (size_t Columns : {1, 2}) {
            Random R{0xFE7Cu + static_cast<uint64_t>(F)};
            const std::vector<Value> Keys = FamilyKeys(F, 40, R);
            host::HostArray A(Host, DimsOf(Keys.size(), Columns));
            Fill(A, Keys, Columns);
            const int Strings = sortkit::StringKeys(A);
            const std::vector<arrayvariable> Before = A.Elements;
            for (int K = 1; K <= Strings; ++K) {
                Host.ResetCounters();
                Host.FailFetchAt(K);
                const host::Result Got = sortkit::CallSort(Host, A, FN_ARRAYSORT, sortkit::Absent);
                const std::string Label = std::string(FamilyNames[F]) + ", " + std::to_string(Columns) +
                                          " columns, fetch " + std::to_string(K) + " fails: " + Describe(Got);
                EXPECT_EQ(-3, Got.Code) << Label;
                EXPECT_EQ(103, Got.MessageNumber()) << Label;
                EXPECT_EQ(K, Host.Count.Fetches) << Label;
                EXPECT_TRUE(!std::memcmp(Before.data(), A.Elements.data(), Before.size() * sizeof Before[0]))
                    << Label << ": the array must be as it was";
                EXPECT_TRUE(zorbeltest::AllScratchReleased()) << Label;
            }
        }
}

/* Every array of up to five keys over an alphabet holding a tab text, trailing spaces, a
   numeric text, a long and a key without value, in both directions and case modes. */
TEST_F(SortPaths, EveryShortArrayOverAMixedAlphabetMatchesTheOracle) {
    using namespace sortkit;
    const std::vector<Value> Alphabet = {Str("a"), Str("a "), Str("a\t"), Str("A"), Str("7"), Long(7), None()};
    int Failures = 0;
    for (size_t N = 2; N <= 5; ++N) {
        size_t Arrays = 1;
        for (size_t i = 0; i < N; ++i) Arrays *= Alphabet.size();
        for (size_t Code = 0; Code < Arrays && Failures < 3; ++Code)
            for (int Mode = 0; Mode < 4; ++Mode) {
                std::vector<Value> Keys;
                for (size_t i = 0, C = Code; i < N; ++i, C /= Alphabet.size()) Keys.push_back(Alphabet[C % Alphabet.size()]);
                host::HostArray A(Host, DimsOf(N, 1));
                Fill(A, Keys, 1);
                const std::string Before = ShowKeys(Host, A.Elements, oracle::ShapeOf(A.WDim, A.CDims));
                const std::string Why = AgainstOracle(Host, A, Mode & 1 ? FN_ARRAYSORTNC : FN_ARRAYSORT, Mode & 2 ? 1 : 0);
                if (Why.empty()) continue;
                ++Failures;
                ADD_FAILURE() << "mode " << Mode << ", before " << Before << ": " << Why;
            }
    }
}

}  // namespace
