/* The selection sort's scan, simulated exactly over keys ranked into small integers: blocks
   of positions with a summary of what each could offer a candidate, and, per position, where
   the chain of candidate changes that starts there ends inside its block. A position's scan
   skips whole blocks and jumps along chains, so a change of candidate costs nothing. */
#ifndef ZORBEL_SORT_SCAN_H
#define ZORBEL_SORT_SCAN_H

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define ZORBEL_SCAN_SSE2 1
#endif

/* Kinds of candidate, also the kinds of key (numbered as SortKeys.h's KEY_*). */
enum : uint8_t { SCAN_NONE = 0, SCAN_LONG = 1, SCAN_TEXT = 2, SCAN_FLOAT = 3 };

/* Keys ranked for the scan, indexed by position: every array is swapped at I and P when the
   scan exchanges them, so each always describes the key standing there. */
struct ScanKeys {
    uint32_t Count;    /* 2 to 65535 */
    uint8_t* Kind;     /* SCAN_* of the key at p */
    uint16_t* Rank[4]; /* Rank[K][p]: the key at p as a candidate of kind K sees it */
    uint16_t* Own;     /* Own[p]: the threshold of the key at p when it is the candidate */
    uint16_t* Lex;     /* texts only: rank of the folded text in plain byte order, mirrored
                          for descending sorts */
    uint16_t* Core;    /* texts only: id of the text without its trailing spaces */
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

/* Blocks of 1 << Shift positions, at most 256 so that offsets inside a block fit a byte. */
constexpr uint32_t ScanMinShift = 0;
constexpr uint32_t ScanMaxShift = 8;

/* The scan's own areas. Next[p] and End[p] are offsets inside p's block: the first later
   position that replaces the key at p as candidate (p's own offset when none does), and the
   end of the chain of such replacements. Per block b, what the keys there offer: MinRank[K][b],
   the least rank a candidate of kind K sees; MinLex[b], the least Lex of its texts, of core
   MinCore[b]; OtherLex[b], the least Lex of its texts of another core (0xFFFF when none). The
   summaries run on past the last block with entries that every candidate takes for a hit. */
struct ScanWork {
    uint32_t Count;
    uint32_t Shift;
    uint32_t Blocks;
    uint32_t Stride; /* entries of each summary array: the blocks and the stops after them */
    uint8_t* Next;
    uint8_t* End;
    uint16_t* MinRank[4];
    uint16_t* MinLex;
    uint16_t* MinCore;
    uint16_t* OtherLex;
    int32_t Vector; /* nonzero: the skipping of blocks uses SSE2 (set from CPUID) */
};

/* The block size for Count keys: about the cube root of Count/2, which balances the n*n/2B
   summary tests of the scan against the rebuilds of B positions after each exchange. */
inline uint32_t ScanBlockShift(uint32_t Count) {
    uint32_t Shift = 2;
    while (Shift < 5 && (1u << (3 * Shift + 1)) < Count) ++Shift;
    return Shift;
}

inline uint32_t ScanRoundUp8(uint32_t Bytes) { return (Bytes + 7) & ~7u; }

/* Summary entries per array for Count keys in blocks of 1 << Shift: the blocks, then at
   least eight stops, so that eight entries can always be read from any block. */
inline uint32_t ScanStride(uint32_t Count, uint32_t Shift) {
    const uint32_t Blocks = (Count + (1u << Shift) - 1) >> Shift;
    return ScanRoundUp8(Blocks + 8);
}

/* Bytes of the work areas for Count keys in blocks of 1 << Shift (Shift from ScanMinShift to
   ScanMaxShift), and for the block size the scan chooses itself. */
inline uint32_t ScanWorkBytesForShift(uint32_t Count, uint32_t Shift) {
    return 2 * ScanRoundUp8(Count) + 7 * ScanStride(Count, Shift) * sizeof(uint16_t);
}

inline uint32_t ScanWorkBytes(uint32_t Count) {
    return ScanWorkBytesForShift(Count, ScanBlockShift(Count));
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

/* Lays the areas for Count keys in blocks of 1 << Shift over Buffer, which holds at least
   ScanWorkBytesForShift(Count, Shift) bytes, 8-byte aligned. Nothing is filled in here. */
inline void BindScanWorkForShift(ScanWork* Work, void* Buffer, uint32_t Count, uint32_t Shift) {
    Work->Count = Count;
    Work->Shift = Shift;
    Work->Blocks = (Count + (1u << Shift) - 1) >> Shift;
    Work->Stride = ScanStride(Count, Shift);
    uint16_t* Summary = static_cast<uint16_t*>(Buffer);
    uint16_t** Areas[7] = {&Work->MinRank[0], &Work->MinRank[1], &Work->MinRank[2],
                           &Work->MinRank[3], &Work->MinLex, &Work->MinCore, &Work->OtherLex};
    for (uint16_t** Area : Areas) {
        *Area = Summary;
        Summary += Work->Stride;
    }
    Work->Next = reinterpret_cast<uint8_t*>(Summary);
    Work->End = Work->Next + ScanRoundUp8(Count);
    Work->Vector = ScanCpuHasSse2();
}

inline void BindScanWork(ScanWork* Work, void* Buffer, uint32_t Count) {
    BindScanWorkForShift(Work, Buffer, Count, ScanBlockShift(Count));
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

inline ScanCandidate ScanCandidateAt(const ScanKeys* Keys, uint32_t Position) {
    ScanCandidate C;
    C.Position = Position;
    C.Kind = Keys->Kind[Position];
    C.Own = Keys->Own[Position];
    C.Lex = Keys->Lex[Position];
    C.Core = Keys->Core[Position];
    C.Rank = Keys->Rank[C.Kind];
    return C;
}

/* Whether nothing at all can replace the candidate: no rank lies below 0, no Lex below 0. */
inline bool ScanIsFinal(const ScanCandidate& C) {
    return C.Own == 0 && (C.Kind != SCAN_TEXT || C.Lex == 0);
}

/* The first position from From up to To (excluded) whose key replaces the candidate, or To. */
inline uint32_t ScanFirstReplacer(const ScanKeys* Keys, const ScanCandidate& C, uint32_t From,
                                  uint32_t To) {
    const uint16_t* Rank = C.Rank;
    uint32_t K = From;
    if (C.Kind != SCAN_TEXT) {
        while (K < To && Rank[K] >= C.Own) ++K;
        return K;
    }
    for (; K < To; ++K) {
        if (Rank[K] < C.Own) return K;
        if (Keys->Kind[K] == SCAN_TEXT && Keys->Lex[K] < C.Lex && Keys->Core[K] != C.Core)
            return K;
    }
    return To;
}

/* Whether block B's summary holds a key that replaces the candidate. */
inline bool ScanBlockHit(const ScanWork* Work, const ScanCandidate& C, uint32_t B) {
    if (Work->MinRank[C.Kind][B] < C.Own) return true;
    if (C.Kind != SCAN_TEXT) return false;
    const uint16_t Lowest = Work->MinCore[B] != C.Core ? Work->MinLex[B] : Work->OtherLex[B];
    return Lowest < C.Lex;
}

/* The first block from B on whose summary holds a replacing key; Blocks or more when none.
   Needs a candidate that is not final, so the stops after the last block end the loop. */
inline uint32_t ScanNextHitScalar(const ScanWork* Work, const ScanCandidate& C, uint32_t B) {
    const uint16_t* MinRank = Work->MinRank[C.Kind];
    if (C.Kind != SCAN_TEXT) {
        while (MinRank[B] >= C.Own) ++B;
        return B;
    }
    while (!ScanBlockHit(Work, C, B)) ++B;
    return B;
}

#ifdef ZORBEL_SCAN_SSE2
/* The same, eight summaries at a time. Unsigned 16-bit comparisons are made signed by
   flipping the top bits. */
__attribute__((target("sse2"))) inline uint32_t ScanNextHitVector(const ScanWork* Work,
                                                                  const ScanCandidate& C,
                                                                  uint32_t B) {
    const __m128i Flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i Own = _mm_xor_si128(_mm_set1_epi16(static_cast<short>(C.Own)), Flip);
    const uint16_t* MinRank = Work->MinRank[C.Kind];
    if (C.Kind != SCAN_TEXT) {
        for (;; B += 8) {
            const __m128i Ranks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(MinRank + B));
            const int Mask = _mm_movemask_epi8(_mm_cmplt_epi16(_mm_xor_si128(Ranks, Flip), Own));
            if (Mask) return B + (__builtin_ctz(static_cast<unsigned>(Mask)) >> 1);
        }
    }
    const __m128i Lex = _mm_xor_si128(_mm_set1_epi16(static_cast<short>(C.Lex)), Flip);
    const __m128i Core = _mm_set1_epi16(static_cast<short>(C.Core));
    for (;; B += 8) {
        const __m128i Ranks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(MinRank + B));
        const __m128i Same = _mm_cmpeq_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(Work->MinCore + B)), Core);
        const __m128i Lowest = _mm_or_si128(
            _mm_and_si128(Same, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Work->OtherLex + B))),
            _mm_andnot_si128(Same, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Work->MinLex + B))));
        const __m128i Hit = _mm_or_si128(_mm_cmplt_epi16(_mm_xor_si128(Ranks, Flip), Own),
                                         _mm_cmplt_epi16(_mm_xor_si128(Lowest, Flip), Lex));
        const int Mask = _mm_movemask_epi8(Hit);
        if (Mask) return B + (__builtin_ctz(static_cast<unsigned>(Mask)) >> 1);
    }
}
#endif

