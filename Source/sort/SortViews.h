/* The scan's views of the ranked keys: for each key, the rank every kind of candidate sees
   it at and its own threshold as the candidate, so that "the key at J replaces the
   candidate" (the comparison table of SortKeys.h with the replacement table) becomes one
   comparison of 16-bit numbers; with its kind, class, Lex in the sort's direction and core.
   They are the scan's own arrays (SortScan's ScanKeys), indexed by position. */
#ifndef ZORBEL_SORT_VIEWS_H
#define ZORBEL_SORT_VIEWS_H

#include <cstdint>

#include "SortKeys.h"
#include "SortLayout.h"
#include "SortRank.h"
#include "SortScan.h"

/* The scan's kinds are the keys' kinds, and a class bit of a kind is that kind's bit. */
static_assert(int(SCAN_NONE) == int(KEY_NONE) && int(SCAN_LONG) == int(KEY_LONG) &&
                  int(SCAN_TEXT) == int(KEY_STRING) && int(SCAN_FLOAT) == int(KEY_FLOAT),
              "the scan's kinds are numbered as the keys'");
static_assert(int(SCAN_IS_NONE) == 1 << int(KEY_NONE) && int(SCAN_IS_LONG) == 1 << int(KEY_LONG),
              "a class of one kind is that kind's bit");

/* Lays the scan's keys for Count positions over L, widest first: Rank[4], Own, Lex and Core
   (16 bits each), Kind and Class (8 bits each): 16 bytes a key. */
inline void LayScanViews(ScanKeys* Keys, AreaLayout* L, uint32_t Count) {
    Keys->Count = Count;
    for (uint32_t K = 0; K < 4; ++K) Keys->Rank[K] = LayArray<uint16_t>(L, Count);
    Keys->Own = LayArray<uint16_t>(L, Count);
    Keys->Lex = LayArray<uint16_t>(L, Count);
    Keys->Core = LayArray<uint16_t>(L, Count);
    Keys->Kind = LayArray<uint8_t>(L, Count);
    Keys->Class = LayArray<uint8_t>(L, Count);
}

/* What the views of one call rest on: the direction, and whether each class of keys that
   replaces every candidate of a kind is present (it then takes rank 0, the values start at
   1). Ranks stay below NoRank: with such a class present at most Count - 1 keys hold values. */
struct ViewBasis {
    bool Ascending;
    uint16_t AfterNone;      /* 1 when a key without value is present, else 0 */
    uint16_t AfterPlainText; /* 1 when a text that is not numeric is present, else 0 */
    uint32_t Values;         /* distinct values */
};

/* The key's value rank in the direction: ascending as ranked, descending mirrored. */
inline uint16_t Directed(const ViewBasis& B, uint16_t Rank) {
    return B.Ascending ? Rank : static_cast<uint16_t>(B.Values - 1 - Rank);
}

/* Rank[K][k] for each kind of candidate K: what "k replaces the candidate" needs of the
   candidate's Own, by the comparison table of SortKeys.h and the replacement table. */
inline void ViewsOfKey(const ViewBasis& B, uint8_t Kind, uint16_t Rank, uint16_t Views[4]) {
    const bool HasValue = Rank != NoRank;
    const uint16_t D = HasValue ? Directed(B, Rank) : NoRank;
    const bool Number = HasValue && Kind != KEY_STRING;
    const bool PlainText = Kind == KEY_STRING && !HasValue;
    if (B.Ascending) {
        const bool None = Kind == KEY_NONE;
        Views[KEY_NONE] = NoRank;
        Views[KEY_LONG] = None ? 0 : HasValue ? static_cast<uint16_t>(B.AfterNone + D) : NoRank;
        Views[KEY_FLOAT] = None ? 0 : Number ? static_cast<uint16_t>(B.AfterNone + D) : NoRank;
        Views[KEY_STRING] = None ? 0 : Kind == KEY_LONG ? static_cast<uint16_t>(B.AfterNone + D) : NoRank;
        return;
    }
    Views[KEY_NONE] = Kind == KEY_NONE ? NoRank : 0;
    Views[KEY_LONG] = PlainText ? 0 : HasValue ? static_cast<uint16_t>(B.AfterPlainText + D) : NoRank;
    Views[KEY_FLOAT] = Number ? D : NoRank;
    Views[KEY_STRING] = Kind == KEY_LONG ? D : NoRank;
}

