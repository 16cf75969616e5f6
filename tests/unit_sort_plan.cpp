/* The sort's plan and trace: the path and reason ChoosePlan gives on a table of small
   arrays, in both directions and both case modes, the order still the literal selection
   sort's and the exchanges its count; where the scan stopped; and every use of the shared
   region within its own bytes, and those within RegionBytes, on every path over the sizes
   2 to 300 and around the scan's block and group sizes, the finish by classes included. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RankingArea.h"
#include "SortOracle.h"
#include "SortScan.h"
#include "ScanViewArea.h"
#include "SortViews.h"
#include "TestHost.h"
#include "TracedSort.h"

namespace {

using sortkit::Float;
using sortkit::Long;
using sortkit::None;
using sortkit::Str;
using sortkit::Value;

const double NaN = std::numeric_limits<double>::quiet_NaN();

/* The exchanges of the literal selection sort on A's keys (texts from Host's store). */
int LiteralExchanges(const host::Interpreter& Host, const host::HostArray& A, int32_t Descending,
                     int32_t NoCase) {
    const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
    auto Fetch = [&Host](uint32_t Handle) -> const char* { return Host.StringOf(Handle)->c_str(); };
    std::vector<oracle::Key> Keys(S.N);
    for (size_t p = 0; p < S.N; ++p) oracle::ReadKey(A.Elements.data(), S, p, Fetch, &Keys[p]);
    const bool Replace[3] = {false, Descending != 0, Descending == 0};
    int Exchanges = 0;
    for (size_t I = 0; I + 1 < S.N; ++I) {
        size_t Low = I;
        for (size_t J = I + 1; J < S.N; ++J)
            if (Replace[oracle::CompareKeys(Keys[Low], Keys[J], NoCase)]) Low = J;
        if (Low != I) std::swap(Keys[I], Keys[Low]), ++Exchanges;
    }
    return Exchanges;
}

/* Sorts A traced and checks what every traced call must show: the oracle's storage, the
   literal loop's exchanges, each use of the region within its bytes and those within the
   region, the slice after the region untouched, and the scan's end consistent. */
SortTrace SortAndCheck(host::Interpreter& Host, host::HostArray& A, int32_t Descending, int32_t NoCase,
                       const std::string& Label, bool Oracle = true) {
    std::vector<arrayvariable> Want;
    if (Oracle) {
        EXPECT_TRUE(sortkit::OracleStorage(Host, A, sortkit::Given(Descending), NoCase, &Want));
    }
    const int Exchanges = Oracle ? LiteralExchanges(Host, A, Descending, NoCase) : -1;
    const sortkit::TracedOutcome Out = sortkit::TracedSort(Host, A, Descending, NoCase != 0);
    const SortTrace& T = Out.Trace;
    EXPECT_EQ(0, Out.Error) << Label;
    if (Oracle) {
        EXPECT_EQ("", sortkit::StorageDifference(Host, A.Elements, Want, oracle::ShapeOf(A.WDim, A.CDims))) << Label;
        EXPECT_EQ(static_cast<uint32_t>(Exchanges), T.Exchanges) << Label;
    }
    for (uint32_t Use = 0; Use < REGION_USES; ++Use) {
        EXPECT_LE(T.RegionUsed[Use], T.RegionAllowed[Use]) << Label << ": the " << sortkit::RegionUseName(Use) << " use";
        if (T.InRegion[Use]) {
            EXPECT_LE(T.RegionAllowed[Use], T.RegionBytes) << Label << ": the " << sortkit::RegionUseName(Use) << " use";
        }
    }
    EXPECT_TRUE(T.SliceUntouched) << Label;
    EXPECT_LE(T.PathBytes, T.BufferBytes) << Label;
    if (T.Path == SORT_PATH_SCAN) {
        EXPECT_GE(T.ScanEnd, 1u) << Label;
        EXPECT_LE(T.ScanEnd, T.Keys) << Label;
        EXPECT_EQ(T.ScanEnd + 1 < T.Keys, T.FinishedByClasses) << Label;
        EXPECT_NE(0u, T.RegionUsed[REGION_SCAN]) << Label;
        EXPECT_EQ(T.FinishedByClasses, T.RegionUsed[REGION_FINISH] != 0) << Label;
    } else {
        EXPECT_EQ(SORT_PATH_CLASSES, T.Path) << Label;
        EXPECT_EQ(0u, T.ScanEnd) << Label;
        EXPECT_FALSE(T.FinishedByClasses) << Label;
        EXPECT_EQ(0u, T.RegionUsed[REGION_SCAN]) << Label;
    }
    EXPECT_NE(0u, T.RegionUsed[REGION_RANKING]) << Label;
    EXPECT_EQ(A.Elements.size() == T.Keys, T.RegionUsed[REGION_COPY] != 0) << Label << ": the copy of one-record slices";
    return T;
}

