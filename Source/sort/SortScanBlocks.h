/* The selection sort's scan, simulated exactly over keys ranked into small integers: the
   scan's keys and question, and the blocked scan: blocks of positions, and groups of blocks,
   each with a summary of what it could offer a candidate; per position, where the chain of
   candidate changes that starts there ends inside its block and inside its group. A
   position's scan skips whole groups and blocks and jumps along chains, so a change of
   candidate costs nothing; an exchange repairs chains eagerly, which some inputs make dear
   (SortScan.h then hands the rest to SortScanUnits.h). */
#ifndef ZORBEL_SORT_SCAN_BLOCKS_H
#define ZORBEL_SORT_SCAN_BLOCKS_H

#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define ZORBEL_SCAN_SSE2 1
#endif

/* Kinds of candidate, also the kinds of key (numbered as SortKeys.h's KEY_*). */
enum : uint8_t { SCAN_NONE = 0, SCAN_LONG = 1, SCAN_TEXT = 2, SCAN_FLOAT = 3 };

/* What a key is beyond its ranks, for the facts of SortScanUnits.h: one bit of each, OR-ed
   over a unit. A key of no known class (SCAN_OPAQUE) makes every unit holding it answer by
   its parts. */
enum : uint8_t {
    SCAN_IS_NONE = 1,     /* without value */
    SCAN_IS_LONG = 2,
    SCAN_IS_FLOAT = 4,    /* a float that is a number */
    SCAN_IS_NAN = 8,      /* a float that is not: it replaces no number, no number replaces it */
    SCAN_IS_PLAIN = 16,   /* a text that is not numeric */
    SCAN_IS_NUMERIC = 32, /* a text with a value, compared with longs by it */
    SCAN_IS_SPLIT = 64,   /* a text whose core's texts are not contiguous in lexicographic order */
    SCAN_OPAQUE = 128,
};
constexpr uint8_t ScanTextClasses = SCAN_IS_PLAIN | SCAN_IS_NUMERIC;

/* The scan's keys, indexed by position: the scan exchanges the entries at I and P with the
   keys, so each always describes the key standing there. The scan owns them. */
struct ScanKeys {
    uint32_t Count;    /* 2 to 65535 */
    bool Ascending;    /* the direction the views were made for (the facts' rules need it) */
    uint8_t* Kind;     /* SCAN_* of the key at p */
    uint8_t* Class;    /* SCAN_IS_* bits of the key at p */
    uint16_t* Rank[4]; /* Rank[K][p]: the key at p as a candidate of kind K sees it */
    uint16_t* Own;     /* Own[p]: the threshold of the key at p when it is the candidate */
    uint16_t* Lex;     /* texts: rank of the folded text in plain byte order, in the sort's
                          direction (the least text of a descending sort is the greatest) */
    uint16_t* Core;    /* texts: id of the text without its trailing spaces */
};

/* Counters of the work done, for the hand-over between the scans, for the tests that hold
   the scan to its bound and for the trace: key tests (ScanReplaces and its equivalents),
   summary tests (one unit's summary or facts against a candidate), the bounded scan's chain
   entries computed, parts folded into its summaries and facts, units it entered (exits
   asked of a unit), and exchanges. */
struct ScanCounters {
    uint64_t KeyTests, SummaryTests, ChainEntries, Folds, Exits, Exchanges;
};

/* Whether the key at K replaces the candidate at C: it ranks below the candidate's
   threshold, or both are texts of different cores and K's text comes first. Texts seen by a
   text candidate carry the rank 0xFFFF, so only the second test holds for them. */
inline bool ScanReplaces(const ScanKeys* Keys, uint32_t C, uint32_t K) {
    const uint8_t Kind = Keys->Kind[C];
    if (Keys->Rank[Kind][K] < Keys->Own[C]) return true;
    return Kind == SCAN_TEXT && Keys->Kind[K] == SCAN_TEXT && Keys->Lex[K] < Keys->Lex[C] &&
           Keys->Core[K] != Keys->Core[C];
}

/* Blocks of 1 << Shift positions, groups of 1 << GroupShift blocks, at most 256 positions
   in a group so that offsets inside a group fit a byte. */
constexpr uint32_t ScanMaxGroupBits = 8; /* Shift + GroupShift */

/* What the keys of each unit (a block or a group) offer a candidate: MinRank[K][u], the
   least rank a candidate of kind K sees there; MinLex[u], the least Lex of its texts, of
   core MinCore[u]; OtherLex[u], the least Lex of its texts of another core (0xFFFF when
   none). Each array runs at least eight entries past the last unit. */
struct ScanSummary {
    uint16_t* MinRank[4];
    uint16_t* MinLex;
    uint16_t* MinCore;
    uint16_t* OtherLex;
};

/* The scan's own areas. In-block offsets: Next[p], the first later position of p's block
   whose key replaces the key at p as candidate, and End[p], the end of that chain of
   replacements in the block (p's own offset when there is none). In-group offsets, kept
   only where p is the end of its block chain (End[p] is p's own offset): Far[p], the first
   position in the later blocks of p's group whose key replaces p's (p's own offset when
   none), and Reach[p], where the chain from p ends inside its group. Bit p of Ends is set
   where p is such a chain end. */