/* Own[k]: the threshold of key k as the candidate; Rank[Kind][j] < Own replaces it. */
inline uint16_t OwnOfKey(const ViewBasis& B, uint8_t Kind, uint16_t Rank) {
    const bool HasValue = Rank != NoRank;
    const uint16_t D = HasValue ? Directed(B, Rank) : 0;
    const uint16_t After = B.Ascending ? B.AfterNone : 0;
    switch (Kind) {
        case KEY_NONE: return B.Ascending ? 0 : 1;
        case KEY_LONG: return static_cast<uint16_t>((B.Ascending ? B.AfterNone : B.AfterPlainText) + D);
        case KEY_FLOAT: return static_cast<uint16_t>(After + D);
        default:
            if (HasValue) return static_cast<uint16_t>(After + D);
            return B.Ascending ? static_cast<uint16_t>(B.AfterNone + B.Values) : 0;
    }
}

/* The class (SCAN_IS_*, without the split-core bit) of a key of kind Kind (KEY_*) that has
   a place on the line of values or not (Valued): every key has exactly one. */
inline uint8_t ClassOfKind(uint8_t Kind, bool Valued) {
    switch (Kind) {
        case KEY_NONE: return SCAN_IS_NONE;
        case KEY_LONG: return SCAN_IS_LONG;
        case KEY_FLOAT: return Valued ? SCAN_IS_FLOAT : SCAN_IS_NAN;
        default: return Valued ? SCAN_IS_NUMERIC : SCAN_IS_PLAIN;
    }
}

/* The class of key k. */
inline uint8_t ClassOfKey(const SortRanking* R, uint32_t k) { return ClassOfKind(R->Kind[k], R->ValueRank[k] != NoRank); }

/* Marks in Keys->Class the texts whose core is split: another core's text lies between two
   of its texts in lexicographic order. Each Lex is one text, so one core: a walk over the
   Lex values in order meets each contiguous core in one run. Rank[0] and Rank[1] serve as
   room (the core of each Lex; a core's marks: 1 met, 2 split), filled properly after. */
inline void MarkSplitCores(ScanKeys* Keys, const SortRanking* R) {
    uint16_t* CoreOfLex = Keys->Rank[0];
    uint16_t* Marks = Keys->Rank[1];
    for (uint32_t k = 0; k < R->Count; ++k) Marks[k] = 0;
    for (uint32_t k = 0; k < R->Count; ++k)
        if (R->Kind[k] == KEY_STRING) CoreOfLex[R->Lex[k]] = R->Core[k];
    for (uint32_t Lex = 0; Lex < R->DistinctTexts; ++Lex) {
        const uint16_t Core = CoreOfLex[Lex];
        if (Lex && CoreOfLex[Lex - 1] == Core) continue;
        Marks[Core] = static_cast<uint16_t>(Marks[Core] ? 3 : 1);
    }
    for (uint32_t k = 0; k < R->Count; ++k)
        if (R->Kind[k] == KEY_STRING && Marks[R->Core[k]] == 3) Keys->Class[k] |= SCAN_IS_SPLIT;
}

/* Fills the scan's keys (laid by LayScanViews) from the ranks, position k holding key k:
   after it, ScanReplaces(c, k) holds exactly when the selection sort's candidate c is
   replaced by k. Lex is the ranking's in the sort's direction, 0xFFFF where no text; the
   ranking's arrays are only read. Needs RankTexts and RankValues done. */
