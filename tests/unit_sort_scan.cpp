/* The blocked scan (SortScan.h) against the selection sort written out literally over the
   same ranked keys: the same final arrays and the same exchanges, in the same order, on
   seeded families of keys, every block size, both the SSE2 and the plain block skipping. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ScanFamilies.h"
#include "ScanRecipes.h"
#include "LiteralScan.h"
#include "SortScan.h"

namespace {

using namespace scanfam;

constexpr uint32_t Guard = 64; /* bytes of 0xA5 on each side of the work area */

/* Whether the key at P is the same in both sets. */
bool SameKeyAt(const KeySet& A, const KeySet& B, uint32_t P) {
    for (int K = 0; K < 4; ++K)
        if (A.Rank[K][P] != B.Rank[K][P]) return false;
    return A.Kind[P] == B.Kind[P] && A.Class[P] == B.Class[P] && A.Own[P] == B.Own[P] && A.Lex[P] == B.Lex[P] &&
           A.Core[P] == B.Core[P];
}

/* Block and group sizes of the blocked scan (as shifts), or below 0 the scan's own choice;
   the bounded scan's blocks follow from the first (8^(1 + Shift % its levels) positions). */
struct Sizes {
    int Shift, GroupShift;
};
constexpr Sizes OwnSizes = {-1, -1};

/* Which scan runs: the blocked scan alone, the bounded scan alone, or the race with probes
   of a few units a key, so that on most inputs the scans take turns. */
enum class Mode { Blocked, Bounded, HandOver };
const char* const ModeNames[] = {"blocked", "bounded", "raced"};

ScanShape ShapeFor(uint32_t Count, Sizes Size, Mode How) {
    ScanShape Shape = ScanShapeOf(Count);
    if (Size.Shift >= 0) {
        const uint32_t Top = UnitTopLevel(Count);
        const uint32_t Most = Top < UnitMaxBlockLevel ? Top : UnitMaxBlockLevel;
        Shape.Shift = uint32_t(Size.Shift);
        Shape.GroupShift = uint32_t(Size.GroupShift);
        Shape.UnitLevel = 1 + uint32_t(Size.Shift) % Most;
    }
    Shape.Mode = How == Mode::Blocked ? SCAN_BLOCKED_ALONE : How == Mode::Bounded ? SCAN_BOUNDED_ALONE : SCAN_RACE;
    if (How == Mode::HandOver) Shape.Probe = 4 * Count;
    return Shape;
}

/* The scan with the given sizes and mode, SSE2 on or off; fails the test when the work
   area's surroundings were written. Report gets its counters. */
Exchanges BlockScan(KeySet* Set, Sizes Size, bool Vector, const std::string& Name, Mode How = Mode::Blocked,
                    ScanReport* Report = nullptr) {
    ScanKeys Keys = Set->View();
    const ScanShape Shape = ShapeFor(Keys.Count, Size, How);
    const uint32_t Bytes = ScanAreaBytesFor(Keys.Count, Shape);
    std::vector<uint64_t> Store((Bytes + 2 * Guard) / 8 + 1);
    unsigned char* Raw = reinterpret_cast<unsigned char*>(Store.data());
    std::memset(Raw, 0xA5, Store.size() * 8);
    Exchanges Done;
    KeySet Shadow = *Set; /* the keys as they stood before each exchange */
    ScanKeys Seen = Shadow.View();
    ScanReport Own;
    BlockScanSort(&Keys, Raw + Guard, Shape, Vector && ScanCpuHasSse2(), Report ? Report : &Own,
                  [&](uint32_t I, uint32_t P) {
        /* Called once a step, in order, after the keys at I and P were exchanged. */
        EXPECT_TRUE(I < P && P < Keys.Count && (Done.empty() || Done.back().first < I))
            << Name << ": exchange (" << I << ", " << P << ") after " << Done.size();
        ScanSwapKeys(&Seen, I, P);
        EXPECT_TRUE(SameKeyAt(Shadow, *Set, I) && SameKeyAt(Shadow, *Set, P))
            << Name << ": keys at " << I << " and " << P << " not exchanged before the call";
        Done.emplace_back(I, P);
    });
    for (uint32_t B = 0; B < Guard; ++B) {
        EXPECT_EQ(0xA5, Raw[B]) << Name << ": byte " << B << " before the work area written";
        EXPECT_EQ(0xA5, Raw[Guard + Bytes + B]) << Name << ": byte " << B << " after it written";
        if (Raw[B] != 0xA5 || Raw[Guard + Bytes + B] != 0xA5) break;
    }
    return Done;
}