class SortPlanTest : public zorbeltest::ExtenderTest {};

/* One array and the reason the plan must give for it, case-sensitive and folded. */
struct PlanCase {
    const char* Label;
    std::vector<Value> Keys;
    uint8_t Reason[2]; /* ArraySort, ArraySortNC */
};

uint8_t PathOf(uint8_t Reason) {
    return Reason >= PLAN_NAN_AMONG_NUMBERS ? SORT_PATH_SCAN : SORT_PATH_CLASSES;
}

/* Count texts in one cluster: "k", Count - 2 texts "k\t<number>" and "k ", which splits
   the core "k" around them all; the replay may take Count * Count <= 64 * Count work, so
   at most 64 texts. */
std::vector<Value> OneCluster(uint32_t Count) {
    std::vector<Value> Keys = {Str("k "), Str("k")};
    for (uint32_t i = 2; i < Count; ++i) Keys.push_back(Str("k\t" + std::to_string(1000 - i)));
    return Keys;
}

/* Two clusters (as OneCluster) of First and Second texts: the sum of their squares
   against 64 a key. */
std::vector<Value> TwoClusters(uint32_t First, uint32_t Second) {
    std::vector<Value> Keys;
    for (uint32_t Size : {First, Second}) {
        const std::string Core = "c" + std::to_string(Keys.size()); /* one core a cluster */
        Keys.push_back(Str(Core + " "));
        Keys.push_back(Str(Core));
        for (uint32_t i = 2; i < Size; ++i) Keys.push_back(Str(Core + "\t" + std::to_string(i)));
    }
    return Keys;
}