inline uint32_t ScanNextHit(const ScanWork* Work, const ScanCandidate& C, uint32_t B) {
#ifdef ZORBEL_SCAN_SSE2
    if (Work->Vector) return ScanNextHitVector(Work, C, B);
#endif
    return ScanNextHitScalar(Work, C, B);
}

/* First and one-past-last position of block B. */
inline uint32_t ScanBlockStart(const ScanWork* Work, uint32_t B) { return B << Work->Shift; }
inline uint32_t ScanBlockEnd(const ScanWork* Work, uint32_t B) {
    const uint32_t End = (B + 1) << Work->Shift;
    return End < Work->Count ? End : Work->Count;
}

/* Recomputes block B's summary from the keys standing in it. */
inline void ScanSummarise(const ScanKeys* Keys, ScanWork* Work, uint32_t B) {
    const uint32_t From = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    for (uint32_t Kind = 0; Kind < 4; ++Kind) {
        const uint16_t* Rank = Keys->Rank[Kind];
        uint16_t Least = 0xFFFF;
        for (uint32_t P = From; P < To; ++P) Least = Rank[P] < Least ? Rank[P] : Least;
        Work->MinRank[Kind][B] = Least;
    }
    uint16_t Least = 0xFFFF, LeastCore = 0xFFFF, Other = 0xFFFF;
    for (uint32_t P = From; P < To; ++P) {
        if (Keys->Kind[P] != SCAN_TEXT) continue;
        const uint16_t Lex = Keys->Lex[P], Core = Keys->Core[P];
        if (Lex < Least) {
            if (Core != LeastCore) Other = Least;
            Least = Lex;
            LeastCore = Core;
        } else if (Core != LeastCore && Lex < Other) {
            Other = Lex;
        }
    }
    Work->MinLex[B] = Least;
    Work->MinCore[B] = LeastCore;
    Work->OtherLex[B] = Other;
}

