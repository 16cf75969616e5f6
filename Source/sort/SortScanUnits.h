/* The bounded scan: the selection sort's scan over units of 8, 64, 512, ... positions, each
   with the summary of SortScanShared.h and the facts that tell when a candidate's path
   through it is one query; and per block (a unit of 8 or 64 positions), chains of candidate
   changes kept lazily: an exchange marks stale the entries it may have changed, and a chain
   recomputes them when it passes. Its whole sort takes O(n^1.5 log n) key and summary tests
   whatever the keys; docs/sort.md ("The scan") gives the lemma, the invariants and the proof. */
#ifndef ZORBEL_SORT_SCAN_UNITS_H
#define ZORBEL_SORT_SCAN_UNITS_H

#include <cstdint>
#include <cstring>

#include "SortScanShared.h"

/* ------------------------------------------------------------------------------------ */
/* Units. Level 0 is the keys; a unit of level l holds 8^l positions, [u 8^l, (u+1) 8^l),
   cut at Count; level Top has one unit. Blocks are the units of level BlockLevel. */

constexpr uint32_t UnitMaxLevels = 7; /* 8^6 = 262,144 > 65,535 */
constexpr uint16_t UnitNoPosition = 0xFFFF;

/* The facts of a unit that decide whether a candidate's path through it is one query:
   - Classes: the OR of its keys' classes; Split: how many of its texts are of split cores
     (2 standing for two or more);
   - the first least number, by Rank[SCAN_LONG] over its longs, numbers and numeric texts
     (ValueRank, ValuePosition; 0xFFFF when none): the selection sort's answer among keys of
     one line of values;
   - the first least text (TextLex, TextCore, TextPosition): a text is less when it replaces
     the other; the answer where the unit's texts are a total preorder (Split at most 1);
   - its numeric texts' extremes, by value (NumericLow, NumericHigh) and by Lex (LexLow,
     LexHigh), and Agree 1 when their Lex order is their value order (equal values, equal
     texts): then longs and those texts are one line of values. */
struct UnitFacts {
    uint8_t Classes;
    uint8_t Split;
    uint8_t Agree;
    uint8_t Pad;
    uint16_t ValueRank, ValuePosition;
    uint16_t TextLex, TextCore, TextPosition;
    uint16_t NumericLow, NumericHigh, LexLow, LexHigh;
};
static_assert(sizeof(UnitFacts) == 22, "a unit's facts take 22 bytes");

/* The bounded scan's work areas. Next[p] and End[p] (offsets from p's block's start): the
   first later position of p's block whose key replaces the key at p (p itself when none),
   and the end of the chain of replacements from p inside its block; both hold only where
   Valid[p] is 1. */
struct UnitWork {
    uint32_t Count;
    uint32_t Top;        /* level of the one unit over all positions */
    uint32_t BlockLevel; /* 1 to Top, at most UnitMaxBlockLevel */
    uint32_t Units[UnitMaxLevels];
    ScanSummary Level[UnitMaxLevels]; /* levels 1 to Top; level 0 is the keys */
    UnitFacts* Facts[UnitMaxLevels];
    uint16_t* Next;
    uint16_t* End;
    uint8_t* Valid;
    uint16_t* Stack; /* one block of positions: the chain being computed */
    int32_t Vector;  /* nonzero: summaries are searched with SSE2 (set from CPUID) */
    ScanCounters* Counted; /* the caller's counters, never null */
};

inline uint32_t UnitsAtLevel(uint32_t Count, uint32_t Level) {
    return (Count + (1u << (3 * Level)) - 1) >> (3 * Level);
}

/* The level of the one unit over Count positions. */
inline uint32_t UnitTopLevel(uint32_t Count) {
    uint32_t Top = 1;
    while ((1u << (3 * Top)) < Count) ++Top;
    return Top;
}

/* Blocks hold at most 8^UnitMaxBlockLevel = 512 positions. */
constexpr uint32_t UnitMaxBlockLevel = 3;

/* The block level for Count keys: blocks of sqrt(Count)/4 to sqrt(Count)*2 positions (8
   up to 256 keys, 64 up to 16,384, 512 above), the balance of the bound: a step reads
   O(n/B) units, an exchange makes up to B chain entries stale. */
