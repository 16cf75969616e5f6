/* The selection sort's scan, simulated exactly over keys ranked into small integers: what
   both scans share, the scan's keys and its question (ScanReplaces), the candidate, the
   summaries of what a range of keys offers a candidate and their searches (eight at a time
   with SSE2), and the counters of the work. */
#ifndef ZORBEL_SORT_SCAN_SHARED_H
#define ZORBEL_SORT_SCAN_SHARED_H

#include <cstdint>
#include <cstring>

#include "SortLayout.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define ZORBEL_SCAN_SSE2 1
#endif

/* Kinds of candidate, also the kinds of key (numbered as SortKeys.h's KEY_*). */
enum : uint8_t { SCAN_NONE = 0, SCAN_LONG = 1, SCAN_TEXT = 2, SCAN_FLOAT = 3 };

/* What a key is beyond its ranks, for the facts of SortScanUnits.h: one bit of each, OR-ed
   over a unit. Every key has one of the first six (SortViews.h's ClassOfKind). */
enum : uint8_t {
    SCAN_IS_NONE = 1,     /* without value */
    SCAN_IS_LONG = 2,
    SCAN_IS_FLOAT = 4,    /* a float that is a number */
    SCAN_IS_NAN = 8,      /* a float that is not: it replaces no number, no number replaces it */
    SCAN_IS_PLAIN = 16,   /* a text that is not numeric */
    SCAN_IS_NUMERIC = 32, /* a text with a value, compared with longs by it */
    SCAN_IS_SPLIT = 64,   /* a text whose core's texts are not contiguous in lexicographic order */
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

inline uint32_t ScanRoundUp8(uint32_t Bytes) { return (Bytes + 7) & ~7u; }

/* Summary entries per array for Units units: the units and eight more to read past them. */
inline uint32_t ScanStride(uint32_t Units) { return ScanRoundUp8(Units + 8); }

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

/* Lays one summary of Units units after what L holds (counting only where L has no base). */
inline void ScanLaySummary(ScanSummary* Summary, AreaLayout* L, uint32_t Units) {
    uint16_t** Arrays[7] = {&Summary->MinRank[0], &Summary->MinRank[1], &Summary->MinRank[2],
                            &Summary->MinRank[3], &Summary->MinLex,     &Summary->MinCore,
                            &Summary->OtherLex};
    for (uint16_t** Array : Arrays) *Array = LayArray<uint16_t>(L, ScanStride(Units));
}

/* Clears the entries past the last unit of a summary, read but never taken for a hit. */
inline void ScanClearTail(ScanSummary* Summary, uint32_t Units) {
    uint16_t* Arrays[7] = {Summary->MinRank[0], Summary->MinRank[1], Summary->MinRank[2],
                           Summary->MinRank[3], Summary->MinLex,     Summary->MinCore,
                           Summary->OtherLex};
    for (uint16_t* Array : Arrays)
        for (uint32_t U = Units; U < ScanStride(Units); ++U) Array[U] = 0xFFFF;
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

/* The least of Count ranks. */
inline uint16_t ScanLeast(const uint16_t* Ranks, uint32_t Count) {
    uint16_t Least = 0xFFFF;
    for (uint32_t U = 0; U < Count; ++U) Least = Ranks[U] < Least ? Ranks[U] : Least;
    return Least;
}

/* The fold of one summary entry (ScanSummary's shape) over a range: of keys (a block of
   either scan, a unit of the bounded scan's first level) or of the entries of units below
   (a group, a unit above). Both scans' summaries are made by it and only by it: the
   texts' part (ScanTextFold) on its own where only texts came or left, else whole. */
struct ScanTextFold {
    uint16_t Lex;   /* the least Lex of the texts */
    uint16_t Core;  /* its core */
    uint16_t Other; /* the least Lex of a text of another core */
};

struct ScanFold {
    uint16_t Rank[4]; /* the least rank a candidate of each kind sees */
    ScanTextFold Texts;
};

/* The folds of nothing: no text, no rank. */
inline ScanTextFold ScanNoTexts() { return {0xFFFF, 0xFFFF, 0xFFFF}; }
inline ScanFold ScanEmptyFold() { return {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, ScanNoTexts()}; }

/* Folds one text (Lex, Core) into T. */
inline void ScanFoldText(ScanTextFold* T, uint16_t Lex, uint16_t Core) {
    if (Lex < T->Lex) {
        if (Core != T->Core) T->Other = T->Lex;
        T->Lex = Lex;
        T->Core = Core;
    } else if (Core != T->Core && Lex < T->Other) {
        T->Other = Lex;
    }
}

/* Folds the texts among the keys at [From, To) into T. */
inline void ScanFoldKeyTexts(ScanTextFold* T, const ScanKeys* Keys, uint32_t From, uint32_t To) {
    for (uint32_t P = From; P < To; ++P)
        if (Keys->Kind[P] == SCAN_TEXT) ScanFoldText(T, Keys->Lex[P], Keys->Core[P]);
}

/* Folds the texts of the entries [From, To) of Summary into T. An entry's least text of
   another core folds in as a text of a core no other text has, which gives the same
   answer. */
inline void ScanFoldPartTexts(ScanTextFold* T, const ScanSummary* Summary, uint32_t From, uint32_t To) {
    for (uint32_t U = From; U < To; ++U) {
        ScanFoldText(T, Summary->MinLex[U], Summary->MinCore[U]);
        if (Summary->OtherLex[U] < T->Other) T->Other = Summary->OtherLex[U];
    }
}

/* Folds the keys at [From, To) into F (ScanFoldKeys), or the entries [From, To) of Summary
   (ScanFoldParts). */
inline void ScanFoldKeys(ScanFold* F, const ScanKeys* Keys, uint32_t From, uint32_t To) {
    for (uint32_t K = 0; K < 4; ++K) {
        const uint16_t Least = ScanLeast(Keys->Rank[K] + From, To - From);
        if (Least < F->Rank[K]) F->Rank[K] = Least;
    }
    ScanFoldKeyTexts(&F->Texts, Keys, From, To);
}

inline void ScanFoldParts(ScanFold* F, const ScanSummary* Summary, uint32_t From, uint32_t To) {
    for (uint32_t K = 0; K < 4; ++K) {
        const uint16_t Least = ScanLeast(Summary->MinRank[K] + From, To - From);
        if (Least < F->Rank[K]) F->Rank[K] = Least;
    }
    ScanFoldPartTexts(&F->Texts, Summary, From, To);
}

/* Whether entry U of Summary differs from T in its texts, or from F in anything; and T or F
   written into it. */
inline bool ScanTextsDiffer(const ScanSummary* Summary, uint32_t U, const ScanTextFold& T) {
    return Summary->MinLex[U] != T.Lex || Summary->MinCore[U] != T.Core || Summary->OtherLex[U] != T.Other;
}

inline bool ScanFoldDiffers(const ScanSummary* Summary, uint32_t U, const ScanFold& F) {
    for (uint32_t K = 0; K < 4; ++K)
        if (Summary->MinRank[K][U] != F.Rank[K]) return true;
    return ScanTextsDiffer(Summary, U, F.Texts);
}

inline void ScanWriteTexts(ScanSummary* Summary, uint32_t U, const ScanTextFold& T) {
    Summary->MinLex[U] = T.Lex;
    Summary->MinCore[U] = T.Core;
    Summary->OtherLex[U] = T.Other;
}

inline void ScanWriteFold(ScanSummary* Summary, uint32_t U, const ScanFold& F) {
    for (uint32_t K = 0; K < 4; ++K) Summary->MinRank[K][U] = F.Rank[K];
    ScanWriteTexts(Summary, U, F.Texts);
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

#endif