/* Runs the literal loop and the scan in each mode on copies of Set and demands the same
   exchanges and the same final keys. */
void ExpectSameAsLiteral(const KeySet& Set, Sizes Size, bool Vector, const std::string& Name) {
    KeySet Expected = Set;
    const Exchanges Want = LiteralScan(&Expected);
    for (Mode How : {Mode::Blocked, Mode::Bounded, Mode::HandOver}) {
        KeySet Actual = Set;
        const std::string Where = Name + " (shifts " + std::to_string(Size.Shift) + "/" +
                                  std::to_string(Size.GroupShift) + (Vector ? ", sse2, " : ", plain, ") +
                                  ModeNames[int(How)] + ")";
        const Exchanges Got = BlockScan(&Actual, Size, Vector, Where, How);
        ASSERT_EQ(Want.size(), Got.size()) << Where << ": number of exchanges";
        for (size_t E = 0; E < Want.size(); ++E)
            ASSERT_EQ(Want[E], Got[E]) << Where << ": exchange " << E << " was (" << Got[E].first
                                       << ", " << Got[E].second << ")";
        ASSERT_TRUE(Expected == Actual) << Where << ": final keys differ";
    }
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

/* A group's summary after one of its blocks changed: the new least and the summary tests
   counted for it. Group 0 of four blocks; block 1 held the group's least, 5. */
TEST(BlockUpdateGroup, CountsEveryBlockItReads) {
    struct Case {
        const char* Name;
        uint32_t Block;
        uint16_t NewLeast;
        uint16_t WantLeast;
        uint64_t WantTests;
    };
    const Case Cases[] = {
        {"the least's block rises and stays the least", 1, 7, 7, 4},
        {"the least's block rises past another", 1, 9, 8, 4},
        {"another block falls below the least", 2, 3, 3, 1},
        {"another block falls to the least", 0, 5, 5, 1},
        {"the least's block falls", 1, 2, 2, 1},
    };
    for (const Case& C : Cases) {
        const uint32_t Count = 64, Shift = 2, GroupShift = 2;
        std::vector<uint64_t> Area(BlockWorkBytesFor(Count, Shift, GroupShift) / 8 + 1);
        ScanCounters Counted = {};
        BlockWork Work;
        BindBlockWorkFor(&Work, Area.data(), Count, Shift, GroupShift, &Counted);
        const uint16_t Before[4] = {9, 5, 10, 8};
        for (uint32_t B = 0; B < 4; ++B) Work.Block.MinRank[SCAN_LONG][B] = Before[B];
        Work.Group.MinRank[SCAN_LONG][0] = 5;
        Work.Block.MinRank[SCAN_LONG][C.Block] = C.NewLeast;
        BlockUpdateGroup(&Work, 0, C.Block, 1u << SCAN_LONG);
        EXPECT_EQ(C.WantLeast, Work.Group.MinRank[SCAN_LONG][0]) << C.Name;
        EXPECT_EQ(C.WantTests, Counted.SummaryTests) << C.Name;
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
                        ExpectSameAsLiteral(Set, OwnSizes, Seed % 2 == 0, Name);
                        if (HasFatalFailure()) return;
                    }
}

/* Sizes on each side of one, two and several powers of two up to 512 (among them the
   units of 8, 64 and 512 positions), for every block level the count allows. */
TEST(BlockScanSort, MatchesLiteralScanAroundBlockEdges) {
    constexpr uint32_t EdgeBits = BlockMaxGroupBits;
    uint32_t Seed = 1000;
    for (uint32_t Shift = 0; Shift <= EdgeBits; ++Shift)
        for (uint32_t GroupShift : {0u, 1u, 2u, 3u, 5u, 8u}) {
            if (Shift + GroupShift > EdgeBits) continue;
            std::vector<uint32_t> Counts;
            for (uint32_t Unit : {1u << Shift, 1u << (Shift + GroupShift)})
                for (uint32_t Units : {1u, 2u, 3u, 9u})
                    for (int Delta = -1; Delta <= 1; ++Delta) {
                        const int64_t Count = int64_t(Units) * Unit + Delta;
                        if (Count >= 2 && Count <= 3000) Counts.push_back(uint32_t(Count));
                    }
            std::sort(Counts.begin(), Counts.end());
            Counts.erase(std::unique(Counts.begin(), Counts.end()), Counts.end());
            for (uint32_t Count : Counts)
                for (int O = 0; O < 6; ++O) {
                    ++Seed;
                    const Mix& M = Mixes[(Seed / 7) % (sizeof Mixes / sizeof Mixes[0])];
                    const uint32_t Distinct = std::max(1u, Count / (1 + Seed % 5));
                    const KeySet Set = Family(M, Cores(Seed % 4), Order(O), Count, Distinct, Seed);
                    const std::string Name =
                        Describe(M, Cores(Seed % 4), Order(O), Count, Distinct, Seed);
                    ExpectSameAsLiteral(Set, {int(Shift), int(GroupShift)}, true, Name);
                    ExpectSameAsLiteral(Set, {int(Shift), int(GroupShift)}, false, Name);
                    if (HasFatalFailure()) return;
                }
        }
}

/* Arrays filled at random, ranges small (many ties) and large, up to 0xFFFF. */
TEST(BlockScanSort, MatchesLiteralScanOnArbitraryNumbers) {
    uint32_t Seed = 5000;
    for (uint32_t Count : {2u, 5u, 16u, 33u, 200u, 1000u, 2500u})
        for (uint32_t Range : {2u, 4u, 50u, 60000u, 65536u})
            for (uint32_t Shift : {0u, 2u, 3u, 5u}) {
                ++Seed;
                const std::string Name = "arbitrary numbers below " + std::to_string(Range) + ", " +
                                         std::to_string(Count) + " keys, seed " + std::to_string(Seed);
                const KeySet Set = Chaos(Count, Range, Seed);
                ExpectSameAsLiteral(Set, {int(Shift), int(Seed % 4)}, Seed % 2 == 0, Name);
                if (HasFatalFailure()) return;
            }
}

/* Counts, block and group sizes, families and ranges all drawn from the seed. */
TEST(BlockScanSort, MatchesLiteralScanOnRandomShapes) {
    const size_t MixCount = sizeof Mixes / sizeof Mixes[0];
    for (uint32_t Seed = 1; Seed <= 2000; ++Seed) {
        std::mt19937 Random(Seed * 7919u);
        const uint32_t Count = 2 + Random() % 900;
        const int Shift = int(Random() % 6);
        const int GroupShift = int(Random() % (BlockMaxGroupBits + 1 - Shift));
        const bool Arbitrary = Random() % 3 == 0;
        const uint32_t Range = std::vector<uint32_t>{2, 3, 8, 1000, 65536}[Random() % 5];
        const Mix& M = Mixes[Random() % MixCount];
        const Cores Layout = Cores(Random() % 4);
        const Order How = Order(Random() % 6);
        const uint32_t Distinct = std::min(Count, Range);
        const KeySet Set = Arbitrary ? Chaos(Count, Range, Seed) : Family(M, Layout, How, Count, Distinct, Seed);
        const std::string Name = Arbitrary ? "arbitrary numbers below " + std::to_string(Range) + ", " +
                                                 std::to_string(Count) + " keys, seed " + std::to_string(Seed)
                                           : Describe(M, Layout, How, Count, Distinct, Seed);
        ExpectSameAsLiteral(Set, {Shift, GroupShift}, Seed % 2 == 0, "random shape: " + Name);
        if (HasFatalFailure()) return;
    }
}

/* One key unlike the rest among thousands, at the front, in the middle, at the end. */
TEST(BlockScanSort, MatchesLiteralScanWithOneOddKey) {
    struct Case {
        const char* Name;
        uint8_t Crowd, Odd;
        bool Numeric, NaN;
    };
    const Case Cases[] = {
        {"one float among texts", SCAN_TEXT, SCAN_FLOAT, false, false},
        {"one numeric text among longs", SCAN_LONG, SCAN_TEXT, true, false},
        {"one NaN among floats", SCAN_FLOAT, SCAN_FLOAT, false, true},
        {"one key without value among texts", SCAN_TEXT, SCAN_NONE, false, false},
        {"one long among texts", SCAN_TEXT, SCAN_LONG, false, false},
    };
    uint32_t Seed = 9000;
    for (const Case& C : Cases)
        for (int O : {0, 2, 4})
            for (uint32_t Where : {0u, 1234u, 2999u}) {
                ++Seed;
                const KeySet Set = OddOne(C.Crowd, C.Odd, C.Numeric, C.NaN, Order(O), 3000, Where, Seed);
                const std::string Name = std::string(C.Name) + ", " + OrderNames[O] + ", at " +
                                         std::to_string(Where) + ", seed " + std::to_string(Seed);
                ExpectSameAsLiteral(Set, OwnSizes, true, Name);
                ExpectSameAsLiteral(Set, OwnSizes, false, Name);
                if (HasFatalFailure()) return;
            }
}

/* The families built against the blocked scan's repairs, and the dense mixes in every
   order, sawtooth among them, at moderate sizes. */
TEST(BlockScanSort, MatchesLiteralScanOnAdversaries) {
    uint32_t Seed = 30000;
    for (uint32_t Count : {300u, 2048u, 3001u}) {
        for (int Which = 0; Which < 2; ++Which) {
            const KeySet Set = Adversary(Which, Count, ++Seed);
            ExpectSameAsLiteral(Set, OwnSizes, Seed % 2 == 0, "adversary " + std::to_string(Which) + ", " +
                                                                  std::to_string(Count) + " keys");
            if (HasFatalFailure()) return;
        }
        for (int M : {3, 4, 8, 9})
            for (int O : {0, 2, 3, 6}) {
                const KeySet Set = Family(Mixes[M], Cores::Interleaved, Order(O), Count, Count, ++Seed);
                ExpectSameAsLiteral(Set, OwnSizes, Seed % 2 == 0,
                                    Describe(Mixes[M], Cores::Interleaved, Order(O), Count, Count, Seed));
                if (HasFatalFailure()) return;
            }
    }
}

/* Every array of up to six keys over eight keys of every class: a key without value, two
   longs, a number, a NaN, a numeric text between two plain texts of one core (so that core
   is split), in every mode. */
TEST(BlockScanSort, MatchesLiteralScanOnEveryShortArray) {
    const Abstract Alphabet[] = {{SCAN_NONE, 0, false, false},    {SCAN_LONG, 1, false, false},
                                 {SCAN_LONG, 2, false, false},    {SCAN_FLOAT, 1, false, false},
                                 {SCAN_FLOAT, 0, false, true},    {SCAN_TEXT, 1, true, false, 7},
                                 {SCAN_TEXT, 0, false, false, 3}, {SCAN_TEXT, 2, false, false, 3}};
    const uint32_t Symbols = sizeof Alphabet / sizeof Alphabet[0];
    uint32_t Arrays = 0;
    for (uint32_t Count = 2; Count <= 6; ++Count) {
        uint32_t Total = 1;
        for (uint32_t P = 0; P < Count; ++P) Total *= Symbols;
        for (uint32_t Code = 0; Code < Total; ++Code) {
            std::vector<Abstract> Keys(Count);
            for (uint32_t P = 0, C = Code; P < Count; ++P, C /= Symbols) Keys[P] = Alphabet[C % Symbols];
            const KeySet Set = Rank(Keys, Cores::Distinct);
            ExpectSameAsLiteral(Set, {int(Code % 3), int(Code % 2)}, Code % 2 == 0,
                                "short array " + std::to_string(Code) + " of " + std::to_string(Count));
            if (HasFatalFailure()) return;
            ++Arrays;
        }
    }
    EXPECT_EQ(299584u, Arrays); /* 8^2 + ... + 8^6 */
}

/* The bound, counted: on the families built against each scan and the dense mixes, the key
   and summary tests of the whole sort stay below n^1.5 log2 n for the bounded scan alone
   and for the race, and the units of each scan alone and of the race stay within the
   worst case docs/sort.md derives (ScanBoundFor): a scan alone within its worst a position
   and its build, the race within the whole. */
TEST(BlockScanSort, StaysWithinItsBound) {
    const uint32_t Count = 16384;
    const double Bound = std::pow(double(Count), 1.5) * 14;
    const ScanBound Units = ScanBoundFor(Count);
    std::vector<std::pair<std::string, KeySet>> Sets;
    for (int Which = 0; Which < 3; ++Which)
        Sets.emplace_back("adversary " + std::to_string(Which), Adversary(Which, Count, 40000 + Which));
    for (int M : {4, 8})
        for (int O : {2, 6})
            Sets.emplace_back(Describe(Mixes[M], Cores::Interleaved, Order(O), Count, Count, 41),
                              Family(Mixes[M], Cores::Interleaved, Order(O), Count, Count, 41));
    for (auto& Named : Sets)
        for (Mode How : {Mode::Bounded, Mode::Blocked, Mode::HandOver}) {
            KeySet Set = Named.second;
            ScanKeys Keys = Set.View();
            ScanShape Shape = ScanShapeOf(Count);
            if (How == Mode::Bounded) Shape.Mode = SCAN_BOUNDED_ALONE;
            if (How == Mode::Blocked) Shape.Mode = SCAN_BLOCKED_ALONE;
            std::vector<uint64_t> Area(ScanAreaBytesFor(Count, Shape) / 8 + 1);
            ScanReport Report;
            BlockScanSort(&Keys, Area.data(), Shape, true, &Report, [](uint32_t, uint32_t) {});
            const std::string Name = Named.first + ", " + (How == Mode::HandOver ? "the race" : ModeNames[int(How)]);
            const double Tests = double(Report.Counted.KeyTests + Report.Counted.SummaryTests);
            if (How != Mode::Blocked) {
                EXPECT_LT(Tests, Bound) << Name << ": " << Tests << " tests";
            }
            const double Worst = How == Mode::HandOver ? Units.Total
                                 : (How == Mode::Bounded ? Units.BoundedAPosition : Units.BlockedAPosition) * Count +
                                       Units.Builds;
            EXPECT_LT(double(Report.Units), Worst) << Name << ": " << Report.Units << " units";
            EXPECT_GT(double(Report.Units), Tests / 2) << Name << ": every test counted";
        }
}

/* A probe's end, as ScanRaceBlocked decides it: the scan probed (Probed, 1 the blocked one)
   against the other's last window, its units a position Against and Own; it goes on where
   the scan it would leave costs more a position by that scan's margin: the blocked scan's
   4/3 where the keys run in lines and 3/2 where they do not (a bounded unit costs more time
   on dense mixes: mix, desc runs, 1.42 in units, the bounded scan 1.4 times dearer in
   time), the bounded scan's 5/4. */
TEST(ScanRace, AProbeGoesOnByTheMarginOfTheScanItWouldLeave) {
    struct Case {
        const char* Name;
        int Probed;
        bool Lines;
        uint64_t Against, Own; /* units a position */
        bool Blocked;          /* the scan of the next step */
    };
    const Case Cases[] = {
        {"keys in lines, the blocked scan 1.42 times dearer", 0, true, 1021, 717, false},
        {"keys not in lines, the same", 0, false, 1021, 717, true},
        {"keys in lines, the blocked scan 1.30 times dearer", 0, true, 1300, 1000, true},
        {"keys not in lines, the blocked scan 1.60 times dearer", 0, false, 1600, 1000, false},
        {"the bounded scan 1.27 times dearer", 1, false, 1270, 1000, true},
        {"the bounded scan 1.22 times dearer", 1, true, 1220, 1000, false},
    };
    for (const Case& C : Cases) {
        const uint32_t Before = 3000, Probe = 2000; /* positions of the last window, of the probe */
        ScanRace Race = {};
        Race.Phase = C.Probed ? RACE_PROBE_BLOCKED : RACE_PROBE_BOUNDED;
        Race.Count = 65535;
        Race.Lines = C.Lines;
        Race.Probe = 2 * C.Own * Probe;
        Race.From = 1000000;
        Race.FromStep = Before;
        Race.Window = UINT64_MAX;
        Race.RateUnits[1 - C.Probed] = C.Against * Before;
        Race.RateSteps[1 - C.Probed] = Before;
        const bool Blocked = ScanRaceBlocked(&Race, Before + Probe, Race.From + C.Own * Probe, 0);
        EXPECT_EQ(C.Blocked, Blocked) << C.Name;
        EXPECT_EQ(C.Blocked ? RACE_BLOCKED : RACE_BOUNDED, Race.Phase) << C.Name;
    }
}

/* The race at its own probe sizes, at 65,535 keys: where it hands over to the bounded scan
   (at most From; Count: it keeps the blocked scan to the end) and how many builds it makes
   after the first (at most Switches: a probe that loses is two). The first window probes
   where the keys run in lines, so the bounded scan's facts win early on few values and
   falling rising runs; keys that change line at every other position ask no first probe
   (the bounded scan's units cost twice the time there); a family whose work left is small
   for a probe's cost asks none; one where the two scans cost the same asks one, and no
   more while neither is dearer by the margin. */
TEST(BlockScanSort, TheRaceTakesTheCheaperScan) {
    const uint32_t Count = 65535;
    struct Case {
        const char* Name;
        KeySet Set;
        uint32_t From;
        uint32_t Switches;
    };
    const Case Cases[] = {
        {"the trap for the group repair", Adversary(2, Count, 1), Count / 16, 1},
        {"found: longs, few values, reversed, one float", RecipeSetAt(FoundRecipes[0], Count), Count / 16, 1},
        {"texts in falling rising runs, 3 intransitive last", Adversary(1, Count, 20100), Count / 16, 1},
        {"floats in falling rising runs, NaN last", Adversary(0, Count, 20100), Count / 16, 1},
        {"longs and numeric texts, reversed", Family(Mixes[4], Cores::Distinct, Order::Reversed, Count, Count, 2),
         Count, 0},
        {"texts, interleaved cores, reversed", Family(Mixes[2], Cores::Interleaved, Order::Reversed, Count, Count, 3),
         Count, 2},
        {"longs, descending runs", Family(Mixes[0], Cores::Distinct, Order::DescendingRuns, Count, Count, 20100),
         Count, 0},
        {"a sorted column, half of it text, 1/64 moved",
         RecipeSetAt("mix=0 cores=0 order=0 n=65535 values=1 seed=3 desc=0 nc=0 case=0 base=3", Count), Count, 2},
    };
    for (const Case& C : Cases) {
        KeySet Set = C.Set;
        ScanKeys Keys = Set.View();
        const ScanShape Shape = ScanShapeOf(Count);
        std::vector<uint64_t> Area(ScanAreaBytesFor(Count, Shape) / 8 + 1);
        ScanReport Report;
        Report.HandedOver = Report.Switches = 0xFFFFFFFF;
        BlockScanSort(&Keys, Area.data(), Shape, true, &Report, [](uint32_t, uint32_t) {});
        if (C.From < Count) EXPECT_LT(Report.HandedOver, C.From) << C.Name << ": handed over at " << Report.HandedOver;
        else EXPECT_EQ(Count, Report.HandedOver) << C.Name << ": handed over at " << Report.HandedOver;
        EXPECT_LE(Report.Switches, C.Switches) << C.Name << ": " << Report.Switches << " builds after the first";
    }
}

/* The least integer whose square is at least the count. */
TEST(CeilRoot, Table) {
    const uint32_t Cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {16383, 128}, {16384, 128},
                                 {16385, 129}, {65535, 256}, {65536, 256}};
    for (const auto& C : Cases) EXPECT_EQ(C[1], CeilRoot(C[0])) << C[0];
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
            EXPECT_TRUE(BlockScan(&Sorted, OwnSizes, Vector, "all equal").empty()) << "all equal";
            EXPECT_TRUE(Sorted == Equal) << "all equal: keys moved";
        }
    }
    uint32_t Seed = 70000;
    for (int O = 0; O < 6; ++O)
        for (bool Vector : {true, false}) {
            const KeySet Set = Family(Longs, Cores::Distinct, Order(O), Count, Count, ++Seed);
            const std::string Name = Describe(Longs, Cores::Distinct, Order(O), Count, Count, Seed);
            KeySet Sorted = Set;
            const Exchanges Got = BlockScan(&Sorted, OwnSizes, Vector, Name);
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
    ExpectSameAsLiteral(Set, OwnSizes, true, Describe(Mixes[8], Cores::Trailing, Order::Reversed, Count, 4000, 77));
}