inline uint32_t UnitBlockLevel(uint32_t Count) {
    uint32_t Bits = 0;
    while (Bits < 16 && (1u << Bits) < Count) ++Bits;
    const uint32_t Level = (Bits + 3) / 6;
    const uint32_t Top = UnitTopLevel(Count);
    const uint32_t Most = Top < UnitMaxBlockLevel ? Top : UnitMaxBlockLevel;
    return Level < 1 ? 1 : Level > Most ? Most : Level;
}

/* Lays the work areas for Count keys with blocks at level BlockLevel (1 to
   UnitMaxBlockLevel) after what L holds, with no base only counting: per level seven summary
   arrays and the facts, then the chains. */
inline void LayUnitWork(UnitWork* Work, AreaLayout* L, uint32_t Count, uint32_t BlockLevel) {
    Work->Count = Count;
    Work->Top = UnitTopLevel(Count);
    Work->BlockLevel = BlockLevel;
    for (uint32_t Level = 0; Level <= Work->Top; ++Level) Work->Units[Level] = UnitsAtLevel(Count, Level);
    for (uint32_t Level = 1; Level <= Work->Top; ++Level) {
        ScanLaySummary(&Work->Level[Level], L, Work->Units[Level]);
        Work->Facts[Level] = LayArray<UnitFacts>(L, Work->Units[Level]);
        LayEnd(L);
    }
    Work->Next = LayArray<uint16_t>(L, ScanRoundUp8(Count * 2) / 2);
    Work->End = LayArray<uint16_t>(L, ScanRoundUp8(Count * 2) / 2);
    Work->Valid = LayArray<uint8_t>(L, ScanRoundUp8(Count));
    Work->Stack = LayArray<uint16_t>(L, ScanRoundUp8(2u << (3 * BlockLevel)) / 2);
}

/* Bytes of those areas, a multiple of 8. */
inline uint32_t UnitWorkBytesFor(uint32_t Count, uint32_t BlockLevel) {
    UnitWork Unbound;
    AreaLayout L = LayOut(nullptr);
    LayUnitWork(&Unbound, &L, Count, BlockLevel);
    return LayEnd(&L);
}

/* Places those areas in Buffer (8-byte aligned, UnitWorkBytesFor bytes). Nothing is filled
   in here; the caller sets Vector. */
inline void BindUnitWorkFor(UnitWork* Work, void* Buffer, uint32_t Count, uint32_t BlockLevel,
                            ScanCounters* Counted) {
    std::memset(Work, 0, sizeof *Work);
    Work->Counted = Counted;
    AreaLayout L = LayOut(Buffer);
    LayUnitWork(Work, &L, Count, BlockLevel);
}

/* ------------------------------------------------------------------------------------ */
/* Testing a candidate against keys and summaries. */

/* The first position from From up to To (excluded, at most Count) whose key replaces the
   candidate, or To: the blocked scan's search, its keys counted here. */
inline uint32_t UnitFirstReplacer(const ScanKeys* Keys, UnitWork* Work, const ScanCandidate& C,
                                  uint32_t From, uint32_t To) {
    const uint32_t K = ScanFirstReplacer(Keys, C, From, To);
    Work->Counted->KeyTests += (K < To ? K + 1 : To) - From;
    return K;
}

/* The first unit of level L from U up to Limit (at most the level's units) whose keys
   include one that replaces the candidate, or Limit. Level 0 tests the keys themselves. */
inline uint32_t UnitNextHit(const ScanKeys* Keys, UnitWork* Work, uint32_t L,
                            const ScanCandidate& C, uint32_t U, uint32_t Limit) {
    if (U >= Limit) return Limit;
    if (L == 0) return UnitFirstReplacer(Keys, Work, C, U, Limit);
    const ScanSummary* Summary = &Work->Level[L];
    uint32_t Hit;
#ifdef ZORBEL_SCAN_SSE2
    if (Work->Vector) Hit = ScanNextHitVector(Summary, C, U, Limit);
    else
#endif
        Hit = ScanNextHitScalar(Summary, C, U, Limit);
    Work->Counted->SummaryTests += (Hit < Limit ? Hit + 1 : Limit) - U;
    return Hit;
}

/* The first position inside unit U of level L whose key replaces the candidate; the unit
   must hold one (its summary says so). One step down per level, at most eight units each. */