struct ScanWork {
    uint32_t Count;
    uint32_t Shift;      /* positions per block: 1 << Shift */
    uint32_t GroupShift; /* blocks per group: 1 << GroupShift */
    uint32_t Blocks;
    uint32_t Groups;
    ScanSummary Block;
    ScanSummary Group;
    uint8_t* Next;
    uint8_t* End;
    uint8_t* Far;
    uint8_t* Reach;
    uint32_t* Ends;
    int32_t Vector;         /* nonzero: summaries are searched with SSE2 (set from CPUID) */
    ScanCounters* Counted;  /* the caller's counters, never null */
};

/* The block size for Count keys: about the cube root of Count/2, 4 to 32 positions. A step
   reads the block summaries of each group it enters and up to B keys of one of its blocks;
   an exchange rebuilds the chains of one block, up to B positions; measured best near
   there (32 at 65,535 keys). */
inline uint32_t ScanBlockShift(uint32_t Count) {
    uint32_t Shift = 2;
    while (Shift < 5 && (1u << (3 * Shift + 1)) < Count) ++Shift;
    return Shift;
}

/* Blocks per group: groups of about the square root of Count positions (256 at 65,535
   keys), which balances the n/G group summaries each step reads against the chain ends of
   up to G positions a group's rebuild visits after an exchange. */
inline uint32_t ScanGroupShift(uint32_t Count) {
    uint32_t Bits = 0;
    while (Bits < 16 && (1u << Bits) < Count) ++Bits;
    const uint32_t GroupBits = (Bits + 1) / 2;
    const uint32_t Shift = ScanBlockShift(Count);
    return GroupBits > Shift ? GroupBits - Shift : 0;
}

inline uint32_t ScanRoundUp8(uint32_t Bytes) { return (Bytes + 7) & ~7u; }

/* Summary entries per array for Units units: the units and eight more to read past them. */
inline uint32_t ScanStride(uint32_t Units) { return ScanRoundUp8(Units + 8); }

/* The chain ends' bits: one 32-bit word for 32 positions, a word more to read past. */
inline uint32_t ScanEndsBytes(uint32_t Count) { return ScanRoundUp8((Count / 32 + 2) * 4); }

inline uint32_t ScanUnits(uint32_t Count, uint32_t Shift) {
    return (Count + (1u << Shift) - 1) >> Shift;
}

/* Bytes of the work areas for Count keys with the given block and group sizes (Shift +
   GroupShift at most ScanMaxGroupBits). */
inline uint32_t ScanWorkBytesFor(uint32_t Count, uint32_t Shift, uint32_t GroupShift) {
    const uint32_t Summaries = ScanStride(ScanUnits(Count, Shift)) +
                               ScanStride(ScanUnits(Count, Shift + GroupShift));
    return 7 * Summaries * sizeof(uint16_t) + 4 * ScanRoundUp8(Count) + ScanEndsBytes(Count);
}

/* Whether the processor runs SSE2 instructions. */
inline bool ScanCpuHasSse2() {
#ifdef ZORBEL_SCAN_SSE2
    unsigned A = 0, B = 0, C = 0, D = 0;
    if (!__get_cpuid(1, &A, &B, &C, &D)) return false;
    return (D & bit_SSE2) != 0;
#else
    return false;
#endif
}

/* Lays one summary of Units units over Area; returns what follows it. */
inline uint16_t* ScanBindSummary(ScanSummary* Summary, uint16_t* Area, uint32_t Units) {
    uint16_t** Arrays[7] = {&Summary->MinRank[0], &Summary->MinRank[1], &Summary->MinRank[2],
                            &Summary->MinRank[3], &Summary->MinLex,     &Summary->MinCore,
                            &Summary->OtherLex};
    for (uint16_t** Array : Arrays) {
        *Array = Area;
        Area += ScanStride(Units);
    }
    return Area;
}

/* Lays the areas for Count keys over Buffer, which holds at least ScanWorkBytesFor(Count,
   Shift, GroupShift) bytes, 8-byte aligned. Nothing is filled in here. */
inline void BindScanWorkFor(ScanWork* Work, void* Buffer, uint32_t Count, uint32_t Shift,
                            uint32_t GroupShift, ScanCounters* Counted) {
    Work->Counted = Counted;
    Work->Count = Count;
    Work->Shift = Shift;
    Work->GroupShift = GroupShift;
    Work->Blocks = ScanUnits(Count, Shift);
    Work->Groups = ScanUnits(Count, Shift + GroupShift);
    uint16_t* Area = ScanBindSummary(&Work->Block, static_cast<uint16_t*>(Buffer), Work->Blocks);
    Area = ScanBindSummary(&Work->Group, Area, Work->Groups);
    Work->Far = reinterpret_cast<uint8_t*>(Area);
    Work->Reach = Work->Far + ScanRoundUp8(Count);
    Work->Next = Work->Reach + ScanRoundUp8(Count);
    Work->End = Work->Next + ScanRoundUp8(Count);
    Work->Ends = reinterpret_cast<uint32_t*>(Work->End + ScanRoundUp8(Count));
    Work->Vector = ScanCpuHasSse2();
}

inline void BindScanWork(ScanWork* Work, void* Buffer, uint32_t Count, ScanCounters* Counted) {
    BindScanWorkFor(Work, Buffer, Count, ScanBlockShift(Count), ScanGroupShift(Count), Counted);
}

/* The candidate of one step, unpacked once: its kind, threshold, and as a text its Lex and
   core. */