TEST_F(SortPlanTest, EachArrayTakesThePathItsFactsGiveWithTheReason) {
    const PlanCase Cases[] = {
        {"keys without value", {None(), None(), None()}, {PLAN_NUMBERS_WITHOUT_NAN, PLAN_NUMBERS_WITHOUT_NAN}},
        {"longs", {Long(3), Long(1), Long(2)}, {PLAN_NUMBERS_WITHOUT_NAN, PLAN_NUMBERS_WITHOUT_NAN}},
        {"longs, floats, none", {Long(2), Float(1.5), None(), Long(1)}, {PLAN_NUMBERS_WITHOUT_NAN, PLAN_NUMBERS_WITHOUT_NAN}},
        {"a NaN among floats", {Float(1), Float(NaN), Float(2), Float(0.5)}, {PLAN_NAN_AMONG_NUMBERS, PLAN_NAN_AMONG_NUMBERS}},
        {"a NaN among longs", {Long(5), Float(NaN), Long(3)}, {PLAN_NAN_AMONG_NUMBERS, PLAN_NAN_AMONG_NUMBERS}},
        {"words", {Str("cherry"), Str("Banana"), Str("apple")}, {PLAN_TEXTS_IN_TOTAL_PREORDER, PLAN_TEXTS_IN_TOTAL_PREORDER}},
        {"numeric texts without longs", {Str("10"), Str("9"), Str("abc")}, {PLAN_TEXTS_IN_TOTAL_PREORDER, PLAN_TEXTS_IN_TOTAL_PREORDER}},
        {"trailing spaces, one core together", {Str("b "), Str("a"), Str("b"), Str("a  ")}, {PLAN_TEXTS_IN_TOTAL_PREORDER, PLAN_TEXTS_IN_TOTAL_PREORDER}},
        {"longs beside words", {Long(5), Str("abc"), Long(3), None()}, {PLAN_LONGS_BELOW_TEXTS, PLAN_LONGS_BELOW_TEXTS}},
        {"longs with texts that agree", {Str("10"), Long(9), Str("abc"), Long(11)}, {PLAN_TEXTS_AGREE_WITH_VALUES, PLAN_TEXTS_AGREE_WITH_VALUES}},
        {"one numeric text among longs", {Long(50), Str("42"), Long(7), Long(42)}, {PLAN_TEXTS_AGREE_WITH_VALUES, PLAN_TEXTS_AGREE_WITH_VALUES}},
        {"numeric texts that disagree", {Str("10"), Long(9), Str("9"), Long(8)}, {PLAN_NUMERIC_TEXTS_BESIDE_LONGS, PLAN_NUMERIC_TEXTS_BESIDE_LONGS}},
        {"a float beside texts", {Str("b"), Float(1.5), Str("a")}, {PLAN_FLOAT_BESIDE_TEXTS, PLAN_FLOAT_BESIDE_TEXTS}},
        {"a float beside split texts", {Str("a"), Str("a\t"), Str("a "), Float(2)}, {PLAN_FLOAT_BESIDE_TEXTS, PLAN_FLOAT_BESIDE_TEXTS}},
        {"a core split by a tab", {Str("a "), Str("a\t"), Str("a")}, {PLAN_TEXTS_IN_SMALL_CLUSTERS, PLAN_TEXTS_IN_SMALL_CLUSTERS}},
        {"split only when folded", {Str("A"), Str("a\t"), Str("a ")}, {PLAN_TEXTS_IN_TOTAL_PREORDER, PLAN_TEXTS_IN_SMALL_CLUSTERS}},
        {"split cores beside longs", {Long(1), Str("x "), Str("x\t"), Str("x")}, {PLAN_TEXTS_IN_SMALL_CLUSTERS, PLAN_TEXTS_IN_SMALL_CLUSTERS}},
        {"split cores beside a key without value", {Str("x "), None(), Str("x\t"), Str("x")}, {PLAN_TEXTS_IN_SMALL_CLUSTERS, PLAN_TEXTS_IN_SMALL_CLUSTERS}},
        {"split cores beside longs and numeric texts", {Long(1), Str("x "), Str("x\t"), Str("x"), Str("5")}, {PLAN_TEXTS_NOT_TOTAL_PREORDER, PLAN_TEXTS_NOT_TOTAL_PREORDER}},
        {"a cluster as large as it may be", OneCluster(64), {PLAN_TEXTS_IN_SMALL_CLUSTERS, PLAN_TEXTS_IN_SMALL_CLUSTERS}},
        {"a cluster one text larger", OneCluster(65), {PLAN_TEXTS_NOT_TOTAL_PREORDER, PLAN_TEXTS_NOT_TOTAL_PREORDER}},
        {"two clusters of 60, 7,200 of 7,680", TwoClusters(60, 60), {PLAN_TEXTS_IN_SMALL_CLUSTERS, PLAN_TEXTS_IN_SMALL_CLUSTERS}},
        {"clusters of 60 and 70, 8,500 of 8,320", TwoClusters(60, 70), {PLAN_TEXTS_NOT_TOTAL_PREORDER, PLAN_TEXTS_NOT_TOTAL_PREORDER}},
    };
    for (const PlanCase& C : Cases)
        for (int32_t NoCase = 0; NoCase < 2; ++NoCase)
            for (int32_t Descending = 0; Descending < 2; ++Descending) {
                host::HostArray A = sortkit::BuildKeyArray(Host, C.Keys);
                const std::string Label = std::string(C.Label) + (NoCase ? ", ArraySortNC" : ", ArraySort") +
                                          (Descending ? ", descending" : ", ascending");
                const SortTrace T = SortAndCheck(Host, A, Descending, NoCase, Label);
                EXPECT_EQ(C.Reason[NoCase], T.Reason) << Label << ": " << PlanReasonText(T.Reason);
                EXPECT_EQ(PathOf(C.Reason[NoCase]), T.Path) << Label;
                EXPECT_EQ(C.Keys.size(), T.Keys) << Label;
            }
}

