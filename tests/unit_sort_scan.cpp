/* The blocked scan (SortScan.h) against the selection sort written out literally over the
   same ranked keys: the same final arrays and the same exchanges, in the same order, on
   seeded families of keys, every block size, both the SSE2 and the plain block skipping. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SortScan.h"

namespace {

/* Ranked keys held in vectors, with a ScanKeys view over them. */
struct KeySet {
    std::vector<uint8_t> Kind;
    std::vector<uint16_t> Rank[4], Own, Lex, Core;

    explicit KeySet(uint32_t Count) : Kind(Count), Own(Count), Lex(Count), Core(Count) {
        for (auto& R : Rank) R.assign(Count, 0);
    }
    uint32_t Count() const { return static_cast<uint32_t>(Kind.size()); }
    ScanKeys View() {
        ScanKeys Keys;
        Keys.Count = Count();
        Keys.Kind = Kind.data();
        for (int K = 0; K < 4; ++K) Keys.Rank[K] = Rank[K].data();
        Keys.Own = Own.data();
        Keys.Lex = Lex.data();
        Keys.Core = Core.data();
        return Keys;
    }
    bool operator==(const KeySet& O) const {
        for (int K = 0; K < 4; ++K)
            if (Rank[K] != O.Rank[K]) return false;
        return Kind == O.Kind && Own == O.Own && Lex == O.Lex && Core == O.Core;
    }
};

using Exchanges = std::vector<std::pair<uint32_t, uint32_t>>;

/* The reference: the selection sort's loop, literally, over ScanReplaces. */
Exchanges LiteralScan(KeySet* Set) {
    ScanKeys Keys = Set->View();
    Exchanges Done;
    for (uint32_t I = 0; I + 1 < Keys.Count; ++I) {
        uint32_t Low = I;
        for (uint32_t J = I + 1; J < Keys.Count; ++J)
            if (ScanReplaces(&Keys, Low, J)) Low = J;
        if (Low == I) continue;
        ScanSwapKeys(&Keys, I, Low);
        Done.emplace_back(I, Low);
    }
    return Done;
}

constexpr uint32_t Guard = 64; /* bytes of 0xA5 on each side of the work area */

/* BlockScanSort with blocks of 1 << Shift (or its own choice when Shift < 0), SSE2 on or
   off; fails the test when the work area's surroundings were written. */
Exchanges BlockScan(KeySet* Set, int Shift, bool Vector, const std::string& Name) {
    ScanKeys Keys = Set->View();
    const uint32_t S = Shift < 0 ? ScanBlockShift(Keys.Count) : static_cast<uint32_t>(Shift);
    const uint32_t Bytes = ScanWorkBytesForShift(Keys.Count, S);
    std::vector<uint64_t> Store((Bytes + 2 * Guard) / 8 + 1);
    unsigned char* Raw = reinterpret_cast<unsigned char*>(Store.data());
    std::memset(Raw, 0xA5, Store.size() * 8);
    ScanWork Work;
    if (Shift < 0) BindScanWork(&Work, Raw + Guard, Keys.Count);
    else BindScanWorkForShift(&Work, Raw + Guard, Keys.Count, S);
    Work.Vector = Vector && ScanCpuHasSse2();
    Exchanges Done;
    BlockScanSort(&Keys, &Work, [&](uint32_t I, uint32_t P) { Done.emplace_back(I, P); });
    for (uint32_t B = 0; B < Guard; ++B) {
        EXPECT_EQ(0xA5, Raw[B]) << Name << ": byte " << B << " before the work area written";
        EXPECT_EQ(0xA5, Raw[Guard + Bytes + B]) << Name << ": byte " << B << " after it written";
        if (Raw[B] != 0xA5 || Raw[Guard + Bytes + B] != 0xA5) break;
    }
    return Done;
}