inline uint32_t UnitDescend(const ScanKeys* Keys, UnitWork* Work, uint32_t L, uint32_t U,
                            const ScanCandidate& C) {
    while (L > 0) {
        --L;
        const uint32_t First = U << 3;
        const uint32_t Limit = First + 8 < Work->Units[L] ? First + 8 : Work->Units[L];
        U = UnitNextHit(Keys, Work, L, C, First, Limit);
    }
    return U;
}

/* The first position from From up to To whose key replaces the candidate, or To. To is a
   block's end (a multiple of the block size, or Count). The units from From rise a level at
   each multiple of 8 until the rest of the range fits one group of eight, then the search
   descends into the first unit that holds a replacer. */
inline uint32_t UnitSearch(const ScanKeys* Keys, UnitWork* Work, const ScanCandidate& C,
                           uint32_t From, uint32_t To) {
    uint32_t L = 0, U = From;
    while (U << (3 * L) < To) {
        const uint32_t Shift = 3 * L;
        const uint32_t Last = (To + (1u << Shift) - 1) >> Shift; /* units of [.., To) */
        const uint32_t GroupEnd = (U | 7) + 1;
        const uint32_t Limit = GroupEnd < Last ? GroupEnd : Last;
        const uint32_t Hit = UnitNextHit(Keys, Work, L, C, U, Limit);
        if (Hit < Limit) return UnitDescend(Keys, Work, L, Hit, C);
        if (Limit == Last) break;
        U = GroupEnd >> 3;
        ++L;
    }
    return To;
}

/* ------------------------------------------------------------------------------------ */
/* Summaries and facts: built once, then kept along the path from each changed key. */

/* The facts of no keys: nothing present, every extreme empty, agreeing. */
inline UnitFacts UnitNoFacts() {
    UnitFacts F;
    F.Classes = 0;
    F.Split = 0;
    F.Agree = 1;
    F.Pad = 0;
    F.ValueRank = F.ValuePosition = 0xFFFF;
    F.TextLex = F.TextCore = F.TextPosition = 0xFFFF;
    F.NumericLow = F.LexLow = 0xFFFF;
    F.NumericHigh = F.LexHigh = 0;
    return F;
}

/* Whether the numeric texts of A and of B, each agreeing, agree together: one side has none,
   or one side lies wholly below the other by value and by Lex alike, or both are one text. */
inline bool UnitNumericsAgree(const UnitFacts& A, const UnitFacts& B) {
    if (!(A.Classes & SCAN_IS_NUMERIC) || !(B.Classes & SCAN_IS_NUMERIC)) return true;
    if (A.NumericHigh < B.NumericLow && A.LexHigh < B.LexLow) return true;
    if (B.NumericHigh < A.NumericLow && B.LexHigh < A.LexLow) return true;
    return A.NumericLow == A.NumericHigh && A.NumericLow == B.NumericLow && A.NumericLow == B.NumericHigh &&
           A.LexLow == A.LexHigh && A.LexLow == B.LexLow && A.LexLow == B.LexHigh;
}

/* Folds the facts of B, the keys that stand after A's, into A. The first least stays the
   earlier of equals: a later one takes over only when strictly less. */
inline void UnitFoldFacts(UnitFacts* A, const UnitFacts& B) {
    A->Agree = A->Agree && B.Agree && UnitNumericsAgree(*A, B);
    A->Classes |= B.Classes;
    const uint32_t Split = A->Split + B.Split;
    A->Split = static_cast<uint8_t>(Split > 2 ? 2 : Split);
    if (B.ValueRank < A->ValueRank) {
        A->ValueRank = B.ValueRank;
        A->ValuePosition = B.ValuePosition;
    }
    if (B.TextPosition != 0xFFFF &&
        (A->TextPosition == 0xFFFF || (B.TextLex < A->TextLex && B.TextCore != A->TextCore))) {
        A->TextLex = B.TextLex;
        A->TextCore = B.TextCore;
        A->TextPosition = B.TextPosition;
    }
    if (!(B.Classes & SCAN_IS_NUMERIC)) return; /* no numeric text: its extremes are empty */
    if (B.NumericLow < A->NumericLow) A->NumericLow = B.NumericLow;
    if (B.NumericHigh > A->NumericHigh) A->NumericHigh = B.NumericHigh;
    if (B.LexLow < A->LexLow) A->LexLow = B.LexLow;
    if (B.LexHigh > A->LexHigh) A->LexHigh = B.LexHigh;
}