/* Fills the stops after the last block: every candidate that is not final finds a hit. */
inline void ScanFillStops(ScanWork* Work) {
    for (uint32_t B = Work->Blocks; B < Work->Stride; ++B) {
        for (uint32_t Kind = 0; Kind < 4; ++Kind) Work->MinRank[Kind][B] = 0;
        Work->MinLex[B] = 0;
        Work->MinCore[B] = 0;
        Work->OtherLex[B] = 0;
    }
}

/* Sets Next[P] to the position Next (P itself when nothing in the block replaces its key)
   and End[P] from it; the End of every later position in the block must be right already. */
inline void ScanLinkFrom(ScanWork* Work, uint32_t P, uint32_t Next) {
    const uint32_t Start = P & ~((1u << Work->Shift) - 1);
    Work->Next[P] = static_cast<uint8_t>(Next - Start);
    Work->End[P] = Next == P ? static_cast<uint8_t>(P - Start) : Work->End[Next];
}

/* Builds Next and End of every position of block B, the last first. */
inline void ScanChainBlock(const ScanKeys* Keys, ScanWork* Work, uint32_t B) {
    const uint32_t From = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    for (uint32_t P = To; P-- > From;) {
        const uint32_t Next = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, P), P + 1, To);
        ScanLinkFrom(Work, P, Next == To ? P : Next);
    }
}