/* Runs both on copies of Set and demands the same exchanges and the same final keys. */
void ExpectSameAsLiteral(const KeySet& Set, int Shift, bool Vector, const std::string& Name) {
    KeySet Expected = Set, Actual = Set;
    const Exchanges Want = LiteralScan(&Expected);
    const Exchanges Got = BlockScan(&Actual, Shift, Vector, Name);
    const std::string Where = Name + " (shift " + std::to_string(Shift) + (Vector ? ", sse2)" : ", plain)");
    ASSERT_EQ(Want.size(), Got.size()) << Where << ": number of exchanges";
    for (size_t E = 0; E < Want.size(); ++E)
        ASSERT_EQ(Want[E], Got[E]) << Where << ": exchange " << E << " was (" << Got[E].first
                                   << ", " << Got[E].second << ")";
    ASSERT_TRUE(Expected == Actual) << Where << ": final keys differ";
}

/* ------------------------------------------------------------------------------------ */
/* Families of keys. Each key gets a kind and a value; the ranks follow from them the way
   the library ranks keys: keys without value below everything, numbers by value, a NaN
   beside every number, texts by Lex with cores, numeric texts beside longs by value,
   floats and texts never replacing each other. */

struct Mix {
    const char* Name;
    int Weight[4];   /* per SCAN_* kind */
    int NumericText; /* percent of texts that compare with longs by value */
    int NotANumber;  /* percent of floats that are not numbers */
};

const Mix Mixes[] = {
    {"longs", {0, 1, 0, 0}, 0, 0},
    {"floats", {0, 0, 0, 1}, 0, 0},
    {"texts", {0, 0, 1, 0}, 0, 0},
    {"floats with NaN", {0, 0, 0, 1}, 0, 5},
    {"longs and numeric texts", {0, 1, 1, 0}, 50, 0},
    {"longs and texts", {0, 1, 1, 0}, 0, 0},
    {"floats and texts", {0, 0, 1, 1}, 0, 0},
    {"none and longs", {1, 4, 0, 0}, 0, 0},
    {"every kind", {1, 2, 2, 2}, 30, 5},
    {"texts and few others", {1, 1, 20, 1}, 20, 20},
};

enum class Cores { Distinct, Runs, Interleaved, Trailing };
const char* CoreNames[] = {"distinct cores", "runs of one core", "interleaved cores",
                           "trailing-space cores"};

enum class Order { Random, Ascending, Reversed, OrganPipe, DescendingRuns, InterleavedReversed };
const char* OrderNames[] = {"random", "ascending", "reversed", "organ pipe", "descending runs",
                            "interleaved reversed"};

/* The key of value X (0 to Distinct-1, the order of the family) and kind Kind. */
struct Abstract {
    uint8_t Kind;
    uint16_t Value;
    bool Numeric; /* a numeric text */
    bool NaN;
};

uint16_t CoreOf(Cores Layout, uint16_t Value) {
    switch (Layout) {
    case Cores::Distinct: return Value;
    case Cores::Runs: return static_cast<uint16_t>(Value / 50);
    case Cores::Interleaved: return static_cast<uint16_t>(Value % 3);
    case Cores::Trailing: return static_cast<uint16_t>(Value % 3 == 1 ? Value : Value / 3 * 3);
    }
    return Value;
}

/* Ranks of the abstract keys. Numbers rank 1 + value for a number candidate; texts 1 +
   value for a long candidate when numeric, above every number otherwise. */
KeySet Rank(const std::vector<Abstract>& Keys, Cores Layout) {
    const uint32_t Count = static_cast<uint32_t>(Keys.size());
    KeySet Set(Count);
    for (uint32_t P = 0; P < Count; ++P) {
        const Abstract& A = Keys[P];
        const uint16_t Value = static_cast<uint16_t>(1 + A.Value);
        Set.Kind[P] = A.Kind;
        Set.Lex[P] = A.Kind == SCAN_TEXT ? A.Value : 0x1234;
        Set.Core[P] = A.Kind == SCAN_TEXT ? CoreOf(Layout, A.Value) : 0x4321;
        switch (A.Kind) {
        case SCAN_NONE:
            for (int K = 0; K < 4; ++K) Set.Rank[K][P] = 0;
            Set.Own[P] = 0;
            break;
        case SCAN_LONG:
            Set.Rank[SCAN_LONG][P] = Set.Rank[SCAN_FLOAT][P] = Set.Rank[SCAN_TEXT][P] = Value;
            Set.Rank[SCAN_NONE][P] = 0xFFFF;
            Set.Own[P] = Value;
            break;
        case SCAN_FLOAT:
            Set.Rank[SCAN_LONG][P] = Set.Rank[SCAN_FLOAT][P] = A.NaN ? 0xFFFF : Value;
            Set.Rank[SCAN_TEXT][P] = Set.Rank[SCAN_NONE][P] = 0xFFFF;
            Set.Own[P] = A.NaN ? 0 : Value;
            break;
        case SCAN_TEXT:
            Set.Rank[SCAN_LONG][P] = A.Numeric ? Value : 0xFFFE;
            Set.Rank[SCAN_FLOAT][P] = Set.Rank[SCAN_TEXT][P] = Set.Rank[SCAN_NONE][P] = 0xFFFF;
            Set.Own[P] = A.Numeric ? Value : 0xFFFE;
            break;
        }
    }
    return Set;
}