/* Whether two units' facts are the same, field for field (Pad is always 0). */
inline bool UnitSameFacts(const UnitFacts& A, const UnitFacts& B) {
    uint32_t X[6] = {0, 0, 0, 0, 0, 0}, Y[6] = {0, 0, 0, 0, 0, 0};
    std::memcpy(X, &A, sizeof A);
    std::memcpy(Y, &B, sizeof B);
    return ((X[0] ^ Y[0]) | (X[1] ^ Y[1]) | (X[2] ^ Y[2]) | (X[3] ^ Y[3]) | (X[4] ^ Y[4]) | (X[5] ^ Y[5])) == 0;
}

#ifdef ZORBEL_SCAN_SSE2
/* The least of the eight entries from At, all eight read: one SSE2 minimum, unsigned made
   signed by flipping the top bits. */
__attribute__((target("sse2"), always_inline)) inline uint32_t UnitLeastOfEight(const uint16_t* At) {
    const __m128i Flip = _mm_set1_epi16(static_cast<short>(0x8000));
    __m128i M = _mm_xor_si128(ScanLoad(At), Flip);
    M = _mm_min_epi16(M, _mm_shuffle_epi32(M, 0x4E));
    M = _mm_min_epi16(M, _mm_shuffle_epi32(M, 0xB1));
    M = _mm_min_epi16(M, _mm_shufflelo_epi16(M, 0xB1));
    return (static_cast<uint32_t>(_mm_cvtsi128_si32(M)) ^ 0x8000u) & 0xFFFFu;
}

/* Least[K], the least of Ranks[K][First] to Ranks[K][First + 7] for each kind K, every
   entry read: either all eight stand, or the entries past the last are 0xFFFF (a
   summary's tail). */
__attribute__((target("sse2"), force_align_arg_pointer)) inline void UnitLeastOfEights(uint16_t* const Ranks[4],
                                                                                      uint32_t First,
                                                                                      uint16_t Least[4]) {
    for (uint32_t K = 0; K < 4; ++K) Least[K] = static_cast<uint16_t>(UnitLeastOfEight(Ranks[K] + First));
}
#endif

/* Recomputes unit U of level L (1 or more) from its (up to) eight parts; returns whether its
   summary or facts changed. Fresh (the build) writes them without that comparison: what
   stood there before was never a summary, and is not read. */
inline bool UnitSummarise(const ScanKeys* Keys, UnitWork* Work, uint32_t L, uint32_t U, bool Fresh) {
    const uint32_t First = U << 3, Parts = Work->Units[L - 1];
    const uint32_t Last = First + 8 < Parts ? First + 8 : Parts;
    ScanFold Fold = ScanEmptyFold();
    UnitFacts F = UnitNoFacts();
    /* The least ranks eight at a time where SSE2 runs (the parts' summaries run eight
       entries past the last unit, 0xFFFF there; the keys only to Count), the texts after;
       else the fold's own loops. The same fold either way. */
    bool Ranked = false;
#ifdef ZORBEL_SCAN_SSE2
    if (Work->Vector && (L > 1 || Last == First + 8)) {
        UnitLeastOfEights(L == 1 ? Keys->Rank : Work->Level[L - 1].MinRank, First, Fold.Rank);
        Ranked = true;
    }
#endif
    if (L == 1) { /* the keys: UnitFoldFacts of each key's own facts, written out */
        if (Ranked) ScanFoldKeyTexts(&Fold.Texts, Keys, First, Last);
        else ScanFoldKeys(&Fold, Keys, First, Last);
        for (uint32_t Part = First; Part < Last; ++Part) {
            const uint8_t Class = Keys->Class[Part];
            F.Classes |= Class;
            if ((Class & SCAN_IS_SPLIT) && F.Split < 2) ++F.Split;
            const uint16_t Value = Keys->Rank[SCAN_LONG][Part];
            if ((Class & (SCAN_IS_LONG | SCAN_IS_FLOAT | SCAN_IS_NUMERIC)) && Value < F.ValueRank) {
                F.ValueRank = Value;
                F.ValuePosition = static_cast<uint16_t>(Part);
            }
            if (Keys->Kind[Part] != SCAN_TEXT) continue;
            const uint16_t Lex = Keys->Lex[Part], Core = Keys->Core[Part];
            if (F.TextPosition == 0xFFFF || (Lex < F.TextLex && Core != F.TextCore)) {
                F.TextLex = Lex;
                F.TextCore = Core;
                F.TextPosition = static_cast<uint16_t>(Part);
            }
            if (!(Class & SCAN_IS_NUMERIC)) continue;
            if (F.NumericHigh >= F.NumericLow) /* numeric texts before this one */
                F.Agree = F.Agree && ((F.NumericHigh < Value && F.LexHigh < Lex) || (Value < F.NumericLow && Lex < F.LexLow) ||
                                      (F.NumericLow == Value && F.NumericHigh == Value && F.LexLow == Lex && F.LexHigh == Lex));
            if (Value < F.NumericLow) F.NumericLow = Value;
            if (Value > F.NumericHigh) F.NumericHigh = Value;
            if (Lex < F.LexLow) F.LexLow = Lex;
            if (Lex > F.LexHigh) F.LexHigh = Lex;
        }
    } else { /* the parts' summaries and facts */
        if (Ranked) ScanFoldPartTexts(&Fold.Texts, &Work->Level[L - 1], First, Last);
        else ScanFoldParts(&Fold, &Work->Level[L - 1], First, Last);
        for (uint32_t Part = First; Part < Last; ++Part) UnitFoldFacts(&F, Work->Facts[L - 1][Part]);
    }
    Work->Counted->Folds += (L == 1 ? 1 : 2) * (Last - First); /* a part's facts fold at twice a key's cost */
    const bool Changed = Fresh || !UnitSameFacts(Work->Facts[L][U], F) || ScanFoldDiffers(&Work->Level[L], U, Fold);
    ScanWriteFold(&Work->Level[L], U, Fold);
    Work->Facts[L][U] = F;
    return Changed;
}

