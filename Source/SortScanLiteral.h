/* The scan over pre-ranked keys, written out literally: every later key is asked whether it
   replaces the candidate, n(n-1)/2 questions. It keeps the sort correct and its tests
   passing until the blocked scan takes its place; its types and signatures are the
   blocked scan's. */
#ifndef ZORBEL_SORT_SCAN_LITERAL_H
#define ZORBEL_SORT_SCAN_LITERAL_H

#include <cstdint>
#include <utility>

/* Kinds of candidate, also the kinds of key (same numbering as SortKeys.h's KEY_*). */
enum : uint8_t { SCAN_NONE = 0, SCAN_LONG = 1, SCAN_TEXT = 2, SCAN_FLOAT = 3 };

/* Keys pre-ranked for the scan, indexed by position: every array is swapped at I and P when
   the scan exchanges them, so each always describes the key standing there. */
struct ScanKeys {
    uint32_t Count;    /* 2 to 65535 */
    uint8_t* Kind;     /* SCAN_* of the key at p */
    uint16_t* Rank[4]; /* Rank[K][p]: the key at p as a candidate of kind K sees it */
    uint16_t* Own;     /* Own[p]: the threshold of the key at p when it is the candidate */
    uint16_t* Lex;     /* texts: rank of the folded text in plain lexicographic order */
    uint16_t* Core;    /* texts: id of the text's core (equal ids, equal cores) */
};

/* Whether the key at k replaces the candidate at c: the scan's only question. */
inline bool ScanReplaces(const ScanKeys* Keys, uint32_t c, uint32_t k) {
    const uint8_t Kind = Keys->Kind[c];
    if (Keys->Rank[Kind][k] < Keys->Own[c]) return true;
    return Kind == SCAN_TEXT && Keys->Kind[k] == SCAN_TEXT && Keys->Lex[k] < Keys->Lex[c] &&
           Keys->Core[k] != Keys->Core[c];
}

/* The literal scan needs no work areas of its own. */
struct ScanWork {
    uint32_t Count;
};

inline uint32_t ScanWorkBytes(uint32_t) { return 0; }

inline void BindScanWork(ScanWork* Work, void*, uint32_t Count) { Work->Count = Count; }

/* Swaps every array of Keys at positions I and P. */
inline void SwapScanKeys(ScanKeys* Keys, uint32_t I, uint32_t P) {
    std::swap(Keys->Kind[I], Keys->Kind[P]);
    for (uint16_t* Rank : Keys->Rank) std::swap(Rank[I], Rank[P]);
    std::swap(Keys->Own[I], Keys->Own[P]);
    std::swap(Keys->Lex[I], Keys->Lex[P]);
    std::swap(Keys->Core[I], Keys->Core[P]);
}

/* The selection sort, exactly: for each position I the candidate starts at I and every later
   position J replaces it where ScanReplaces says so; then the keys at I and at the
   candidate's position P are exchanged and Exchange(I, P) is called. */
template <class ExchangeFn>
void BlockScanSort(ScanKeys* Keys, ScanWork*, ExchangeFn&& Exchange) {
    for (uint32_t I = 0; I + 1 < Keys->Count; ++I) {
        uint32_t Candidate = I;
        for (uint32_t J = I + 1; J < Keys->Count; ++J)
            if (ScanReplaces(Keys, Candidate, J)) Candidate = J;
        if (Candidate == I) continue;
        SwapScanKeys(Keys, I, Candidate);
        Exchange(I, Candidate);
    }
}

#endif