struct ScanCandidate {
    uint32_t Position;
    uint8_t Kind;
    uint16_t Own;
    uint16_t Lex;
    uint16_t Core;
    const uint16_t* Rank; /* Keys->Rank[Kind] */
};

/* The candidate at Position. Lex and Core are read for texts only: a candidate far from
   the last costs a cache line in every array read. */
inline ScanCandidate ScanCandidateAt(const ScanKeys* Keys, uint32_t Position) {
    ScanCandidate C;
    C.Position = Position;
    C.Kind = Keys->Kind[Position];
    C.Own = Keys->Own[Position];
    C.Lex = 0;
    C.Core = 0;
    if (C.Kind == SCAN_TEXT) {
        C.Lex = Keys->Lex[Position];
        C.Core = Keys->Core[Position];
    }
    C.Rank = Keys->Rank[C.Kind];
    return C;
}

/* Whether nothing at all can replace the candidate: no rank lies below 0, no Lex below 0. */
inline bool ScanIsFinal(const ScanCandidate& C) {
    return C.Own == 0 && (C.Kind != SCAN_TEXT || C.Lex == 0);
}

/* How many units a search from From that stopped at Found (To when it found none) tested:
   its callers count their searches by it, in locals, once a step or a repair. */
inline uint32_t ScanTested(uint32_t From, uint32_t Found, uint32_t To) {
    return From >= To ? 0 : (Found < To ? Found + 1 : To) - From;
}

/* Whether the key at K, ranked no lower than the text candidate's threshold, replaces it
   all the same: a text of another core before it in the sort's direction. */
__attribute__((always_inline)) inline bool ScanTextBefore(const ScanKeys* Keys, const ScanCandidate& C, uint32_t K) {
    return Keys->Kind[K] == SCAN_TEXT && Keys->Lex[K] < C.Lex && Keys->Core[K] != C.Core;
}

/* The first position from From up to To (excluded) whose key replaces the candidate, or To;
   the caller counts the keys tested (ScanTested). */
__attribute__((always_inline)) inline uint32_t ScanFirstReplacer(const ScanKeys* Keys, const ScanCandidate& C,
                                  uint32_t From, uint32_t To) {
    const uint16_t* Rank = C.Rank;
    uint32_t K = From;
    if (C.Kind != SCAN_TEXT) {
        while (K < To && Rank[K] >= C.Own) ++K;
    } else {
        for (; K < To; ++K) {
            if (Rank[K] < C.Own || ScanTextBefore(Keys, C, K)) break;
        }
    }
    return K;
}

/* Whether unit U's summary holds a key that replaces the candidate. Always inlined: left to
   the compiler, the step's loop of block tests made it keep the bounded scan's searches out
   of line. */
__attribute__((always_inline)) inline bool ScanUnitHit(const ScanSummary* Summary, const ScanCandidate& C,
                                                       uint32_t U) {
    if (Summary->MinRank[C.Kind][U] < C.Own) return true;
    if (C.Kind != SCAN_TEXT) return false;
    const uint16_t Lowest =
        Summary->MinCore[U] != C.Core ? Summary->MinLex[U] : Summary->OtherLex[U];
    return Lowest < C.Lex;
}

/* The first unit from U up to Limit (excluded) whose summary holds a replacing key, or
   Limit. Limit is at most the number of units. */
inline uint32_t ScanNextHitScalar(const ScanSummary* Summary, const ScanCandidate& C,
                                  uint32_t U, uint32_t Limit) {
    const uint16_t* MinRank = Summary->MinRank[C.Kind];
    if (C.Kind != SCAN_TEXT) {
        while (U < Limit && MinRank[U] >= C.Own) ++U;
        return U;
    }
    while (U < Limit && !ScanUnitHit(Summary, C, U)) ++U;
    return U;
}

#ifdef ZORBEL_SCAN_SSE2
inline __attribute__((target("sse2"))) __m128i ScanLoad(const uint16_t* At) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
}

/* The first of eight hits in Mask (from _mm_movemask_epi8), from unit U, capped at Limit. */
inline uint32_t ScanFirstOfMask(int Mask, uint32_t U, uint32_t Limit) {
    const uint32_t Hit = U + (static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(Mask))) >> 1);
    return Hit < Limit ? Hit : Limit;
}

/* The same, eight summaries at a time (reading up to seven entries past Limit), for a
   candidate of kind Kind and threshold Own, and as a text of Lex and Core. Unsigned 16-bit
   comparisons are made signed by flipping the top bits. Inlined into the two entries below. */
__attribute__((target("sse2"), always_inline)) inline uint32_t ScanNextHitVectorFor(
    const ScanSummary* Summary, uint32_t Kind, uint32_t OwnOf, uint32_t LexOf, uint32_t CoreOf, uint32_t U,
    uint32_t Limit) {
    const __m128i Flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i Own = _mm_xor_si128(_mm_set1_epi16(static_cast<short>(OwnOf)), Flip);
    const uint16_t* MinRank = Summary->MinRank[Kind];
    if (Kind != SCAN_TEXT) {
        for (; U < Limit; U += 8) {
            const __m128i Ranks = _mm_xor_si128(ScanLoad(MinRank + U), Flip);
            const int Mask = _mm_movemask_epi8(_mm_cmplt_epi16(Ranks, Own));
            if (Mask) return ScanFirstOfMask(Mask, U, Limit);
        }
        return Limit;
    }
    const __m128i Lex = _mm_xor_si128(_mm_set1_epi16(static_cast<short>(LexOf)), Flip);
    const __m128i Core = _mm_set1_epi16(static_cast<short>(CoreOf));
    for (; U < Limit; U += 8) {
        const __m128i Same = _mm_cmpeq_epi16(ScanLoad(Summary->MinCore + U), Core);
        const __m128i Lowest = _mm_or_si128(_mm_and_si128(Same, ScanLoad(Summary->OtherLex + U)),
                                            _mm_andnot_si128(Same, ScanLoad(Summary->MinLex + U)));
        const __m128i Ranks = _mm_xor_si128(ScanLoad(MinRank + U), Flip);
        const __m128i Hit = _mm_or_si128(_mm_cmplt_epi16(Ranks, Own),
                                         _mm_cmplt_epi16(_mm_xor_si128(Lowest, Flip), Lex));
        const int Mask = _mm_movemask_epi8(Hit);
        if (Mask) return ScanFirstOfMask(Mask, U, Limit);
    }
    return Limit;
}