/* The summaries and facts of every unit above position P, after the key at P changed: up
   from the keys until a unit comes out as it was (those above it are then right too), and
   below the top: the one unit over all positions holds I's block, and no step reads a unit
   that holds a position placed (invariant 2). */
inline void UnitUpdatePath(const ScanKeys* Keys, UnitWork* Work, uint32_t P) {
    for (uint32_t L = 1; L < Work->Top; ++L)
        if (!UnitSummarise(Keys, Work, L, P >> (3 * L), false)) return;
}

/* ------------------------------------------------------------------------------------ */
/* Range queries inside one unit, over its parts from a position on. */

inline uint32_t UnitEnd(const UnitWork* Work, uint32_t L, uint32_t U) {
    const uint32_t End = (U + 1) << (3 * L);
    return End < Work->Count ? End : Work->Count;
}

/* Calls Visit(level, unit) for the units that cover From to To exactly, left to right: at
   each position the largest unit that starts there and ends by To. To is a unit's end, so
   at most 14 units a level. Visit returns true to stop. */
template <class VisitFn>
void UnitCover(const UnitWork* Work, uint32_t From, uint32_t To, VisitFn&& Visit) {
    uint32_t P = From;
    while (P < To) {
        uint32_t L = 0;
        while (L < Work->Top && (P & ((1u << (3 * (L + 1))) - 1)) == 0 &&
               (P + (1u << (3 * (L + 1))) <= To || To == Work->Count))
            ++L;
        if (Visit(L, P >> (3 * L))) return;
        P += 1u << (3 * L);
    }
}

/* The first least number from From to To (longs, numbers and numeric texts, by
   Rank[SCAN_LONG]); the facts' ValuePosition of that range. UnitNoPosition when none. */
inline uint32_t UnitLeastNumber(const ScanKeys* Keys, UnitWork* Work, uint32_t From, uint32_t To) {
    uint16_t Least = 0xFFFF;
    uint32_t Found = UnitNoPosition;
    const uint16_t* Rank = Keys->Rank[SCAN_LONG];
    UnitCover(Work, From, To, [&](uint32_t L, uint32_t U) {
        ++Work->Counted->SummaryTests;
        if (L) {
            const UnitFacts& F = Work->Facts[L][U];
            if (F.ValueRank < Least) {
                Least = F.ValueRank;
                Found = F.ValuePosition;
            }
        } else if (Rank[U] < Least && (Keys->Class[U] & (SCAN_IS_LONG | SCAN_IS_FLOAT | SCAN_IS_NUMERIC))) {
            Least = Rank[U];
            Found = U;
        }
        return false;
    });
    return Found;
}