/* Positions of Count values 0..Count-1 in the family's order. */
std::vector<uint32_t> Arrange(Order How, uint32_t Count, std::mt19937& Random) {
    std::vector<uint32_t> Slots(Count);
    for (uint32_t P = 0; P < Count; ++P) Slots[P] = P;
    switch (How) {
    case Order::Random: std::shuffle(Slots.begin(), Slots.end(), Random); break;
    case Order::Ascending: break;
    case Order::Reversed: std::reverse(Slots.begin(), Slots.end()); break;
    case Order::OrganPipe:
        for (uint32_t P = 0; P < Count; ++P)
            Slots[P] = P < (Count + 1) / 2 ? 2 * P : 2 * (Count - 1 - P) + 1;
        break;
    case Order::DescendingRuns: {
        const uint32_t Run = 1 + Random() % 40;
        for (uint32_t First = 0; First < Count; First += Run)
            std::reverse(Slots.begin() + First, Slots.begin() + std::min(Count, First + Run));
        break;
    }
    case Order::InterleavedReversed: {
        const uint32_t Ways = 2 + Random() % 4;
        uint32_t P = 0;
        for (uint32_t W = 0; W < Ways; ++W)
            for (uint32_t Q = W; Q < Count; Q += Ways) Slots[Q] = Count - 1 - P++;
        break;
    }
    }
    return Slots;
}

/* Count keys of the mix with Distinct values, laid out in the order How. */
KeySet Family(const Mix& M, Cores Layout, Order How, uint32_t Count, uint32_t Distinct,
              uint32_t Seed) {
    std::mt19937 Random(Seed);
    const int Total = M.Weight[0] + M.Weight[1] + M.Weight[2] + M.Weight[3];
    std::vector<Abstract> Sorted(Count);
    for (uint32_t P = 0; P < Count; ++P) {
        int Pick = static_cast<int>(Random() % Total);
        uint8_t Kind = 0;
        while (Pick >= M.Weight[Kind]) Pick -= M.Weight[Kind++];
        /* Values rise with P, so the order decides where the low and high keys stand. */
        const uint16_t Value = static_cast<uint16_t>(uint64_t(P) * Distinct / Count);
        Sorted[P] = {Kind, Value, int(Random() % 100) < M.NumericText,
                     int(Random() % 100) < M.NotANumber};
    }
    const std::vector<uint32_t> Slots = Arrange(How, Count, Random);
    std::vector<Abstract> Placed(Count);
    for (uint32_t P = 0; P < Count; ++P) Placed[P] = Sorted[Slots[P]];
    return Rank(Placed, Layout);
}

/* Every array filled at random over a small range, kinds too: no ranking gives these, but
   the scan must follow the rule whatever the numbers are. */
KeySet Chaos(uint32_t Count, uint32_t Range, uint32_t Seed) {
    std::mt19937 Random(Seed);
    KeySet Set(Count);
    for (uint32_t P = 0; P < Count; ++P) {
        Set.Kind[P] = static_cast<uint8_t>(Random() % 4);
        for (int K = 0; K < 4; ++K) Set.Rank[K][P] = static_cast<uint16_t>(Random() % Range);
        Set.Own[P] = static_cast<uint16_t>(Random() % Range);
        Set.Lex[P] = static_cast<uint16_t>(Random() % Range);
        Set.Core[P] = static_cast<uint16_t>(Random() % 3);
        if (Random() % 4 == 0) Set.Own[P] = 0;
    }
    return Set;
}