/* The work areas: 8-byte multiples; the bounded scan's within 12 bytes a key (plus a
   little; they then lie over the ranking's text areas), 11 at the largest count, with
   blocks of 8 positions up to about 1,000 keys, 64 to about 16,000 and 512 above; the
   blocked scan's block size near the cube root of half the count, groups near its square
   root, within six bytes a key. */
uint32_t ScanWorkBytes(uint32_t Count) { return BlockWorkBytesFor(Count, BlockShiftFor(Count), BlockGroupShiftFor(Count)); }
uint32_t UnitWorkBytes(uint32_t Count) { return UnitWorkBytesFor(Count, UnitBlockLevel(Count)); }

TEST(ScanWorkBytes, Table) {
    struct Case {
        uint32_t Count, Shift, GroupShift, Top, UnitLevel;
    };
    const Case Cases[] = {{2, 2, 0, 1, 1},       {16, 2, 0, 2, 1},       {17, 2, 1, 2, 1},
                          {128, 2, 2, 3, 1},     {129, 3, 1, 3, 1},      {1024, 3, 2, 4, 2},
                          {1025, 4, 2, 4, 2},    {8192, 4, 3, 5, 2},     {8193, 5, 2, 5, 2},
                          {16385, 5, 3, 5, 3},   {65535, 5, 3, 6, 3}};
    for (const Case& C : Cases) {
        EXPECT_EQ(C.Shift, BlockShiftFor(C.Count)) << C.Count << " keys";
        EXPECT_EQ(C.GroupShift, BlockGroupShiftFor(C.Count)) << C.Count << " keys";
        EXPECT_EQ(C.Top, UnitTopLevel(C.Count)) << C.Count << " keys";
        EXPECT_EQ(C.UnitLevel, UnitBlockLevel(C.Count)) << C.Count << " keys";
        const uint32_t Blocked = ScanWorkBytes(C.Count), Bounded = UnitWorkBytes(C.Count);
        EXPECT_EQ(0u, Blocked % 8) << C.Count << " keys: " << Blocked << " bytes";
        EXPECT_EQ(0u, Bounded % 8) << C.Count << " keys: " << Bounded << " bytes";
        EXPECT_LE(Blocked, 6 * C.Count + 1024) << C.Count << " keys: " << Blocked << " bytes";
        EXPECT_LE(Bounded, 12 * C.Count + 4096) << C.Count << " keys: " << Bounded << " bytes";
        EXPECT_EQ(std::max(Blocked, Bounded), ScanAreaBytes(C.Count)) << C.Count << " keys";
    }
    EXPECT_LE(ScanAreaBytes(65535), 11u * 65535) << "at the largest count";
    for (uint32_t Count = 1000; Count <= 65535; Count += 997)
        EXPECT_LE(ScanAreaBytes(Count), 12 * Count) << Count << " keys";
}