/* The first least text from From to To, a text being less when it replaces the other; the
   facts' TextPosition of that range. UnitNoPosition when none. */
inline uint32_t UnitLeastText(const ScanKeys* Keys, UnitWork* Work, uint32_t From, uint32_t To) {
    uint16_t Lex = 0xFFFF, Core = 0xFFFF;
    uint32_t Found = UnitNoPosition;
    UnitCover(Work, From, To, [&](uint32_t L, uint32_t U) {
        ++Work->Counted->SummaryTests;
        uint16_t UnitLex, UnitCore;
        uint32_t Position;
        if (L) {
            const UnitFacts& F = Work->Facts[L][U];
            UnitLex = F.TextLex, UnitCore = F.TextCore, Position = F.TextPosition;
        } else {
            if (Keys->Kind[U] != SCAN_TEXT) return false;
            UnitLex = Keys->Lex[U], UnitCore = Keys->Core[U], Position = U;
        }
        if (Position != UnitNoPosition && (Found == UnitNoPosition || (UnitLex < Lex && UnitCore != Core))) {
            Lex = UnitLex, Core = UnitCore, Found = Position;
        }
        return false;
    });
    return Found;
}

/* The first position from From to To whose key has one of the classes Classes, or To. */
inline uint32_t UnitFirstOfClass(const ScanKeys* Keys, UnitWork* Work, uint32_t From, uint32_t To,
                                 uint8_t Classes) {
    uint32_t Found = To;
    UnitCover(Work, From, To, [&](uint32_t L, uint32_t U) {
        ++Work->Counted->SummaryTests;
        if (!((L ? Work->Facts[L][U].Classes : Keys->Class[U]) & Classes)) return false;
        while (L > 0) { /* the first part that has one */
            --L;
            U <<= 3;
            while (!((L ? Work->Facts[L][U].Classes : Keys->Class[U]) & Classes)) {
                ++Work->Counted->SummaryTests;
                ++U;
            }
        }
        Found = U;
        return true;
    });
    return Found;
}

/* ------------------------------------------------------------------------------------ */
/* The answers of units. The lemma: the candidate's next change depends only on the key
   that is the candidate and the keys after it, never on how the candidate came to be. So
   a unit entered by a candidate it holds a replacer of hands the chain on at that first
   replacer Q, and the chain from Q through the rest of the unit is Q's own. */

/* Where the chain from Q (inside unit U of level L, above the blocks) leaves the unit, when
   the unit's facts show that the chain stays among keys of one strict weak order: then it
   ends at the first least of those keys from Q on. UnitNoPosition when the facts do not
   show it. The rules, by the comparison table and the views:
   - ascending with a key without value in the unit: that key replaces every other and none
     replaces it, and none stands before Q (it would have replaced the entering candidate
     first): the first such key;
   - Q a NaN: nothing replaces it (no key without value being there when ascending);
   - Q a number or a long: only numbers, longs and numeric texts replace it, by value; so
     with no numeric text in the unit (and, descending, where texts replace longs, no text,
     or no long at all) it stays on the line of longs and numbers; likewise with numeric
     texts agreeing with their values and no number and no other text;
   - Q a text, the unit's texts a total preorder (at most one of split cores): without longs
     it stays among texts; ascending, with longs but no numeric text, it runs among texts
     to the first long, which replaces every such text, and then on the line of longs and
     numbers; descending without numeric texts no long replaces it. */