inline void FillScanViews(ScanKeys* Keys, const SortRanking* R, int32_t Descending) {
    ViewBasis B = {Descending == 0, 0, 0, R->DistinctValues};
    for (uint32_t k = 0; k < R->Count; ++k) {
        if (R->Kind[k] == KEY_NONE) B.AfterNone = 1;
        if (R->Kind[k] == KEY_STRING && R->ValueRank[k] == NoRank) B.AfterPlainText = 1;
        Keys->Class[k] = ClassOfKey(R, k);
    }
    Keys->Ascending = B.Ascending;
    MarkSplitCores(Keys, R);
    for (uint32_t k = 0; k < R->Count; ++k) {
        uint16_t Views[4];
        ViewsOfKey(B, R->Kind[k], R->ValueRank[k], Views);
        for (uint32_t K = 0; K < 4; ++K) Keys->Rank[K][k] = Views[K];
        Keys->Own[k] = OwnOfKey(B, R->Kind[k], R->ValueRank[k]);
        Keys->Kind[k] = R->Kind[k];
        const bool Text = R->Kind[k] == KEY_STRING;
        Keys->Lex[k] = Text ? DirectedLex(R, k, Descending) : 0xFFFF;
        Keys->Core[k] = Text ? R->Core[k] : 0xFFFF;
    }
}

/* The scan's keys for a cluster ordered by the scan alone (Sort.cpp's ScanCluster): the
   scan's position q holds the key standing at Positions[q] (KeyAt), Keys bound for as many
   positions. A text of the cluster (its Lex from Lo to Hi: the cluster's texts are exactly
   the texts there) keeps its core and its split mark, and its Lex counted from the
   cluster's first text in the sort's direction; every other key becomes a text after all
   of the cluster's, of one core of its own (0xFFFF, no text's): every text of the cluster
   replaces it, and it replaces no key, not even another such key. All are texts of a call
   of texts only, so ScanReplaces is TextReplaces on the cluster's texts. Marks is room for
   a 16-bit mark per core id; Rank[0] serves as room too, filled properly after. */
inline void FillClusterViews(ScanKeys* Keys, const SortRanking* R, const uint16_t* Positions, const uint16_t* KeyAt,
                             uint16_t Lo, uint16_t Hi, int32_t Descending, uint16_t* Marks) {
    auto InCluster = [R, Lo, Hi](uint16_t Key) {
        return R->Kind[Key] == KEY_STRING && R->Lex[Key] >= Lo && R->Lex[Key] <= Hi;
    };
    /* The split marks, as MarkSplitCores, over the cluster's Lex alone: a core of the
       cluster is split among all the call's texts exactly when it is among the cluster's. */
    uint16_t* CoreOfLex = Keys->Rank[0]; /* Hi - Lo + 1 Lex, at most the cluster's texts */
    for (uint32_t q = 0; q < Keys->Count; ++q) {
        const uint16_t Key = KeyAt[Positions[q]];
        if (!InCluster(Key)) continue;
        CoreOfLex[R->Lex[Key] - Lo] = R->Core[Key];
        Marks[R->Core[Key]] = 0;
    }
    for (uint32_t Lex = 0; Lex <= static_cast<uint32_t>(Hi - Lo); ++Lex) {
        const uint16_t Core = CoreOfLex[Lex];
        if (Lex && CoreOfLex[Lex - 1] == Core) continue;
        Marks[Core] = static_cast<uint16_t>(Marks[Core] ? 3 : 1);
    }
    const ViewBasis B = {Descending == 0, 0, 1, 0};
    uint16_t Views[4];
    ViewsOfKey(B, KEY_STRING, NoRank, Views);
    const uint16_t Own = OwnOfKey(B, KEY_STRING, NoRank);
    const uint16_t After = static_cast<uint16_t>(Hi - Lo + 1);
    for (uint32_t q = 0; q < Keys->Count; ++q) {
        const uint16_t Key = KeyAt[Positions[q]];
        const bool In = InCluster(Key);
        for (uint32_t K = 0; K < 4; ++K) Keys->Rank[K][q] = Views[K];
        Keys->Own[q] = Own;
        Keys->Kind[q] = KEY_STRING;
        Keys->Class[q] = static_cast<uint8_t>(SCAN_IS_PLAIN | (In && Marks[R->Core[Key]] == 3 ? SCAN_IS_SPLIT : 0));
        Keys->Lex[q] = !In ? After : static_cast<uint16_t>(Descending ? Hi - R->Lex[Key] : R->Lex[Key] - Lo);
        Keys->Core[q] = In ? R->Core[Key] : 0xFFFF;
    }
    Keys->Ascending = B.Ascending;
}

#endif