/* The search for the candidate's fields as values, so that the blocked scan's step can keep
   them in registers; and for a candidate as unpacked, in memory already where the bounded
   scan and the blocked scan's build and repair call it. The interpreter may call in with the stack aligned to 4 bytes only, so
   these functions align it themselves for whatever the compiler keeps there. */
__attribute__((target("sse2"), force_align_arg_pointer)) inline uint32_t ScanNextHitVectorOf(
    const ScanSummary* Summary, uint32_t Kind, uint32_t Own, uint32_t Lex, uint32_t Core, uint32_t U,
    uint32_t Limit) {
    return ScanNextHitVectorFor(Summary, Kind, Own, Lex, Core, U, Limit);
}

__attribute__((target("sse2"), force_align_arg_pointer)) inline uint32_t ScanNextHitVector(
    const ScanSummary* Summary, const ScanCandidate& C, uint32_t U, uint32_t Limit) {
    return ScanNextHitVectorFor(Summary, C.Kind, C.Own, C.Lex, C.Core, U, Limit);
}
#endif

/* The first unit from U up to Limit whose summary holds a replacing key, or Limit; a unit
   checked alone first, as after a hit the next one often holds one too. */
/* Kept inline: it is the blocked scan's inner call, and a call costs as much as its tests. */
__attribute__((always_inline)) inline uint32_t ScanNextHit(const ScanWork* Work, const ScanSummary* Summary,
                            const ScanCandidate& C, uint32_t U, uint32_t Limit) {
    if (U >= Limit || ScanUnitHit(Summary, C, U)) return U < Limit ? U : Limit;
#ifdef ZORBEL_SCAN_SSE2
    if (Work->Vector) return ScanNextHitVector(Summary, C, U + 1, Limit);
#endif
    return ScanNextHitScalar(Summary, C, U + 1, Limit);
}

/* The same over the groups from G, for the step: the vector search is given the candidate's
   fields as values, which the step keeps in registers (the searches of the build and the
   repair have the candidate in memory already). */
__attribute__((always_inline)) inline uint32_t ScanNextGroupHit(const ScanWork* Work, const ScanCandidate& C,
                                                                uint32_t G) {
    const uint32_t Limit = Work->Groups;
    if (G >= Limit || ScanUnitHit(&Work->Group, C, G)) return G < Limit ? G : Limit;
#ifdef ZORBEL_SCAN_SSE2
    if (Work->Vector) return ScanNextHitVectorOf(&Work->Group, C.Kind, C.Own, C.Lex, C.Core, G + 1, Limit);
#endif
    return ScanNextHitScalar(&Work->Group, C, G + 1, Limit);
}

/* First and one-past-last position of block B; first block and one-past-last block of
   group G. */
inline uint32_t ScanBlockStart(const ScanWork* Work, uint32_t B) { return B << Work->Shift; }
inline uint32_t ScanBlockEnd(const ScanWork* Work, uint32_t B) {
    const uint32_t End = (B + 1) << Work->Shift;
    return End < Work->Count ? End : Work->Count;
}
inline uint32_t ScanGroupFirstBlock(const ScanWork* Work, uint32_t G) {
    return G << Work->GroupShift;
}
inline uint32_t ScanGroupEndBlock(const ScanWork* Work, uint32_t G) {
    const uint32_t End = (G + 1) << Work->GroupShift;
    return End < Work->Blocks ? End : Work->Blocks;
}
inline uint32_t ScanGroupStart(const ScanWork* Work, uint32_t G) {
    return G << (Work->Shift + Work->GroupShift);
}

/* Folds one text (Lex, Core) into a running least text, its core and the least text of
   another core. */
inline void ScanFoldText(uint16_t* Least, uint16_t* LeastCore, uint16_t* Other, uint16_t Lex,
                         uint16_t Core) {
    if (Lex < *Least) {
        if (Core != *LeastCore) *Other = *Least;
        *Least = Lex;
        *LeastCore = Core;
    } else if (Core != *LeastCore && Lex < *Other) {
        *Other = Lex;
    }
}

/* The least of Count ranks. */
inline uint16_t ScanLeast(const uint16_t* Ranks, uint32_t Count) {
    uint16_t Least = 0xFFFF;
    for (uint32_t U = 0; U < Count; ++U) Least = Ranks[U] < Least ? Ranks[U] : Least;
    return Least;
}