inline uint32_t UnitResolve(const ScanKeys* Keys, UnitWork* Work, uint32_t L, uint32_t U, uint32_t Q) {
    const UnitFacts& F = Work->Facts[L][U];
    const uint8_t Has = F.Classes, Is = Keys->Class[Q];
    const uint32_t End = UnitEnd(Work, L, U);
    if (Keys->Ascending && (Has & SCAN_IS_NONE)) return UnitFirstOfClass(Keys, Work, Q, End, SCAN_IS_NONE);
    if (Is & SCAN_IS_NAN) return Q;
    const bool OneLine = F.Agree && !(Has & (SCAN_IS_FLOAT | SCAN_IS_PLAIN));
    if (Is & (SCAN_IS_LONG | SCAN_IS_FLOAT)) {
        const bool Numbers = !(Has & SCAN_IS_NUMERIC) &&
                             (Keys->Ascending || !(Has & ScanTextClasses) || !(Has & SCAN_IS_LONG));
        if (Numbers || OneLine) return UnitLeastNumber(Keys, Work, Q, End);
        return UnitNoPosition;
    }
    if (!(Is & ScanTextClasses)) return UnitNoPosition;
    if ((Is & SCAN_IS_NUMERIC) && OneLine) return UnitLeastNumber(Keys, Work, Q, End);
    if (F.Split > 1) return UnitNoPosition;
    if (!(Has & SCAN_IS_LONG) || (!Keys->Ascending && !(Has & SCAN_IS_NUMERIC)))
        return UnitLeastText(Keys, Work, Q, End);
    if (Keys->Ascending && !(Has & SCAN_IS_NUMERIC)) {
        const uint32_t Long = UnitFirstOfClass(Keys, Work, Q, End, SCAN_IS_LONG);
        if (Long == End) return UnitLeastText(Keys, Work, Q, End);
        return UnitLeastNumber(Keys, Work, Long, End);
    }
    return UnitNoPosition;
}

/* The end of the chain from Q inside its block, from the chain entries, computing the stale
   ones on the way. Invariant: where Valid[x] is 1, Next[x] and End[x] are right for the
   keys standing from x to the block's end. */
inline uint32_t UnitChainEnd(const ScanKeys* Keys, UnitWork* Work, uint32_t Q) {
    const uint32_t Shift = 3 * Work->BlockLevel;
    const uint32_t Start = Q >> Shift << Shift;
    const uint32_t BlockEnd = Start + (1u << Shift) < Work->Count ? Start + (1u << Shift) : Work->Count;
    uint32_t Depth = 0, X = Q;
    while (!Work->Valid[X]) { /* follow the chain, computing each stale entry */
        ++Work->Counted->ChainEntries;
        const uint32_t Y = UnitSearch(Keys, Work, ScanCandidateAt(Keys, X), X + 1, BlockEnd);
        Work->Valid[X] = 1;
        if (Y == BlockEnd) {
            Work->Next[X] = Work->End[X] = static_cast<uint16_t>(X - Start);
            break;
        }
        Work->Next[X] = static_cast<uint16_t>(Y - Start);
        Work->Stack[Depth++] = static_cast<uint16_t>(X);
        X = Y;
    }
    while (Depth) { /* unwind: a chain ends where its next entry's chain ends */
        const uint32_t Z = Work->Stack[--Depth];
        Work->End[Z] = Work->End[Start + Work->Next[Z]];
    }
    return Start + Work->End[Q];
}

inline uint32_t UnitExit(const ScanKeys* Keys, UnitWork* Work, uint32_t L, uint32_t U, uint32_t Candidate);

/* Whether a position an exit gave lies past the keys. Only views at odds with the keys give
   one (a unit's facts searching to the end of the last unit for a key they wrongly claim):
   the step then ends there without reading the keys at it, and ScanSortUntil refuses it. */
inline bool UnitOutside(const UnitWork* Work, uint32_t Position) { return Position >= Work->Count; }

/* Where the chain leaves unit U of level L (a block or above) once Q, its first replacer of
   the entering candidate, is the candidate: a block by its chain entries; a unit whose facts
   resolve it by one query; any other unit part by part, the part holding Q from Q, each
   later part only where its summary holds a replacer of the candidate of the moment. */
inline uint32_t UnitExitFrom(const ScanKeys* Keys, UnitWork* Work, uint32_t L, uint32_t U, uint32_t Q) {
    ++Work->Counted->Exits;
    /* A block: its chain entries answer, computed where stale (invariant 3). */
    if (L == Work->BlockLevel) return UnitChainEnd(Keys, Work, Q);
    /* Facts that put the chain among keys of one strict weak order: one query answers. */
    const uint32_t Answer = UnitResolve(Keys, Work, L, U, Q);
    if (Answer != UnitNoPosition) return Answer;
    /* Otherwise part by part: Q's part from Q (the lemma), then each later part whose
       summary holds a replacer of the candidate of the moment; the others keep it. */
    const uint32_t Part = Q >> (3 * (L - 1));
    uint32_t Candidate = UnitExitFrom(Keys, Work, L - 1, Part, Q);
    const uint32_t Limit = (U << 3) + 8 < Work->Units[L - 1] ? (U << 3) + 8 : Work->Units[L - 1];
    if (UnitOutside(Work, Candidate)) return Candidate;
    for (uint32_t Hit = UnitNextHit(Keys, Work, L - 1, ScanCandidateAt(Keys, Candidate), Part + 1, Limit);
         Hit < Limit; Hit = UnitNextHit(Keys, Work, L - 1, ScanCandidateAt(Keys, Candidate), Hit + 1, Limit)) {
        Candidate = UnitExit(Keys, Work, L - 1, Hit, Candidate);
        if (UnitOutside(Work, Candidate)) return Candidate;
    }
    return Candidate;
}