/* After the keys at I and P (I < P) were exchanged: Next and End of P and of the positions
   before it in its block that a later step can still start from (those after I), then the
   block's summary unless I's step is already inside that block. Only the tests against the
   new key at P are made again, and a new search past P where that key was the next. */
inline void ScanRepair(const ScanKeys* Keys, ScanWork* Work, uint32_t I, uint32_t P) {
    const uint32_t B = P >> Work->Shift;
    const uint32_t Start = ScanBlockStart(Work, B), To = ScanBlockEnd(Work, B);
    const uint32_t Next = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, P), P + 1, To);
    ScanLinkFrom(Work, P, Next == To ? P : Next);
    const uint32_t Low = Start > I + 1 ? Start : I + 1;
    for (uint32_t Q = P; Q-- > Low;) {
        uint32_t Link = Start + Work->Next[Q];
        if (Link == Q || Link > P) {
            if (ScanReplaces(Keys, Q, P)) Link = P;
        } else if (Link == P && !ScanReplaces(Keys, Q, P)) {
            Link = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, Q), P + 1, To);
            if (Link == To) Link = Q;
        }
        ScanLinkFrom(Work, Q, Link);
    }
    if (B != I >> Work->Shift) ScanSummarise(Keys, Work, B);
}

/* Exchanges the keys at I and P in every array. */
inline void ScanSwapKeys(ScanKeys* Keys, uint32_t I, uint32_t P) {
    const uint8_t Kind = Keys->Kind[I];
    Keys->Kind[I] = Keys->Kind[P];
    Keys->Kind[P] = Kind;
    uint16_t* Arrays[7] = {Keys->Rank[0], Keys->Rank[1], Keys->Rank[2], Keys->Rank[3],
                           Keys->Own,     Keys->Lex,     Keys->Core};
    for (uint16_t* Array : Arrays) {
        const uint16_t Value = Array[I];
        Array[I] = Array[P];
        Array[P] = Value;
    }
}

/* Where the scan of position I leaves its candidate: the end of I's chain in its block,
   then, block by block, the first replacing key of each block whose summary has one, and
   that key's chain. */
inline uint32_t ScanBestFrom(const ScanKeys* Keys, const ScanWork* Work, uint32_t I) {
    const uint32_t Shift = Work->Shift;
    uint32_t B = I >> Shift;
    ScanCandidate C = ScanCandidateAt(Keys, (B << Shift) + Work->End[I]);
    for (++B; !ScanIsFinal(C); ++B) {
        B = ScanNextHit(Work, C, B);
        if (B >= Work->Blocks) break;
        const uint32_t Start = B << Shift;
        const uint32_t K = ScanFirstReplacer(Keys, C, Start, ScanBlockEnd(Work, B));
        C = ScanCandidateAt(Keys, Start + Work->End[K]);
    }
    return C.Position;
}

/* The selection sort, exactly: for each position I from 0 to Count-2, the candidate starts
   as the key at I and every later position J in turn replaces it where ScanReplaces says so;
   then, if the candidate stands at P != I, the keys at I and P are exchanged in every array
   and Exchange(I, P) is called. Work is bound to Keys->Count keys. Makes no allocation and
   cannot fail. */
template <class ExchangeFn>
void BlockScanSort(ScanKeys* Keys, ScanWork* Work, ExchangeFn&& Exchange) {
    for (uint32_t B = 0; B < Work->Blocks; ++B) {
        ScanChainBlock(Keys, Work, B);
        ScanSummarise(Keys, Work, B);
    }
    ScanFillStops(Work);
    for (uint32_t I = 0; I + 1 < Keys->Count; ++I) {
        const uint32_t P = ScanBestFrom(Keys, Work, I);
        if (P == I) continue;
        ScanSwapKeys(Keys, I, P);
        Exchange(I, P);
        ScanRepair(Keys, Work, I, P);
    }
}

#endif