/* The reasons' texts, which wilrun prints: one for each, none empty, none the same. */
TEST(SortPlan, EveryReasonHasATextOfItsOwn) {
    for (uint8_t A = PLAN_NONE; A < PLAN_REASONS; ++A) {
        EXPECT_STRNE("", PlanReasonText(A));
        for (uint8_t B = PLAN_NONE; B < A; ++B) EXPECT_STRNE(PlanReasonText(A), PlanReasonText(B));
    }
    EXPECT_STREQ("numbers without NaN", PlanReasonText(PLAN_NUMBERS_WITHOUT_NAN));
    EXPECT_STREQ("texts not a total preorder", PlanReasonText(PLAN_TEXTS_NOT_TOTAL_PREORDER));
}

/* Where the scan stops: a NaN first, or a float first among texts, is placed and the rest
   goes by classes; so do the texts once the only long is placed. A sort with nothing to do,
   or with an error, makes no plan. */
TEST_F(SortPlanTest, TheTraceSaysHowFarTheScanWent) {
    const struct {
        const char* Label;
        std::vector<Value> Keys;
        int32_t Descending;
        uint32_t ScanEnd;
        bool Finished;
    } Cases[] = {
        {"a NaN first, ascending", {Float(NaN), Float(3), Float(1), Float(2)}, 0, 1, true},
        {"a NaN first, descending", {Float(NaN), Float(3), Float(1), Float(2)}, 1, 1, true},
        {"a float first among texts", {Float(1.5), Str("c"), Str("a"), Str("b")}, 0, 1, true},
        {"numeric texts beside longs", {Str("10"), Long(9), Str("9")}, 0, 1, true},
    };
    for (const auto& C : Cases) {
        host::HostArray A = sortkit::BuildKeyArray(Host, C.Keys);
        const SortTrace T = SortAndCheck(Host, A, C.Descending, 0, C.Label);
        EXPECT_EQ(SORT_PATH_SCAN, T.Path) << C.Label;
        EXPECT_EQ(C.ScanEnd, T.ScanEnd) << C.Label;
        EXPECT_EQ(C.Finished, T.FinishedByClasses) << C.Label;
    }
    host::HostArray One = sortkit::BuildKeyArray(Host, {Long(1)});
    const sortkit::TracedOutcome Single = sortkit::TracedSort(Host, One, 0, false);
    EXPECT_EQ(SORT_PATH_NONE, Single.Trace.Path);
    EXPECT_EQ(1u, Single.Trace.Keys);
    EXPECT_EQ(0u, Single.Trace.BufferBytes) << "no buffer for one slice";
    host::HostArray Lost = sortkit::BuildKeyArray(Host, {Str("b"), Str("a")});
    Host.FailFetchAt(2);
    const sortkit::TracedOutcome Failed = sortkit::TracedSort(Host, Lost, 0, false);
    Host.ClearFaults();
    EXPECT_EQ(103, Failed.Error);
    EXPECT_EQ(SORT_PATH_NONE, Failed.Trace.Path) << "stopped before its plan";
}

/* The families the region test sorts: each takes a path of its own and a use of its own. */
enum class Family { Longs, Rows, Words, Mix, NaNFirst, FloatFirstAmongWords };