/* Where the chain entering unit U of level L with the candidate at Candidate leaves it; the
   unit's summary holds a replacer of that candidate. */
inline uint32_t UnitExit(const ScanKeys* Keys, UnitWork* Work, uint32_t L, uint32_t U, uint32_t Candidate) {
    const uint32_t Q = UnitDescend(Keys, Work, L, U, ScanCandidateAt(Keys, Candidate));
    return UnitExitFrom(Keys, Work, L, U, Q);
}

/* Where the scan of position I leaves its candidate: the chain inside I's block, then the
   units after the block, rising a level at each multiple of 8, each entered only where its
   summary holds a replacer of the candidate of the moment. */
inline uint32_t UnitBestFrom(const ScanKeys* Keys, UnitWork* Work, uint32_t I) {
    /* I's own block by its chain entries (invariant 3): the candidate after the block. */
    uint32_t Candidate = UnitChainEnd(Keys, Work, I);
    uint32_t L = Work->BlockLevel, U = (I >> (3 * L)) + 1;
    while (U < Work->Units[L]) {
        /* The rest of U's group of eight at this level; a unit whose summary holds no
           replacer of the candidate of the moment keeps it (the lemma), so is not entered. */
        const uint32_t GroupEnd = (U | 7) + 1;
        const uint32_t Limit = GroupEnd < Work->Units[L] ? GroupEnd : Work->Units[L];
        ScanCandidate C = ScanCandidateAt(Keys, Candidate);
        for (uint32_t Hit = UnitNextHit(Keys, Work, L, C, U, Limit); Hit < Limit;
             Hit = UnitNextHit(Keys, Work, L, C, Hit + 1, Limit)) {
            Candidate = UnitExit(Keys, Work, L, Hit, Candidate);
            if (UnitOutside(Work, Candidate)) return Candidate; /* views at odds with the keys */
            C = ScanCandidateAt(Keys, Candidate);
            if (ScanIsFinal(C)) return Candidate; /* nothing can replace it: no later key moves it */
        }
        /* The group ran to the level's last unit: nothing lies after it. */
        if (Limit == Work->Units[L]) break;
        /* Else on from the next group, as one unit a level up. */
        U = GroupEnd >> 3;
        ++L;
    }
    return Candidate;
}

/* Builds every level's summaries and facts for the keys as they stand, and marks every
   chain entry stale: the steps compute each where a chain passes it (invariant 3), at most
   once until an exchange makes it stale again, so a build that the race abandons after a
   probe has paid only for the entries the probe's steps read. */
inline void UnitBuild(const ScanKeys* Keys, UnitWork* Work) {
    for (uint32_t L = 1; L <= Work->Top; ++L) {
        ScanClearTail(&Work->Level[L], Work->Units[L]);
        for (uint32_t U = 0; U < Work->Units[L]; ++U) UnitSummarise(Keys, Work, L, U, true);
    }
    std::memset(Work->Valid, 0, Work->Count);
}

/* After the keys at I and P (I < P) were exchanged: the summaries and facts above P, and the
   chain entries of P's block from I + 1 (or the block's start) to P marked stale, the only
   ones whose keys from there to the block's end changed. Nothing above I is read again: every
   later step looks only at positions after I. */
inline void UnitRepair(const ScanKeys* Keys, UnitWork* Work, uint32_t I, uint32_t P) {
    UnitUpdatePath(Keys, Work, P);
    const uint32_t Shift = 3 * Work->BlockLevel;
    const uint32_t Start = P >> Shift << Shift;
    const uint32_t From = Start > I + 1 ? Start : I + 1;
    std::memset(Work->Valid + From, 0, P + 1 - From);
}

#endif