/* Recomputes the texts' part of block B's summary; returns whether it changed. */
inline bool ScanSummariseBlockTexts(const ScanKeys* Keys, ScanWork* Work, uint32_t B) {
    const uint32_t From = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    uint16_t Least = 0xFFFF, LeastCore = 0xFFFF, Other = 0xFFFF;
    for (uint32_t P = From; P < To; ++P)
        if (Keys->Kind[P] == SCAN_TEXT) ScanFoldText(&Least, &LeastCore, &Other, Keys->Lex[P], Keys->Core[P]);
    ScanSummary& S = Work->Block;
    const bool Changed = S.MinLex[B] != Least || S.MinCore[B] != LeastCore || S.OtherLex[B] != Other;
    S.MinLex[B] = Least;
    S.MinCore[B] = LeastCore;
    S.OtherLex[B] = Other;
    return Changed;
}

/* Recomputes block B's summary from the keys standing in it: a pass over its keys, counted
   as one test each. */
inline void ScanSummariseBlock(const ScanKeys* Keys, ScanWork* Work, uint32_t B) {
    const uint32_t From = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    Work->Counted->KeyTests += To - From;
    for (uint32_t Kind = 0; Kind < 4; ++Kind)
        Work->Block.MinRank[Kind][B] = ScanLeast(Keys->Rank[Kind] + From, To - From);
    ScanSummariseBlockTexts(Keys, Work, B);
}

/* Bits of the summary entries an update changed: 1 << K for MinRank[K], ScanTextsChanged
   for the texts' part. */
constexpr uint32_t ScanTextsChanged = 1u << 4;

/* Block B's summary after the key at P was replaced by another (the one that stood at P
   now stands at Left): a kind's least rank is searched again only when the key that left
   held it, the texts' part only when a text came or left. Returns the changed entries. */
inline uint32_t ScanUpdateBlock(const ScanKeys* Keys, ScanWork* Work, uint32_t B, uint32_t P,
                                uint32_t Left) {
    const uint32_t From = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    uint32_t Changed = 0;
    for (uint32_t Kind = 0; Kind < 4; ++Kind) {
        const uint16_t* Rank = Keys->Rank[Kind];
        uint16_t& Least = Work->Block.MinRank[Kind][B];
        const uint16_t Before = Least;
        if (Rank[P] < Least) Least = Rank[P];
        else if (Rank[Left] == Least && Rank[P] != Least) {
            Least = ScanLeast(Rank + From, To - From);
            Work->Counted->KeyTests += To - From;
        }
        if (Least != Before) Changed |= 1u << Kind;
    }
    if (Keys->Kind[P] == SCAN_TEXT || Keys->Kind[Left] == SCAN_TEXT) {
        Work->Counted->KeyTests += To - From;
        if (ScanSummariseBlockTexts(Keys, Work, B)) Changed |= ScanTextsChanged;
    }
    return Changed;
}

/* Recomputes the texts' part of group G's summary from its blocks' summaries. A block's
   least text of another core is folded in as a text of a core no other text has, which
   gives the same answer. */
inline void ScanSummariseGroupTexts(ScanWork* Work, uint32_t G) {
    const uint32_t From = ScanGroupFirstBlock(Work, G), To = ScanGroupEndBlock(Work, G);
    const ScanSummary& Block = Work->Block;
    uint16_t Least = 0xFFFF, LeastCore = 0xFFFF, Other = 0xFFFF;
    for (uint32_t B = From; B < To; ++B) {
        ScanFoldText(&Least, &LeastCore, &Other, Block.MinLex[B], Block.MinCore[B]);
        if (Block.OtherLex[B] < Other) Other = Block.OtherLex[B];
    }
    Work->Group.MinLex[G] = Least;
    Work->Group.MinCore[G] = LeastCore;
    Work->Group.OtherLex[G] = Other;
}

/* Recomputes group G's summary from its blocks' summaries, one test each. */
inline void ScanSummariseGroup(ScanWork* Work, uint32_t G) {
    const uint32_t From = ScanGroupFirstBlock(Work, G), To = ScanGroupEndBlock(Work, G);
    Work->Counted->SummaryTests += To - From;
    for (uint32_t Kind = 0; Kind < 4; ++Kind)
        Work->Group.MinRank[Kind][G] = ScanLeast(Work->Block.MinRank[Kind] + From, To - From);
    ScanSummariseGroupTexts(Work, G);
}

/* Group G's summary after the entries Changed (from ScanUpdateBlock) of its block B. */
inline void ScanUpdateGroup(ScanWork* Work, uint32_t G, uint32_t B, uint32_t Changed) {
    const uint32_t From = ScanGroupFirstBlock(Work, G), To = ScanGroupEndBlock(Work, G);
    for (uint32_t Kind = 0; Kind < 4; ++Kind) {
        if (!(Changed & (1u << Kind))) continue;
        const uint16_t Block = Work->Block.MinRank[Kind][B];
        uint16_t& Least = Work->Group.MinRank[Kind][G];
        /* The block's new least at or below the group's: it is the group's, one test; above
           it, the block may have held the group's least, so every block is read again. */
        const bool Below = Block <= Least;
        Least = Below ? Block : ScanLeast(Work->Block.MinRank[Kind] + From, To - From);
        Work->Counted->SummaryTests += Below ? 1 : To - From;
    }
    if (Changed & ScanTextsChanged) {
        Work->Counted->SummaryTests += To - From;
        ScanSummariseGroupTexts(Work, G);
    }
}