/* ------------------------------------------------------------------------------------ */
/* Views at odds with the keys, as a fault in the ranking would give them: the scan must not
   write outside its arrays, whatever its steps answer. */

/* A copy of a key set's views with Pad sentinel entries after each array, so that a write
   past the last position shows; and the library's mirror of the exchanges (KeyAt), padded
   the same way. */
struct PaddedViews {
    static constexpr uint32_t Pad = 16;
    static constexpr uint16_t Mark = 0xA5A5;
    uint32_t Count;
    KeySet Set; /* every array Pad entries longer than the view */
    std::vector<uint16_t> KeyAt;

    explicit PaddedViews(const KeySet& From) : Count(From.Count()), Set(From) {
        Set.Kind.resize(Count + Pad, 0xA5);
        Set.Class.resize(Count + Pad, 0xA5);
        for (auto* Array : {&Set.Rank[0], &Set.Rank[1], &Set.Rank[2], &Set.Rank[3], &Set.Own, &Set.Lex, &Set.Core})
            Array->resize(Count + Pad, Mark);
        KeyAt.assign(Count + Pad, Mark);
        for (uint32_t P = 0; P < Count; ++P) KeyAt[P] = uint16_t(P);
    }
    ScanKeys View() {
        ScanKeys Keys = Set.View();
        Keys.Count = Count;
        return Keys;
    }
    /* The first array whose padding was written, or null. */
    const char* Overwritten() const {
        for (uint32_t P = Count; P < Count + Pad; ++P) {
            if (Set.Kind[P] != 0xA5 || Set.Class[P] != 0xA5) return "kinds or classes";
            for (int K = 0; K < 4; ++K)
                if (Set.Rank[K][P] != Mark) return "ranks";
            if (Set.Own[P] != Mark || Set.Lex[P] != Mark || Set.Core[P] != Mark) return "thresholds, Lex or cores";
            if (KeyAt[P] != Mark) return "the exchanges' mirror";
        }
        return nullptr;
    }
};