std::vector<Value> KeysOf(Family F, uint32_t N, sortkit::Random& R) {
    std::vector<Value> Keys;
    for (uint32_t i = 0; i < N; ++i) {
        const int32_t Number = static_cast<int32_t>(R.Below(2 * N + 1)) - static_cast<int32_t>(N);
        const std::string Word = std::string(1, static_cast<char>('a' + R.Below(26))) + std::to_string(R.Below(N));
        switch (F) {
            case Family::Longs:
            case Family::Rows: Keys.push_back(Long(Number)); break;
            case Family::Words: Keys.push_back(Str(Word)); break;
            case Family::Mix: {
                const uint32_t Pick = i == 1 ? 9 : i == 2 ? 7 : R.Below(10); /* a float beside a text */
                Keys.push_back(Pick < 4 ? Long(Number) : Pick < 7 ? Str(std::to_string(Number)) : Pick < 9 ? Str(Word) : Float(Number + 0.5));
                break;
            }
            case Family::NaNFirst: Keys.push_back(i == 0 ? Float(NaN) : Float(Number / 4.0)); break;
            case Family::FloatFirstAmongWords: Keys.push_back(i == 0 ? Float(0.5) : Str(Word)); break;
        }
    }
    return Keys;
}

/* Every use of the shared region within its bytes on every path, at every size from 2 to
   300 and around the sizes where the scan's blocks and groups grow, in both directions:
   a use that outgrew its area, or an area that outgrew the region, fails here; and at
   65,535 keys the buffer and the path's own bytes stay within 44 bytes a key on the fast
   path and 64 on the scan, one slice aside. The sort is
   held to the oracle up to 300 keys and at the sizes around the first block thresholds. */
TEST_F(SortPlanTest, EveryUseOfTheRegionStaysWithinItsBytes) {
    std::vector<uint32_t> Sizes;
    for (uint32_t N = 2; N <= 300; ++N) Sizes.push_back(N);
    for (uint32_t Edge : {512u, 1024u, 2048u, 4096u, 8192u, 16384u, 32768u})
        for (uint32_t N = Edge - 1; N <= Edge + 1; ++N) Sizes.push_back(N);
    Sizes.push_back(65535);
    const Family Families[] = {Family::Longs, Family::Rows, Family::Words, Family::Mix, Family::NaNFirst,
                               Family::FloatFirstAmongWords};
    const uint8_t Paths[] = {SORT_PATH_CLASSES, SORT_PATH_CLASSES, SORT_PATH_CLASSES, SORT_PATH_SCAN,
                             SORT_PATH_SCAN, SORT_PATH_SCAN};
    sortkit::Random R{16};
    for (uint32_t N : Sizes)
        for (size_t f = 0; f < sizeof Families / sizeof Families[0]; ++f)
            for (int32_t Descending = 0; Descending < 2; ++Descending) {
                if (N > 300 && Descending) continue;
                const std::vector<Value> Keys = KeysOf(Families[f], N, R);
                host::HostArray A = sortkit::BuildKeyArray(Host, Keys, Families[f] == Family::Rows ? 3 : 1);
                const std::string Label = "family " + std::to_string(f) + ", " + std::to_string(N) + " keys" +
                                          (Descending ? ", descending" : "");
                const SortTrace T = SortAndCheck(Host, A, Descending, 0, Label, N <= 2049);
                if (N < 4) continue; /* two or three keys may happen to be tidy */
                EXPECT_EQ(Paths[f], T.Path) << Label << ": " << PlanReasonText(T.Reason);
                if (N == 65535) { /* each area rounded up to 8 bytes: 16 bytes of slack */
                    const uint32_t Most = (T.Path == SORT_PATH_CLASSES ? 44 : 64) * N + 16;
                    EXPECT_LE(T.PathBytes - T.Stride, Most) << Label << ": " << sortkit::PathBytesAKey(&T) << " bytes a key";
                    EXPECT_LE(T.BufferBytes - T.Stride, Most) << Label << ": the buffer";
                }
                if (Families[f] >= Family::NaNFirst) {
                    EXPECT_TRUE(T.FinishedByClasses) << Label;
                    EXPECT_EQ(1u, T.ScanEnd) << Label;
                }
                if (::testing::Test::HasFailure()) return;
            }
}