std::string Describe(const Mix& M, Cores Layout, Order How, uint32_t Count, uint32_t Distinct,
                     uint32_t Seed) {
    return std::string(M.Name) + ", " + CoreNames[int(Layout)] + ", " + OrderNames[int(How)] +
           ", " + std::to_string(Count) + " keys, " + std::to_string(Distinct) +
           " values, seed " + std::to_string(Seed);
}

/* ------------------------------------------------------------------------------------ */

TEST(ScanReplaces, Table) {
    struct Case {
        const char* Name;
        uint8_t KindC, KindK;
        uint16_t RankK, OwnC, LexC, LexK, CoreC, CoreK;
        bool Expected;
    };
    const Case Cases[] = {
        {"long below the threshold", SCAN_LONG, SCAN_LONG, 4, 5, 0, 0, 0, 0, true},
        {"long at the threshold", SCAN_LONG, SCAN_LONG, 5, 5, 0, 0, 0, 0, false},
        {"long above the threshold", SCAN_LONG, SCAN_LONG, 6, 5, 0, 0, 0, 0, false},
        {"threshold 0 takes nothing", SCAN_FLOAT, SCAN_NONE, 0, 0, 0, 0, 0, 0, false},
        {"none below a float", SCAN_FLOAT, SCAN_NONE, 0, 1, 0, 0, 0, 0, true},
        {"text before, other core", SCAN_TEXT, SCAN_TEXT, 0xFFFF, 9, 7, 6, 1, 2, true},
        {"text before, same core", SCAN_TEXT, SCAN_TEXT, 0xFFFF, 9, 7, 6, 1, 1, false},
        {"text equal Lex, other core", SCAN_TEXT, SCAN_TEXT, 0xFFFF, 9, 7, 7, 1, 2, false},
        {"text after, other core", SCAN_TEXT, SCAN_TEXT, 0xFFFF, 9, 7, 8, 1, 2, false},
        {"long below a text", SCAN_TEXT, SCAN_LONG, 3, 9, 7, 0, 1, 1, true},
        {"long above a text, Lex ignored", SCAN_TEXT, SCAN_LONG, 10, 9, 7, 0, 1, 2, false},
        {"text seen by a long: rank only", SCAN_LONG, SCAN_TEXT, 10, 9, 7, 0, 1, 2, false},
        {"numeric text below a long", SCAN_LONG, SCAN_TEXT, 8, 9, 7, 9, 1, 1, true},
    };
    for (const Case& C : Cases) {
        KeySet Set(2);
        Set.Kind = {C.KindC, C.KindK};
        for (int K = 0; K < 4; ++K) Set.Rank[K] = {0xA5A5, 0xA5A5};
        Set.Rank[C.KindC][1] = C.RankK;
        Set.Own = {C.OwnC, 0};
        Set.Lex = {C.LexC, C.LexK};
        Set.Core = {C.CoreC, C.CoreK};
        ScanKeys Keys = Set.View();
        EXPECT_EQ(C.Expected, ScanReplaces(&Keys, 0, 1)) << C.Name;
    }
}

/* Every mix, core layout and order at a few sizes, values few and many, both skips. */
TEST(BlockScanSort, MatchesLiteralScanOnFamilies) {
    const uint32_t Sizes[] = {2, 3, 37, 300, 1500};
    uint32_t Seed = 1;
    for (const Mix& M : Mixes)
        for (int L = 0; L < 4; ++L)
            for (int O = 0; O < 6; ++O)
                for (uint32_t Count : Sizes)
                    for (uint32_t Distinct : {3u, Count}) {
                        const KeySet Set = Family(M, Cores(L), Order(O), Count, Distinct, ++Seed);
                        const std::string Name = Describe(M, Cores(L), Order(O), Count, Distinct, Seed);
                        ExpectSameAsLiteral(Set, -1, Seed % 2 == 0, Name);
                        if (HasFatalFailure()) return;
                    }
}