/* Count - 2 longs of one value, a long of that value and a key without value, ascending,
   with the classes of the last two exchanged: the long is classed a key without value and
   the key without value a long. The bounded scan's facts then tell a step entering the last
   unit above its blocks that a key without value stands after its first replacer (the key
   without value), and the search for it ends at the unit's end, Count: a position outside
   the array, as a mutant of UnitResolve gave (a first exchange (0, 66) on 66 keys). (At
   65,535 keys that end is UnitNoPosition, "no answer", and the unit goes part by part.) The
   blocked scan reads no classes. */
KeySet MisclassedKeys(uint32_t Count) {
    std::vector<Abstract> Keys(Count, Abstract{SCAN_LONG, 0, false, false});
    Keys[Count - 1] = {SCAN_NONE, 0, false, false};
    KeySet Set = Rank(Keys, Cores::Distinct);
    std::swap(Set.Class[Count - 2], Set.Class[Count - 1]);
    return Set;
}

TEST(ScanFault, ViewsAtOddsWithTheKeysWriteNothingOutsideTheArrays) {
    for (uint32_t Count : {66u, 130u, 1000u, 5000u, 20000u, 65534u}) {
        const KeySet Set = MisclassedKeys(Count);
        KeySet Literal = Set;
        const Exchanges Want = LiteralScan(&Literal); /* over the ranks alone */
        for (Mode How : {Mode::Blocked, Mode::Bounded, Mode::HandOver}) {
            const std::string Name = std::to_string(Count) + " keys, " + ModeNames[int(How)];
            PaddedViews Views(Set);
            ScanKeys Keys = Views.View();
            const ScanShape Shape = ShapeFor(Count, OwnSizes, How);
            const uint32_t Bytes = ScanAreaBytesFor(Count, Shape);
            std::vector<uint64_t> Store((Bytes + 2 * Guard) / 8 + 1);
            unsigned char* Raw = reinterpret_cast<unsigned char*>(Store.data());
            std::memset(Raw, 0xA5, Store.size() * 8);
            Exchanges Done;
            ScanReport Report;
            const uint32_t First = ScanSortUntil(&Keys, Raw + Guard, Shape, ScanCpuHasSse2(), &Report,
                                                 [&](uint32_t I, uint32_t P) {
                EXPECT_TRUE(I < P && P < Count) << Name << ": exchange (" << I << ", " << P << ")";
                std::swap(Views.KeyAt[I], Views.KeyAt[P]); /* as the library's hook does */
                Done.emplace_back(I, P);
            }, [](uint32_t) { return false; });
            const char* Written = Views.Overwritten();
            EXPECT_EQ(nullptr, Written) << Name << ": written past the last position: " << (Written ? Written : "");
            for (uint32_t B = 0; B < Guard; ++B)
                ASSERT_TRUE(Raw[B] == 0xA5 && Raw[Guard + Bytes + B] == 0xA5) << Name << ": work area's surroundings written";
            if (How == Mode::Bounded) { /* the facts lead its first step outside: refused */
                EXPECT_TRUE(Report.Faulted) << Name << ": first " << First << ", exchanges " << Done.size();
                EXPECT_EQ(0u, First) << Name;
                EXPECT_TRUE(Done.empty()) << Name << ": " << Done.size() << " exchanges, the first (" << (Done.empty() ? 0 : Done[0].first) << ", " << (Done.empty() ? 0 : Done[0].second) << ")";
            } else if (!Report.Faulted) { /* the blocked scan, exact over the ranks it reads */
                EXPECT_EQ(Count, First) << Name;
                EXPECT_EQ(Want, Done) << Name << ": " << Done.size() << " exchanges, " << Want.size() << " wanted";
            }
            if (How == Mode::Blocked) {
                EXPECT_FALSE(Report.Faulted) << Name;
            }
        }
    }
}

}  // namespace