/* Keys around clusters of split texts, and where the clusters' keys stand. */
enum class Around { Words, WordsLongsNones };
enum class Standing { Shuffled, ClustersLast, Sawtooth };

/* N keys: clusters of the given sizes, each of one core Base ("m" and its number, a text
   in the middle of the words' order) split around the rest of its texts: Base, Base + space,
   and Base + tab + a word of mixed case (equal pairs when folded), or with Interleaved,
   Base + six spaces and Base + up to five tabs and spaces (many cores split, "m\t" by
   "m\t\t" and more, so that the cluster's scan runs long before the texts left are a total
   preorder);
   the other keys words
   before and after them ("a".."l", "n".."z" and a number), with longs and keys without value
   beside them where asked. */
std::vector<Value> ClusterKeys(uint32_t N, const std::vector<uint32_t>& Clusters, Around With, Standing How,
                               bool Interleaved, sortkit::Random& R) {
    std::vector<Value> Others, Inside;
    for (size_t c = 0; c < Clusters.size(); ++c) {
        const std::string Base = "m" + std::to_string(c);
        for (uint32_t i = 0; i < Clusters[c]; ++i) {
            std::string Tail = Interleaved ? "" : "\t";
            for (uint32_t b = Interleaved ? R.Below(6) : 3; b > 0; --b) Tail += Interleaved ? "\t "[R.Below(2)] : "aBcD"[R.Below(4)];
            Inside.push_back(Str(i == 0 ? Base : i == 1 ? Base + (Interleaved ? "      " : " ") : Base + Tail));
        }
    }
    while (Others.size() + Inside.size() < N) {
        const uint32_t Pick = R.Below(10);
        const char Letter = static_cast<char>(R.Chance(50) ? 'a' + R.Below(12) : 'n' + R.Below(13));
        if (With == Around::WordsLongsNones && Pick < 2) Others.push_back(Pick ? Long(int32_t(R.Below(100)) - 50) : None());
        else Others.push_back(Str(std::string(1, Letter) + std::to_string(R.Below(500))));
    }
    std::vector<Value> Keys = Others;
    Keys.insert(Keys.end(), Inside.begin(), Inside.end());
    if (How == Standing::Shuffled)
        for (size_t i = Keys.size(); i > 1; --i) std::swap(Keys[i - 1], Keys[R.Below(static_cast<uint32_t>(i))]);
    if (How == Standing::Sawtooth) { /* runs of 37, each falling, from the keys shuffled */
        for (size_t i = Keys.size(); i > 1; --i) std::swap(Keys[i - 1], Keys[R.Below(static_cast<uint32_t>(i))]);
        for (size_t First = 0; First < Keys.size(); First += 37) {
            const size_t End = std::min(Keys.size(), First + 37);
            std::sort(Keys.begin() + First, Keys.begin() + End, [](const Value& A, const Value& B) {
                return A.Is != B.Is ? A.Is > B.Is : A.Is == sortkit::Kind::String ? A.S > B.S : A.L > B.L;
            });
        }
    }
    return Keys;
}

/* Clusters too large for the replay's own loop go by the scan run on each cluster's keys
   alone, on the fast path: at the limit (k^2 = 64 n, replayed), just over and far over it,
   several at once (the small ones still replayed), among words alone and beside longs and
   keys without value, shuffled, all last (so that the cluster's positions hold none of its
   keys) and in falling runs, one-record slices and rows of 10, both directions and case
   modes. The order, the exchanges and the region's uses are checked against the literal
   loop by SortAndCheck; the trace says how many clusters were scanned. */