/* Sizes on each side of one, two and several blocks, for every block size. */
TEST(BlockScanSort, MatchesLiteralScanAroundBlockEdges) {
    uint32_t Seed = 1000;
    for (uint32_t Shift = ScanMinShift; Shift <= ScanMaxShift; ++Shift) {
        const uint32_t B = 1u << Shift;
        for (uint32_t Blocks : {1u, 2u, 3u, 7u, 8u, 9u, 17u})
            for (int Delta = -1; Delta <= 1; ++Delta) {
                const int64_t Count = int64_t(Blocks) * B + Delta;
                if (Count < 2 || Count > 3000) continue;
                for (int O = 0; O < 6; ++O) {
                    ++Seed;
                    const Mix& M = Mixes[(Seed / 7) % (sizeof Mixes / sizeof Mixes[0])];
                    const uint32_t Distinct = std::max(1u, uint32_t(Count) / (1 + Seed % 5));
                    const KeySet Set = Family(M, Cores(Seed % 4), Order(O), uint32_t(Count),
                                              Distinct, Seed);
                    const std::string Name = Describe(M, Cores(Seed % 4), Order(O),
                                                      uint32_t(Count), Distinct, Seed);
                    ExpectSameAsLiteral(Set, int(Shift), true, Name);
                    ExpectSameAsLiteral(Set, int(Shift), false, Name);
                    if (HasFatalFailure()) return;
                }
            }
    }
}

/* Arrays filled at random, ranges small (many ties) and large. */
TEST(BlockScanSort, MatchesLiteralScanOnArbitraryNumbers) {
    uint32_t Seed = 5000;
    for (uint32_t Count : {2u, 5u, 16u, 33u, 200u, 1000u, 2500u})
        for (uint32_t Range : {2u, 4u, 50u, 60000u})
            for (uint32_t Shift : {0u, 2u, 3u, 5u, 8u}) {
                ++Seed;
                const std::string Name = "arbitrary numbers below " + std::to_string(Range) + ", " +
                                         std::to_string(Count) + " keys, seed " + std::to_string(Seed);
                const KeySet Set = Chaos(Count, Range, Seed);
                ExpectSameAsLiteral(Set, int(Shift), Seed % 2 == 0, Name);
                if (HasFatalFailure()) return;
            }
}

/* One key unlike the rest among thousands, at the front, in the middle, at the end. */
TEST(BlockScanSort, MatchesLiteralScanWithOneOddKey) {
    struct Case {
        const char* Name;
        Mix Crowd;
        uint8_t OddKind;
        bool Numeric, NaN;
    };
    const Case Cases[] = {
        {"one float among texts", {"texts", {0, 0, 1, 0}, 0, 0}, SCAN_FLOAT, false, false},
        {"one numeric text among longs", {"longs", {0, 1, 0, 0}, 0, 0}, SCAN_TEXT, true, false},
        {"one NaN among floats", {"floats", {0, 0, 0, 1}, 0, 0}, SCAN_FLOAT, false, true},
        {"one key without value among texts", {"texts", {0, 0, 1, 0}, 0, 0}, SCAN_NONE, false, false},
        {"one long among texts", {"texts", {0, 0, 1, 0}, 0, 0}, SCAN_LONG, false, false},
    };
    uint32_t Seed = 9000;
    for (const Case& C : Cases)
        for (int O : {0, 2, 4})
            for (uint32_t Where : {0u, 1234u, 2999u}) {
                std::mt19937 Random(++Seed);
                const uint32_t Count = 3000;
                std::vector<Abstract> Keys(Count);
                const std::vector<uint32_t> Slots = Arrange(Order(O), Count, Random);
                for (uint32_t P = 0; P < Count; ++P)
                    Keys[P] = {C.Crowd.Weight[SCAN_TEXT] ? SCAN_TEXT
                               : C.Crowd.Weight[SCAN_LONG] ? SCAN_LONG : SCAN_FLOAT,
                               uint16_t(Slots[P]), false, false};
                Keys[Where] = {C.OddKind, uint16_t(Random() % Count), C.Numeric, C.NaN};
                const KeySet Set = Rank(Keys, Cores::Trailing);
                const std::string Name = std::string(C.Name) + ", " + OrderNames[O] + ", at " +
                                         std::to_string(Where) + ", seed " + std::to_string(Seed);
                ExpectSameAsLiteral(Set, -1, true, Name);
                ExpectSameAsLiteral(Set, -1, false, Name);
                if (HasFatalFailure()) return;
            }
}

