/* A second exact model of the selection sort, for arrays too large for the literal oracle:
   the slices' keys are drawn from a small alphabet of keys, so every comparison the sort can
   make is one entry of a table filled once with the oracle's own rules. Where the table is
   a total preorder the selection sort's moves are replayed in n log n (a tree that finds the
   first best remaining key); otherwise its scan runs literally over the table. */
#ifndef ZORBEL_TESTS_KIT_SORT_REPLAY_H
#define ZORBEL_TESTS_KIT_SORT_REPLAY_H

#include <cstdint>
#include <utility>
#include <vector>

#include "SortOracle.h"

namespace kit {

/* Codes of key a against key b of the alphabet (0 equal, 1 less, 2 greater). */
class CodeTable {
public:
    CodeTable(const std::vector<oracle::Key>& Alphabet, int32_t NoCase) : Size(Alphabet.size()) {
        Codes.resize(Size * Size);
        for (size_t a = 0; a < Size; ++a)
            for (size_t b = 0; b < Size; ++b)
                Codes[a * Size + b] = static_cast<uint8_t>(oracle::CompareKeys(Alphabet[a], Alphabet[b], NoCase));
    }
    uint8_t Code(size_t A, size_t B) const { return Codes[A * Size + B]; }
    size_t Count() const { return Size; }

private:
    size_t Size;
    std::vector<uint8_t> Codes;
};

/* Ranks of the keys Used (alphabet numbers) such that the table's code of every pair is
   the ranks' comparison; false when no such ranks exist, that is when the table is not a
   total preorder on those keys. An insertion sort by the table, then every pair checked. */
inline bool RankKeys(const CodeTable& T, const std::vector<uint16_t>& Used, std::vector<uint32_t>* Rank) {
    std::vector<uint16_t> Sorted;
    for (uint16_t K : Used) {
        size_t At = Sorted.size();
        while (At > 0 && T.Code(Sorted[At - 1], K) == 2) --At;
        Sorted.insert(Sorted.begin() + static_cast<std::ptrdiff_t>(At), K);
    }
    Rank->assign(T.Count(), 0);
    for (size_t i = 1; i < Sorted.size(); ++i)
        (*Rank)[Sorted[i]] = (*Rank)[Sorted[i - 1]] + (T.Code(Sorted[i - 1], Sorted[i]) != 0);
    for (uint16_t A : Used)
        for (uint16_t B : Used) {
            const uint32_t Ra = (*Rank)[A], Rb = (*Rank)[B];
            if (T.Code(A, B) != (Ra < Rb ? 1 : Ra > Rb ? 2 : 0)) return false;
        }
    return true;
}

/* The selection sort literally, over the table: Place[i] is the slice at position i. */
inline void ScanByTable(const CodeTable& T, const std::vector<uint16_t>& KeyOf, int32_t Descending,
                        std::vector<uint32_t>* Place) {
    const bool Replace[3] = {false, Descending != 0, Descending == 0};
    const size_t N = Place->size();
    for (size_t I = 0; I + 1 < N; ++I) {
        size_t Low = I;
        for (size_t J = I + 1; J < N; ++J)
            if (Replace[T.Code(KeyOf[(*Place)[Low]], KeyOf[(*Place)[J]])]) Low = J;
        std::swap((*Place)[I], (*Place)[Low]);
    }
}

/* The same sort where keys have ranks: the scan's candidate ends as the first position that
   holds the best rank among the positions not yet filled (the lowest rank ascending, the
   highest descending), because only a strictly better key replaces it. A tree over the
   positions gives that position; each exchange changes two leaves. */
inline void ReplayByRanks(const std::vector<uint32_t>& Rank, const std::vector<uint16_t>& KeyOf,
                          int32_t Descending, std::vector<uint32_t>* Place) {
    const size_t N = Place->size();
    size_t Leaves = 1;
    while (Leaves < N) Leaves *= 2;
    const uint64_t Filled = UINT64_MAX;
    /* a node holds (rank, position) of the best leaf below it; a lower pair is better */
    std::vector<uint64_t> Tree(2 * Leaves, Filled);
    auto Leaf = [&](size_t P) {
        const uint32_t R = Rank[KeyOf[(*Place)[P]]];
        return static_cast<uint64_t>(Descending ? UINT32_MAX - R : R) << 32 | P;
    };
    auto Set = [&](size_t P, uint64_t V) {
        size_t Node = Leaves + P;
        Tree[Node] = V;
        for (Node /= 2; Node >= 1; Node /= 2) Tree[Node] = std::min(Tree[2 * Node], Tree[2 * Node + 1]);
    };
    for (size_t P = 0; P < N; ++P) Tree[Leaves + P] = Leaf(P);
    for (size_t Node = Leaves - 1; Node >= 1; --Node) Tree[Node] = std::min(Tree[2 * Node], Tree[2 * Node + 1]);
    for (size_t I = 0; I + 1 < N; ++I) {
        const size_t Low = static_cast<size_t>(Tree[1] & 0xFFFFFFFFu);
        std::swap((*Place)[I], (*Place)[Low]);
        Set(I, Filled);
        if (Low != I) Set(Low, Leaf(Low));
    }
}

/* The order the selection sort leaves for slices whose keys are KeyOf (alphabet numbers):
   Place[i] is the original slice at position i. */
inline std::vector<uint32_t> SortedPlaces(const CodeTable& T, const std::vector<uint16_t>& KeyOf,
                                          int32_t Descending, bool* ByRanks) {
    std::vector<uint32_t> Place(KeyOf.size());
    for (size_t i = 0; i < Place.size(); ++i) Place[i] = static_cast<uint32_t>(i);
    std::vector<bool> Seen(T.Count(), false);
    std::vector<uint16_t> Used;
    for (uint16_t K : KeyOf)
        if (!Seen[K]) Seen[K] = true, Used.push_back(K);
    std::vector<uint32_t> Rank;
    *ByRanks = RankKeys(T, Used, &Rank);
    if (*ByRanks)
        ReplayByRanks(Rank, KeyOf, Descending, &Place);
    else
        ScanByTable(T, KeyOf, Descending, &Place);
    return Place;
}

}  // namespace kit

#endif