/* Clears the entries past the last unit of a summary, read but never taken for a hit. */
inline void ScanClearTail(ScanSummary* Summary, uint32_t Units) {
    uint16_t* Arrays[7] = {Summary->MinRank[0], Summary->MinRank[1], Summary->MinRank[2],
                           Summary->MinRank[3], Summary->MinLex,     Summary->MinCore,
                           Summary->OtherLex};
    for (uint16_t* Array : Arrays)
        for (uint32_t U = Units; U < ScanStride(Units); ++U) Array[U] = 0xFFFF;
}

/* Sets Next[P] to the position Next (P itself when nothing later in the block replaces its
   key) and End[P] from it; the End of every later position in the block must be right. */
inline void ScanLinkInBlock(ScanWork* Work, uint32_t P, uint32_t Next) {
    const uint32_t Start = P & ~((1u << Work->Shift) - 1);
    Work->Next[P] = static_cast<uint8_t>(Next - Start);
    Work->End[P] = Next == P ? static_cast<uint8_t>(P - Start) : Work->End[Next];
    const uint32_t Bit = 1u << (P & 31);
    Work->Ends[P >> 5] = Next == P ? Work->Ends[P >> 5] | Bit : Work->Ends[P >> 5] & ~Bit;
}

/* The first chain end from P up to Limit (excluded), or Limit. */
inline uint32_t ScanNextEnd(const ScanWork* Work, uint32_t P, uint32_t Limit) {
    while (P < Limit) {
        const uint32_t Bits = Work->Ends[P >> 5] >> (P & 31);
        if (Bits) {
            P += static_cast<uint32_t>(__builtin_ctz(Bits));
            return P < Limit ? P : Limit;
        }
        P = (P | 31) + 1;
    }
    return Limit;
}

/* The last chain end below P and at or above Low, or Low - 1 when none (Low above 0). */
inline uint32_t ScanPreviousEnd(const ScanWork* Work, uint32_t P, uint32_t Low) {
    while (P > Low) {
        const uint32_t Top = P - 1;
        const uint32_t Bits = Work->Ends[Top >> 5] << (31 - (Top & 31));
        if (Bits) {
            const uint32_t Found = Top - static_cast<uint32_t>(__builtin_clz(Bits));
            return Found >= Low ? Found : Low - 1;
        }
        P = Top & ~31u;
    }
    return Low - 1;
}

/* The block chain's end of P, as a position. */
inline uint32_t ScanEndOf(const ScanWork* Work, uint32_t P) {
    return (P & ~((1u << Work->Shift) - 1)) + Work->End[P];
}

/* Whether nothing later in P's block replaces the key at P. */
inline bool ScanIsChainEnd(const ScanWork* Work, uint32_t P) { return ScanEndOf(Work, P) == P; }

/* Where the chain from P ends inside its group, as a position: ScanReachIn for the starts
   of P's group and block where the caller knows them, ScanReachOf from P alone. */
inline uint32_t ScanReachIn(const ScanWork* Work, uint32_t GroupStart, uint32_t BlockStart, uint32_t P) {
    return GroupStart + Work->Reach[BlockStart + Work->End[P]];
}

inline uint32_t ScanReachOf(const ScanWork* Work, uint32_t P) {
    const uint32_t Start = P & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    return ScanReachIn(Work, Start, P & ~((1u << Work->Shift) - 1), P);
}

/* Sets Reach[E] for a block chain's end E: where E's key is replaced in a later block of
   the group, the chain goes on from there. Needs Far[E], and the Reach of the chain ends
   of the group's later blocks. */
inline void ScanLinkInGroup(ScanWork* Work, uint32_t E) {
    const uint32_t Start = E & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    const uint32_t Far = Start + Work->Far[E];
    Work->Reach[E] = static_cast<uint8_t>(Far == E ? E - Start : ScanReachOf(Work, Far) - Start);
}

/* The first position from From (inside the group) to the group's end whose key replaces
   the candidate: the rest of From's block key by key, then the later blocks by their
   summaries. Returns a position at or past the group's end (or the last key) when none. */
inline uint32_t ScanSearchGroup(const ScanKeys* Keys, const ScanWork* Work,
                                const ScanCandidate& C, uint32_t From, uint32_t& Tests) {
    const uint32_t G = From >> (Work->Shift + Work->GroupShift);
    const uint32_t LastBlock = ScanGroupEndBlock(Work, G);
    uint32_t B = From >> Work->Shift;
    if (From != ScanBlockStart(Work, B)) {
        const uint32_t K = ScanFirstReplacer(Keys, C, From, ScanBlockEnd(Work, B));
        Tests += ScanTested(From, K, ScanBlockEnd(Work, B));
        if (K < ScanBlockEnd(Work, B)) return K;
        ++B;
    }
    const uint32_t First = B;
    B = ScanNextHit(Work, &Work->Block, C, B, LastBlock);
    Tests += ScanTested(First, B, LastBlock);
    if (B >= LastBlock) return ScanBlockStart(Work, LastBlock);
    const uint32_t K = ScanFirstReplacer(Keys, C, ScanBlockStart(Work, B), ScanBlockEnd(Work, B));
    Tests += ScanTested(ScanBlockStart(Work, B), K, ScanBlockEnd(Work, B));
    return K;
}

/* The first position from From to the end of P's group (From after P's block, inside the
   group or just past it) whose key replaces the key at P; P itself when there is none. */