/* The exchanges of distinct, totally ordered keys, worked out without a scan: step I takes
   the least key left, wherever it stands. */
Exchanges DistinctExchanges(const KeySet& Set) {
    const uint32_t Count = Set.Count();
    std::vector<uint32_t> At(Count), Where(Count);
    for (uint32_t P = 0; P < Count; ++P) {
        At[P] = Set.Own[P] - 1u;
        Where[At[P]] = P;
    }
    Exchanges Done;
    for (uint32_t I = 0; I + 1 < Count; ++I) {
        const uint32_t P = Where[I];
        if (P == I) continue;
        Done.emplace_back(I, P);
        std::swap(At[I], At[P]);
        Where[At[I]] = I;
        Where[At[P]] = P;
    }
    return Done;
}

/* 65,535 keys: all equal (no exchange, nothing moved) and distinct longs in the adversarial
   orders (the exchanges follow from the values alone). */
TEST(BlockScanSort, LargestArrays) {
    const uint32_t Count = 65535;
    const Mix Longs = {"longs", {0, 1, 0, 0}, 0, 0};
    {
        const KeySet Equal = Family(Longs, Cores::Distinct, Order::Random, Count, 1, 1);
        for (bool Vector : {true, false}) {
            KeySet Sorted = Equal;
            EXPECT_TRUE(BlockScan(&Sorted, -1, Vector, "all equal").empty()) << "all equal";
            EXPECT_TRUE(Sorted == Equal) << "all equal: keys moved";
        }
    }
    uint32_t Seed = 70000;
    for (int O = 0; O < 6; ++O)
        for (bool Vector : {true, false}) {
            const KeySet Set = Family(Longs, Cores::Distinct, Order(O), Count, Count, ++Seed);
            const std::string Name = Describe(Longs, Cores::Distinct, Order(O), Count, Count, Seed);
            KeySet Sorted = Set;
            const Exchanges Got = BlockScan(&Sorted, -1, Vector, Name);
            const Exchanges Want = DistinctExchanges(Set);
            ASSERT_EQ(Want.size(), Got.size()) << Name << ": number of exchanges";
            EXPECT_TRUE(Want == Got) << Name << ": exchanges differ";
            for (uint32_t P = 0; P < Count; ++P)
                ASSERT_EQ(P + 1u, Sorted.Own[P]) << Name << ": position " << P;
        }
}

/* One case of 65,535 keys of every kind against the literal loop (about two billion tests). */
TEST(BlockScanSort, LargestMixAgainstLiteralScan) {
    const uint32_t Count = 65535;
    const KeySet Set = Family(Mixes[8], Cores::Trailing, Order::Reversed, Count, 4000, 77);
    ExpectSameAsLiteral(Set, -1, true, Describe(Mixes[8], Cores::Trailing, Order::Reversed, Count, 4000, 77));
}

/* The work areas: within six bytes a key (plus a little), 8-byte multiples, and the
   block size the scan chooses near the cube root of half the count. */
TEST(ScanWorkBytes, Table) {
    struct Case {
        uint32_t Count, Shift;
    };
    const Case Cases[] = {{2, 2}, {16, 2}, {17, 2}, {128, 2}, {129, 3}, {1024, 3},
                          {1025, 4}, {8192, 4}, {8193, 5}, {65535, 5}};
    for (const Case& C : Cases) {
        EXPECT_EQ(C.Shift, ScanBlockShift(C.Count)) << C.Count << " keys";
        const uint32_t Bytes = ScanWorkBytes(C.Count);
        EXPECT_EQ(0u, Bytes % 8) << C.Count << " keys: " << Bytes << " bytes";
        EXPECT_LE(Bytes, 6 * C.Count + 256) << C.Count << " keys: " << Bytes << " bytes";
    }
}

}  // namespace