TEST_F(SortPlanTest, ClustersTooLargeToReplayAreScannedAlone) {
    const struct {
        const char* Label;
        uint32_t N;
        std::vector<uint32_t> Clusters;
        Around With;
        Standing How;
        uint32_t Columns;
        uint32_t Scanned; /* clusters the scan ordered */
        bool Interleaved = false;
    } Cases[] = {
        {"a cluster at the limit, 512 of 4,096", 4096, {512}, Around::Words, Standing::Shuffled, 1, 0},
        {"a cluster just over it, 513", 4096, {513}, Around::Words, Standing::Shuffled, 1, 1},
        {"the same, last", 4096, {513}, Around::Words, Standing::ClustersLast, 1, 1},
        {"the same, in falling runs, rows of 10", 4096, {513}, Around::Words, Standing::Sawtooth, 10, 1},
        {"far over it, 2,000, among longs and keys without value", 4096, {2000}, Around::WordsLongsNones,
         Standing::Shuffled, 1, 1},
        {"every key of one cluster", 2000, {2000}, Around::Words, Standing::Shuffled, 1, 1},
        {"three of 300 and small ones of 64 and 30", 4096, {300, 64, 300, 30, 300}, Around::WordsLongsNones,
         Standing::Shuffled, 1, 3},
        {"the same, last, rows of 10", 4096, {300, 64, 300, 30, 300}, Around::Words, Standing::ClustersLast, 10, 3},
        {"200 of 600 in falling runs", 600, {200}, Around::WordsLongsNones, Standing::Sawtooth, 1, 1},
        {"interleaved cores, just over the limit", 4096, {513}, Around::Words, Standing::Shuffled, 1, 1, true},
        {"the same, last, rows of 10", 4096, {513}, Around::Words, Standing::ClustersLast, 10, 1, true},
        {"interleaved cores, 1,500, in falling runs, beside longs", 4096, {1500}, Around::WordsLongsNones,
         Standing::Sawtooth, 1, 1, true},
        {"two of them and a small one", 4096, {700, 40, 600}, Around::Words, Standing::Shuffled, 1, 2, true},
        {"every key, interleaved", 3000, {3000}, Around::Words, Standing::Shuffled, 1, 1, true},
        {"thirty of 100, each small against the positions after it", 4096, std::vector<uint32_t>(30, 100),
         Around::WordsLongsNones, Standing::Shuffled, 1, 30},
        {"the same, interleaved, in falling runs", 4096, std::vector<uint32_t>(30, 100), Around::Words,
         Standing::Sawtooth, 1, 30, true},
    };
    sortkit::Random R{0xC1u};
    uint32_t FinishedByClasses = 0, RanLong = 0;
    for (const auto& C : Cases)
        for (int32_t Mode = 0; Mode < 4; ++Mode) {
            const int32_t Descending = Mode & 1, NoCase = Mode >> 1;
            const std::vector<Value> Keys = ClusterKeys(C.N, C.Clusters, C.With, C.How, C.Interleaved, R);
            host::HostArray A = sortkit::BuildKeyArray(Host, Keys, C.Columns);
            const std::string Label = std::string(C.Label) + (NoCase ? ", ArraySortNC" : ", ArraySort") +
                                      (Descending ? ", descending" : ", ascending");
            const SortTrace T = SortAndCheck(Host, A, Descending, NoCase, Label);
            EXPECT_EQ(SORT_PATH_CLASSES, T.Path) << Label << ": " << PlanReasonText(T.Reason);
            EXPECT_EQ(C.Scanned ? PLAN_TEXTS_IN_SCANNED_CLUSTERS : PLAN_TEXTS_IN_SMALL_CLUSTERS, T.Reason)
                << Label << ": " << PlanReasonText(T.Reason);
            EXPECT_EQ(C.Scanned, T.ClustersScanned) << Label;
            EXPECT_EQ(C.Scanned != 0, T.RegionUsed[REGION_CLUSTER_SCAN] != 0) << Label;
            /* each scan places a key at least; with many split texts, many */
            EXPECT_LE(C.Scanned, T.ClusterScanPlaced) << Label;
            if (C.Scanned && C.Interleaved) {
                EXPECT_LT(10 * C.Scanned, T.ClusterScanPlaced) << Label;
            }
            uint32_t Large = 0;
            for (uint32_t Size : C.Clusters) Large += C.Scanned && Size > 64 ? Size : 0;
            FinishedByClasses += T.ClusterScanPlaced < Large;
            RanLong += C.Scanned && 2 * T.ClusterScanPlaced >= Large;
            if (::testing::Test::HasFailure()) return;
        }
    EXPECT_LT(10, FinishedByClasses) << "scans whose cluster's keys left became a total preorder";
    EXPECT_LT(10, RanLong) << "scans that placed half their clusters or more";
}