inline uint32_t ScanFarFrom(const ScanKeys* Keys, const ScanWork* Work, uint32_t P, uint32_t From,
                            uint32_t& Tests) {
    const uint32_t GroupBits = Work->Shift + Work->GroupShift;
    const uint32_t GroupEnd = ((P >> GroupBits) + 1) << GroupBits;
    const uint32_t End = GroupEnd < Work->Count ? GroupEnd : Work->Count;
    if (From >= End) return P;
    const uint32_t Far = ScanSearchGroup(Keys, Work, ScanCandidateAt(Keys, P), From, Tests);
    return Far < End ? Far : P;
}

/* Sets Far[P]: the first replacer of P's key in the later blocks of its group. */
inline void ScanSetFar(const ScanKeys* Keys, ScanWork* Work, uint32_t P) {
    const uint32_t GroupStart = P & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    const uint32_t NextBlock = ScanBlockStart(Work, (P >> Work->Shift) + 1);
    uint32_t Tests = 0;
    Work->Far[P] = static_cast<uint8_t>(ScanFarFrom(Keys, Work, P, NextBlock, Tests) - GroupStart);
    Work->Counted->KeyTests += Tests;
}

/* Builds Next and End of every position of block B, the last first, and its summary. */
inline void ScanBuildBlock(const ScanKeys* Keys, ScanWork* Work, uint32_t B) {
    const uint32_t From = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    for (uint32_t P = To; P-- > From;) {
        const uint32_t Next = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, P), P + 1, To);
        Work->Counted->KeyTests += ScanTested(P + 1, Next, To);
        ScanLinkInBlock(Work, P, Next == To ? P : Next);
    }
    ScanSummariseBlock(Keys, Work, B);
}

/* Builds Far and Reach of every block chain end of group G, the last first, and its
   summary; its blocks must be built. */
inline void ScanBuildGroup(const ScanKeys* Keys, ScanWork* Work, uint32_t G) {
    const uint32_t From = ScanGroupStart(Work, G);
    const uint32_t Next = ScanGroupStart(Work, G + 1);
    const uint32_t To = Next < Work->Count ? Next : Work->Count;
    for (uint32_t P = To; P-- > From;) {
        if (!ScanIsChainEnd(Work, P)) continue;
        ScanSetFar(Keys, Work, P);
        ScanLinkInGroup(Work, P);
    }
    ScanSummariseGroup(Work, G);
}

/* After the keys at I and P (I < P) were exchanged, Next and End of P and of the positions
   of its block before it that a later step can still start from (those after I), and Far
   of P and of those that became chain ends. Only the tests against the new key at P are
   made again, and a new search past P where that key was the next. */
inline void ScanRepairBlock(const ScanKeys* Keys, ScanWork* Work, uint32_t I, uint32_t P) {
    const uint32_t B = P >> Work->Shift;
    const uint32_t Start = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    const uint32_t Next = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, P), P + 1, To);
    uint32_t Tests = ScanTested(P + 1, Next, To);
    ScanLinkInBlock(Work, P, Next == To ? P : Next);
    if (Next == To) ScanSetFar(Keys, Work, P);
    const uint32_t Low = Start > I + 1 ? Start : I + 1;
    Tests += P > Low ? 2 * (P - Low) : 0; /* at most two tests a position before P */
    for (uint32_t Q = P; Q-- > Low;) {
        uint32_t Link = Start + Work->Next[Q];
        if (Link == Q || Link > P) {
            if (ScanReplaces(Keys, Q, P)) Link = P;
        } else if (Link == P && !ScanReplaces(Keys, Q, P)) {
            Link = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, Q), P + 1, To);
            Tests += ScanTested(P + 1, Link, To);
            if (Link == To) {
                Link = Q;
                ScanSetFar(Keys, Work, Q);
            }
        }
        ScanLinkInBlock(Work, Q, Link);
    }
    Work->Counted->KeyTests += Tests;
}

/* The same for the group: Far of the chain ends after I in the group's earlier blocks, by
   the same rule; then Reach of every chain end after I up to P. */
inline void ScanRepairGroup(const ScanKeys* Keys, ScanWork* Work, uint32_t I, uint32_t P) {
    const uint32_t GroupStart = P & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    const uint32_t BlockStart = P & ~((1u << Work->Shift) - 1);
    const uint32_t Low = GroupStart > I + 1 ? GroupStart : I + 1;
    uint32_t Visited = 0, Searched = 0; /* chain ends (each at most two key tests); searches' tests */
    for (uint32_t Q = ScanNextEnd(Work, Low, BlockStart); Q < BlockStart;
         Q = ScanNextEnd(Work, Q + 1, BlockStart)) {
        ++Visited;
        const uint32_t Far = GroupStart + Work->Far[Q];
        if (Far == Q || Far > P) {
            if (ScanReplaces(Keys, Q, P)) Work->Far[Q] = static_cast<uint8_t>(P - GroupStart);
        } else if (Far == P && !ScanReplaces(Keys, Q, P)) {
            Work->Far[Q] = static_cast<uint8_t>(ScanFarFrom(Keys, Work, Q, P + 1, Searched) - GroupStart);
        }
    }
    for (uint32_t Q = ScanPreviousEnd(Work, P + 1, Low); Q + 1 > Low;
         Q = ScanPreviousEnd(Work, Q, Low)) {
        ++Visited;
        ScanLinkInGroup(Work, Q);
    }
    Work->Counted->SummaryTests += 2 * Visited + Searched;
}

