/* Ranked keys for testing and measuring the sort's blocked scan: vectors behind a ScanKeys
   view, the literal selection sort over them, and seeded families of keys (mixes of kinds,
   core layouts, adversarial orders) ranked the way the library ranks real keys. */
#ifndef ZORBEL_TESTS_SCAN_FAMILIES_H
#define ZORBEL_TESTS_SCAN_FAMILIES_H

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SortScan.h"
#include "SortViews.h"

namespace scanfam {

/* Ranked keys held in vectors, with a ScanKeys view over them. */
struct KeySet {
    std::vector<uint8_t> Kind, Class;
    std::vector<uint16_t> Rank[4], Own, Lex, Core;
    bool Ascending = true;

    /* Keys of no class until a family gives them theirs (Chaos keeps it: no fact holds of
       keys whose ranks follow from no kind, and a key of no class is one the facts of the
       bounded scan answer nothing for, so every unit goes by its parts). */
    explicit KeySet(uint32_t Count) : Kind(Count), Class(Count, 0), Own(Count), Lex(Count), Core(Count) {
        for (auto& R : Rank) R.assign(Count, 0);
    }
    uint32_t Count() const { return static_cast<uint32_t>(Kind.size()); }
    ScanKeys View() {
        ScanKeys Keys;
        Keys.Count = Count();
        Keys.Ascending = Ascending;
        Keys.Kind = Kind.data();
        Keys.Class = Class.data();
        for (int K = 0; K < 4; ++K) Keys.Rank[K] = Rank[K].data();
        Keys.Own = Own.data();
        Keys.Lex = Lex.data();
        Keys.Core = Core.data();
        return Keys;
    }
    bool operator==(const KeySet& O) const {
        for (int K = 0; K < 4; ++K)
            if (Rank[K] != O.Rank[K]) return false;
        return Ascending == O.Ascending && Kind == O.Kind && Class == O.Class && Own == O.Own && Lex == O.Lex &&
               Core == O.Core;
    }
};

using Exchanges = std::vector<std::pair<uint32_t, uint32_t>>;

/* The reference: the selection sort's loop, literally, over ScanReplaces. */
inline Exchanges LiteralScan(KeySet* Set) {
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

inline const Mix Mixes[] = {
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
inline const char* const CoreNames[] = {"distinct cores", "runs of one core", "interleaved cores",
                           "trailing-space cores"};

enum class Order { Random, Ascending, Reversed, OrganPipe, DescendingRuns, InterleavedReversed, Sawtooth };
inline const char* const OrderNames[] = {"random", "ascending", "reversed", "organ pipe", "descending runs",
                            "interleaved reversed", "sawtooth"};

/* The key of value X (0 to Distinct-1, the order of the family) and kind Kind. */
struct Abstract {
    uint8_t Kind;
    uint16_t Value;
    bool Numeric; /* a numeric text */
    bool NaN;
    int32_t Core = -1; /* a text's core, when not the layout's */
    uint8_t Upper = 0; /* texts with bytes (ScanRecipes.h): the letters in capitals, one bit each */
    uint8_t Tail = 0;  /* texts with bytes: Tail / 2 spaces, then a tab when Tail is odd */
};

inline uint16_t CoreOf(Cores Layout, uint16_t Value) {
    switch (Layout) {
    case Cores::Distinct: return Value;
    case Cores::Runs: return static_cast<uint16_t>(Value / 50);
    case Cores::Interleaved: return static_cast<uint16_t>(Value % 3);
    case Cores::Trailing: return static_cast<uint16_t>(Value % 3 == 1 ? Value : Value / 3 * 3);
    }
    return Value;
}

/* The classes of ranked keys (SCAN_IS_*), as the library gives them (ClassOfKind), with
   split cores from the texts' Lex and cores. */
inline void ClassifyKeys(KeySet* Set, const std::vector<Abstract>& Keys) {
    const uint32_t Count = Set->Count();
    std::vector<std::pair<uint16_t, uint16_t>> Texts; /* (Lex, Core) */
    for (uint32_t P = 0; P < Count; ++P)
        if (Keys[P].Kind == SCAN_TEXT) Texts.emplace_back(Set->Lex[P], Set->Core[P]);
    std::sort(Texts.begin(), Texts.end());
    std::vector<uint8_t> Met(65536, 0);
    for (size_t T = 0; T < Texts.size(); ++T) {
        const uint16_t Core = Texts[T].second;
        if (!T || Texts[T - 1].second != Core) Met[Core] = Met[Core] ? 2 : 1; /* a run of the core starts */
    }
    for (uint32_t P = 0; P < Count; ++P) {
        const Abstract& A = Keys[P];
        const bool Valued = A.Kind == SCAN_TEXT ? A.Numeric : A.Kind != SCAN_NONE && !A.NaN;
        uint8_t Class = ClassOfKind(A.Kind, Valued);
        if (A.Kind == SCAN_TEXT && Met[Set->Core[P]] == 2) Class |= SCAN_IS_SPLIT;
        Set->Class[P] = Class;
    }
}

/* The abstract keys as real texts can be: texts of one core are its core and the core with
   trailing spaces, which no longer reads as a number, so of a core's texts only the first
   in lexicographic order (the least value) may be numeric; a numeric text after it becomes
   a plain one. */
inline std::vector<Abstract> RealTexts(std::vector<Abstract> Keys, Cores Layout) {
    auto CoreOfText = [Layout](const Abstract& A) { return A.Core >= 0 ? uint16_t(A.Core) : CoreOf(Layout, A.Value); };
    std::vector<uint16_t> FirstLex(65536, 0xFFFF);
    for (const Abstract& A : Keys)
        if (A.Kind == SCAN_TEXT) FirstLex[CoreOfText(A)] = std::min(FirstLex[CoreOfText(A)], A.Value);
    for (Abstract& A : Keys)
        if (A.Kind == SCAN_TEXT && A.Value != FirstLex[CoreOfText(A)]) A.Numeric = false;
    return Keys;
}

/* Ranks of the abstract keys (as RealTexts makes them). Numbers rank 1 + value for a number
   candidate; texts 1 + value for a long candidate when numeric, above every number
   otherwise. A NaN is replaced by keys without value only. */
inline KeySet Rank(const std::vector<Abstract>& Abstracts, Cores Layout) {
    const std::vector<Abstract> Keys = RealTexts(Abstracts, Layout);
    const uint32_t Count = static_cast<uint32_t>(Keys.size());
    KeySet Set(Count);
    for (uint32_t P = 0; P < Count; ++P) {
        const Abstract& A = Keys[P];
        const uint16_t Value = static_cast<uint16_t>(1 + A.Value);
        Set.Kind[P] = A.Kind;
        Set.Lex[P] = A.Kind == SCAN_TEXT ? A.Value : 0x1234;
        Set.Core[P] = A.Kind != SCAN_TEXT ? 0x4321 : A.Core >= 0 ? uint16_t(A.Core) : CoreOf(Layout, A.Value);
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
            Set.Own[P] = A.NaN ? 1 : Value;
            break;
        case SCAN_TEXT:
            Set.Rank[SCAN_LONG][P] = A.Numeric ? Value : 0xFFFE;
            Set.Rank[SCAN_FLOAT][P] = Set.Rank[SCAN_TEXT][P] = Set.Rank[SCAN_NONE][P] = 0xFFFF;
            Set.Own[P] = A.Numeric ? Value : 0xFFFE;
            break;
        }
    }
    ClassifyKeys(&Set, Keys);
    return Set;
}

/* Positions of Count values 0..Count-1 in the family's order. */
inline std::vector<uint32_t> Arrange(Order How, uint32_t Count, std::mt19937& Random) {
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
    case Order::Sawtooth: { /* rising runs of about sqrt(Count), each below the one before */
        uint32_t Run = 1;
        while (Run * Run < Count) ++Run;
        for (uint32_t P = 0; P < Count; ++P) {
            const uint32_t First = P / Run * Run, End = std::min(Count, First + Run);
            Slots[P] = Count - End + (P - First);
        }
        break;
    }
    }
    return Slots;
}

/* Count keys of the mix with Distinct values, laid out in the order How. */
inline KeySet Family(const Mix& M, Cores Layout, Order How, uint32_t Count, uint32_t Distinct,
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

/* Count distinct keys of kind Crowd in the order How, and at Where one key of kind Odd (a
   numeric text, a NaN as asked) of a random value. */
inline KeySet OddOne(uint8_t Crowd, uint8_t Odd, bool Numeric, bool NaN, Order How,
                     uint32_t Count, uint32_t Where, uint32_t Seed) {
    std::mt19937 Random(Seed);
    std::vector<Abstract> Keys(Count);
    const std::vector<uint32_t> Slots = Arrange(How, Count, Random);
    for (uint32_t P = 0; P < Count; ++P) Keys[P] = {Crowd, uint16_t(Slots[P]), false, false};
    Keys[Where] = {Odd, uint16_t(Random() % Count), Numeric, NaN};
    return Rank(Keys, Cores::Trailing);
}

/* The families built against the earlier scan's repairs, at Count keys:
   0: floats in rising runs of about sqrt(Count) keys, each run below the one before, one NaN
      last;
   1: texts of distinct cores in such runs, then three texts that break transitivity (a
      word, the word and a tab, the word and a space: the first and the last of one core,
      the tab text between them in lexicographic order) last;
   2: the trap for the group repair (GroupRepairTrapKeys), ascending. */
inline std::vector<Abstract> GroupRepairTrapKeys(uint32_t Count, bool Descending);

inline KeySet Adversary(int Which, uint32_t Count, uint32_t Seed) {
    std::mt19937 Random(Seed);
    std::vector<Abstract> Keys(Count);
    if (Which == 2) return Rank(GroupRepairTrapKeys(Count, false), Cores::Distinct);
    const uint32_t Main = Which == 0 ? Count - 1 : Count - 3;
    const std::vector<uint32_t> Slots = Arrange(Order::Sawtooth, Main, Random);
    if (Which == 0) {
        for (uint32_t P = 0; P < Main; ++P) Keys[P] = {SCAN_FLOAT, uint16_t(Slots[P]), false, false};
        Keys[Main] = {SCAN_FLOAT, 0, false, true};
        return Rank(Keys, Cores::Distinct);
    }
    const uint32_t Middle = Main / 2; /* the three take the values Middle to Middle + 2 */
    for (uint32_t P = 0; P < Main; ++P) {
        const uint32_t V = Slots[P] < Middle ? Slots[P] : Slots[P] + 3;
        Keys[P] = {SCAN_TEXT, uint16_t(V), false, false};
    }
    Keys[Main] = {SCAN_TEXT, uint16_t(Middle), false, false, int32_t(Middle)};
    Keys[Main + 1] = {SCAN_TEXT, uint16_t(Middle + 1), false, false, int32_t(Middle + 1)};
    Keys[Main + 2] = {SCAN_TEXT, uint16_t(Middle + 2), false, false, int32_t(Middle)};
    return Rank(Keys, Cores::Distinct);
}

/* The trap for the blocked scan's group repair, at Count keys (Count at least 512): plain
   texts rising from the end of a prefix of numbers to the end, one of them in the last block
   of the first group they fill replaced by the least number; the numbers before them rise,
   longs and floats in turn. Each step's least is the number just put where the least stood
   (a text replaces no number candidate), so every step exchanges with that position, and it
   receives a long and a float in turn: a long replaces every text before it in the group, a
   float none, so after every second exchange each text chain end of the group lost its first
   replacer and the repair searches the rest of the group again from each. Mirrored (the
   numbers falling, the texts falling) for a descending sort. */
inline std::vector<Abstract> GroupRepairTrapKeys(uint32_t Count, bool Descending) {
    const uint32_t GroupBits = BlockShiftFor(Count) + BlockGroupShiftFor(Count);
    const uint32_t Group = 1u << GroupBits, Block = 1u << BlockShiftFor(Count);
    const uint32_t Numbers = (Count - Group) >> GroupBits << GroupBits; /* the prefix, whole groups */
    const uint32_t Trap = Numbers + Group - Block;                        /* the last block's start */
    std::vector<Abstract> Keys(Count);
    for (uint32_t P = 0; P < Count; ++P) {
        const uint32_t Rise = Descending ? Count - 1 - P : P;
        if (P < Numbers) Keys[P] = {uint8_t(P % 2 ? SCAN_FLOAT : SCAN_LONG), uint16_t(1 + Rise), false, false};
        else Keys[P] = {SCAN_TEXT, uint16_t(Rise), false, false};
    }
    Keys[Trap] = {SCAN_LONG, uint16_t(Descending ? Count : 0), false, false};
    return Keys;
}

/* Every array filled at random over a small range, kinds too: no ranking gives these, but
   the scan must follow the rule whatever the numbers are. */
inline KeySet Chaos(uint32_t Count, uint32_t Range, uint32_t Seed) {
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

inline std::string Describe(const Mix& M, Cores Layout, Order How, uint32_t Count, uint32_t Distinct,
                     uint32_t Seed) {
    return std::string(M.Name) + ", " + CoreNames[int(Layout)] + ", " + OrderNames[int(How)] +
           ", " + std::to_string(Count) + " keys, " + std::to_string(Distinct) +
           " values, seed " + std::to_string(Seed);
}

}  // namespace scanfam

#endif