/* The scan's work grows with its keys, never falls: a cluster's scan that fits the region
   at its most positions fits at fewer (ClusterScanFits). */
TEST(SortPlan, TheScansWorkNeverFallsAsItsKeysGrow) {
    uint32_t Before = 0;
    for (uint32_t N = 2; N <= 65535; ++N) {
        const uint32_t Bytes = ScanAreaBytes(N);
        ASSERT_GE(Bytes, Before) << N << " keys";
        Before = Bytes;
    }
}

/* A cluster's own views are the views a call of its texts alone would have: where the
   cluster is every text of a call of plain texts, FillClusterViews gives what FillScanViews
   gives, split marks included (the bounded scan's facts rest on them), in both directions
   and case modes, on texts of split cores in one cluster and in several. */
TEST(SortPlan, AClustersViewsAreThoseOfACallOfItsTextsAlone) {
    sortkit::Random Rand{0x71u};
    for (uint32_t Round = 0; Round < 40; ++Round)
        for (int32_t Mode = 0; Mode < 4; ++Mode) {
            const int32_t Descending = Mode & 1;
            const bool NoCase = Mode >> 1;
            const uint32_t N = 2 + Rand.Below(300);
            std::vector<std::string> Texts;
            for (uint32_t k = 0; k < N; ++k) {
                std::string T = std::string(1, "abAB"[Rand.Below(Round % 2 ? 2 : 4)]);
                for (uint32_t b = Rand.Below(3); b > 0; --b) T += "a\t B"[Rand.Below(5)];
                Texts.push_back(T);
            }
            TextRanking Gathered(Texts.data(), N, NoCase);
            SortRanking& R = Gathered.R;
            RankTexts(&R);
            RankValues(&R, false);
            std::vector<uint64_t> Whole(ScanViewBytes(N) / 8), Alone(ScanViewBytes(N) / 8);
            ScanKeys Call, Cluster;
            BindScanViews(&Call, &R, Whole.data());
            BindScanViews(&Cluster, &R, Alone.data());
            FillScanViews(&Call, &R, Descending);
            std::vector<uint16_t> Identity(N), Marks(N);
            for (uint32_t k = 0; k < N; ++k) Identity[k] = static_cast<uint16_t>(k);
            FillClusterViews(&Cluster, &R, Identity.data(), Identity.data(), 0,
                             static_cast<uint16_t>(R.DistinctTexts - 1), Descending, Marks.data());
            const std::string Label = "round " + std::to_string(Round) + ", mode " + std::to_string(Mode) + ", " +
                                      std::to_string(N) + " texts";
            EXPECT_EQ(Call.Ascending, Cluster.Ascending) << Label;
            for (uint32_t k = 0; k < N; ++k) {
                for (uint32_t K = 0; K < 4; ++K) EXPECT_EQ(Call.Rank[K][k], Cluster.Rank[K][k]) << Label << ", key " << k;
                EXPECT_EQ(Call.Own[k], Cluster.Own[k]) << Label << ", key " << k;
                EXPECT_EQ(Call.Lex[k], Cluster.Lex[k]) << Label << ", key " << k;
                EXPECT_EQ(Call.Core[k], Cluster.Core[k]) << Label << ", key " << k;
                EXPECT_EQ(Call.Kind[k], Cluster.Kind[k]) << Label << ", key " << k;
                EXPECT_EQ(int(Call.Class[k]), int(Cluster.Class[k])) << Label << ", key " << k << ": "
                                                                    << sortkit::Printable(Texts[k]);
            }
            if (::testing::Test::HasFailure()) return;
        }
}

}  // namespace