/* Everything the exchange of the keys at I and P changed: the chains, and the summaries of
   P's block and group unless I's step is already inside them (then nothing reads them). */
inline void ScanRepair(const ScanKeys* Keys, ScanWork* Work, uint32_t I, uint32_t P) {
    ScanRepairBlock(Keys, Work, I, P);
    const uint32_t B = P >> Work->Shift;
    const uint32_t Changed = B != I >> Work->Shift ? ScanUpdateBlock(Keys, Work, B, P, I) : 0;
    ScanRepairGroup(Keys, Work, I, P);
    const uint32_t G = B >> Work->GroupShift;
    if (Changed && G != I >> (Work->Shift + Work->GroupShift)) ScanUpdateGroup(Work, G, B, Changed);
}

/* Exchanges the keys at I and P in every array. */
inline void ScanSwapKeys(ScanKeys* Keys, uint32_t I, uint32_t P) {
    uint8_t* Bytes[2] = {Keys->Kind, Keys->Class};
    for (uint8_t* Array : Bytes) {
        const uint8_t Value = Array[I];
        Array[I] = Array[P];
        Array[P] = Value;
    }
    uint16_t* Arrays[7] = {Keys->Rank[0], Keys->Rank[1], Keys->Rank[2], Keys->Rank[3],
                           Keys->Own,     Keys->Lex,     Keys->Core};
    for (uint16_t* Array : Arrays) {
        const uint16_t Value = Array[I];
        Array[I] = Array[P];
        Array[P] = Value;
    }
}

/* The first position from K on whose key replaces the candidate, where a summary has shown
   that K's block holds one: the search needs no bound, as the summary is its keys' least. */
__attribute__((always_inline)) inline uint32_t ScanHeldReplacer(const ScanKeys* Keys, const ScanCandidate& C,
                                                                uint32_t K) {
    const uint16_t* Rank = C.Rank;
    if (C.Kind != SCAN_TEXT) {
        while (Rank[K] >= C.Own) ++K;
        return K;
    }
    for (;; ++K)
        if (Rank[K] < C.Own || ScanTextBefore(Keys, C, K)) return K;
}

/* Where the scan of position I leaves its candidate: the end of I's chain in its group,
   then, group by group, for each group whose summary holds a replacing key, the first block
   that does, the first such key in it, and that key's chain in its group.
   The summaries of the groups after I's are exact (the repair keeps them so): a group's
   summary is its blocks' summaries folded, so a group that holds a replacer has a block
   that does, and that block a key that does; neither search in a group entered needs a
   bound, and each tests up to its hit. So the replacer K found in group G tells what the
   group cost: K's block's offset in G plus 1 block summaries, K's offset in its block plus 1
   keys. Counted adds them, block summaries in its upper half (at most the blocks, 2,048,
   over a step), keys in its lower half (at most 32 a group, 256 groups); the group
   summaries tested are the groups passed from I's group on, G - (I's group) - 1, and one
   more for each group entered, counted with its blocks. */
inline uint32_t ScanBestFrom(const ScanKeys* Keys, const ScanWork* Work, uint32_t I) {
    const uint32_t Shift = Work->Shift, GroupShift = Work->GroupShift, Groups = Work->Groups;
    const uint32_t GroupBits = Shift + GroupShift;
    ScanCandidate C = ScanCandidateAt(Keys, ScanReachOf(Work, I));
    const uint32_t FirstGroup = I >> GroupBits;
    uint32_t G = FirstGroup;
    uint32_t Counted = 0, Entered = 0;
    /* A candidate nothing can replace ends the step: no later key could move it. */
    for (++G; !ScanIsFinal(C); ++G) {
        /* The next group that holds a replacer, by the group summaries; none: the step ends. */
        G = ScanNextGroupHit(Work, C, G);
        if (G >= Groups) break;
        /* Its first block that holds one, and the first such key in it: both are there. */
        const uint32_t First = G << GroupShift;
        uint32_t B = First;
        while (!ScanUnitHit(&Work->Block, C, B)) ++B;
        const uint32_t BlockStart = B << Shift;
        const uint32_t K = ScanHeldReplacer(Keys, C, BlockStart);
        Counted += ((B - First + 1) << 16) + (K - BlockStart + 1);
        ++Entered;
        /* The candidate moves to the end of K's chain in the group, from the starts known here. */
        C = ScanCandidateAt(Keys, ScanReachIn(Work, G << GroupBits, BlockStart, K));
    }
    Work->Counted->SummaryTests += G - FirstGroup - 1 + (Counted >> 16);
    Work->Counted->KeyTests += Counted & 0xFFFF;
    Work->Counted->Exits += Entered;
    return C.Position;
}

/* Builds every block's and group's chains and summaries for the keys as they stand. */
inline void ScanBuildBlocks(const ScanKeys* Keys, ScanWork* Work) {
    ScanClearTail(&Work->Block, Work->Blocks);
    ScanClearTail(&Work->Group, Work->Groups);
    for (uint32_t W = 0; W < ScanEndsBytes(Work->Count) / 4; ++W) Work->Ends[W] = 0;
    for (uint32_t B = 0; B < Work->Blocks; ++B) ScanBuildBlock(Keys, Work, B);
    for (uint32_t G = 0; G < Work->Groups; ++G) ScanBuildGroup(Keys, Work, G);
}

#endif
