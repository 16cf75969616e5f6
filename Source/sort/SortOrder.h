/* The selection sort's order by classes: when the comparison is a total preorder on the
   keys, the keys sorted into classes of equal keys and the scan's own exchanges replayed
   class by class on position arrays, without a further comparison. Also the merge sort of
   item numbers that both the replay and the ranking use. */
#ifndef ZORBEL_SORT_ORDER_H
#define ZORBEL_SORT_ORDER_H

#include <cstdint>

#include "SortLayout.h"

/* Entries sorted by insertion before the merges begin. */
constexpr uint32_t InsertionRun = 8;

/* Sorts each run of InsertionRun entries by insertion. */
template <class Item, class BetterFn>
void SortRuns(Item* Items, uint32_t Count, BetterFn& Better) {
    for (uint32_t First = 0; First < Count; First += InsertionRun) {
        const uint32_t End = First + InsertionRun < Count ? First + InsertionRun : Count;
        for (uint32_t i = First + 1; i < End; ++i) {
            const Item Entry = Items[i];
            uint32_t j = i;
            for (; j > First && Better(Entry, Items[j - 1]); --j) Items[j] = Items[j - 1];
            Items[j] = Entry;
        }
    }
}

/* Merges the neighbouring runs of Width entries of From into To. */
template <class Item, class BetterFn>
void MergeRuns(const Item* From, Item* To, uint32_t Count, uint32_t Width,
               BetterFn& Better) {
    for (uint32_t First = 0; First < Count; First += 2 * Width) {
        const uint32_t Middle = First + Width < Count ? First + Width : Count;
        const uint32_t End = First + 2 * Width < Count ? First + 2 * Width : Count;
        uint32_t Left = First, Right = Middle, Out = First;
        while (Left < Middle && Right < End)
            To[Out++] = Better(From[Right], From[Left]) ? From[Right++] : From[Left++];
        while (Left < Middle) To[Out++] = From[Left++];
        while (Right < End) To[Out++] = From[Right++];
    }
}

/* Sorts the Count entries of Items so that no entry stands after one it is Better than:
   runs of eight by insertion, then merges between Items and Spare (Count entries), the
   earlier run winning ties. About log2(Count!) + 0.6 Count calls of Better on random input.
   Items are item numbers, or any entries that copy as plain values. */
template <class Item, class BetterFn>
void MergeSortItems(Item* Items, Item* Spare, uint32_t Count, BetterFn&& Better) {
    SortRuns(Items, Count, Better);
    Item* From = Items;
    Item* To = Spare;
    for (uint32_t Width = InsertionRun; Width < Count; Width *= 2) {
        MergeRuns(From, To, Count, Width, Better);
        Item* Done = To;
        To = From;
        From = Done;
    }
    for (uint32_t i = 0; From != Items && i < Count; ++i) Items[i] = From[i];
}

/* The work areas of the sort by classes. Keys are numbered by the position they had at the
   start and keep their numbers while the order is found; only these position arrays move,
   the slices move once afterwards by KeyAt. */
struct SortClasses {
    uint32_t Count;       /* keys, 2 to 65535 */
    uint16_t* Order;      /* Count key numbers, the best class first, equal keys together */
    const uint8_t* Joins; /* Joins[i] 1 when Order[i] is of the class of Order[i - 1],
                             JoinsInCluster when it is of that key's cluster (below) */
    uint16_t* Spare;      /* Count entries for the merges */
    uint16_t* PositionOf; /* Count keys: the position where key k stands now */
    uint16_t* KeyAt;      /* Count positions: the key standing there */
};

/* A run of Order joined by Joins is a class of equal keys, or, where a Joins of it is
   JoinsInCluster, a cluster: keys each strictly better than every key after the run and
   strictly worse than every key before it, but among themselves no total preorder. */
constexpr uint8_t JoinsInCluster = 2;

/* Lays the areas the replay needs beside Order and KeyAt, Spare and PositionOf, for Count
   keys over L (4 bytes a key; LaidBytes<SortClasses, LayClassWork> counts them). */
inline void LayClassWork(SortClasses* Work, AreaLayout* L, uint32_t Count) {
    Work->Count = Count;
    Work->Spare = LayArray<uint16_t>(L, Count);
    Work->PositionOf = LayArray<uint16_t>(L, Count);
}

/* The scan's step for position I, whose best key is Key: the keys at I and at Key's place
   change places, unless Key already stands at I. */
inline void PlaceKey(SortClasses* Work, uint16_t Key, uint32_t I) {
    const uint16_t Place = Work->PositionOf[Key];
    if (Place == I) return;
    const uint16_t Moved = Work->KeyAt[I];
    Work->KeyAt[I] = Key;
    Work->KeyAt[Place] = Moved;
    Work->PositionOf[Moved] = Place; /* Key's own stays behind: it is placed for good */
}

/* Whether the keys Items[0..Count) stand in increasing positions already. */
inline bool InPositionOrder(const SortClasses* Work, const uint16_t* Items, uint32_t Count) {
    for (uint32_t i = 1; i < Count; ++i)
        if (Work->PositionOf[Items[i - 1]] > Work->PositionOf[Items[i]]) return false;
    return true;
}

/* The end of the last class of Order that holds more than one key; 0 when there is none.
   Past it every class is a single key, which the scan puts at its own position in Order
   whatever the earlier exchanges left where, so no exchange needs replaying there. */
inline uint32_t LastSharedClass(const SortClasses* Work) {
    for (uint32_t End = Work->Count; End > 1; --End)
        if (Work->Joins[End - 1]) return End;
    return 0;
}

/* The scan's steps for positions First to End - 1 when Order[First..End) is a cluster and
   every key of a better class or cluster placed; first the cluster's keys are put in
   increasing positions.
   Every key of the cluster replaces a candidate of a worse one and none of those replaces
   it, so the candidate enters the cluster at the cluster's earliest-standing key and then
   moves only among the cluster's keys, as the literal loop over them in position order
   would (Replaces(C, J): the key J replaces the candidate C). The steps keep
   Order[k + 1..End) the keys not yet placed in increasing positions: the chain's end goes
   to k; if the key at k was the cluster's first, that key takes the end's place in the list
   (it moved there); else the key at k was no key of the cluster, and the keys before the
   end move up one. (End - First)^2 tests and moves at most. */
template <class ReplacesFn>
void ReplayCluster(SortClasses* Work, uint32_t First, uint32_t End, ReplacesFn& Replaces) {
    uint16_t* List = Work->Order;
    const uint16_t* PositionOf = Work->PositionOf;
    if (!InPositionOrder(Work, List + First, End - First))
        MergeSortItems(List + First, Work->Spare, End - First,
                       [PositionOf](uint16_t A, uint16_t B) { return PositionOf[A] < PositionOf[B]; });
    for (uint32_t k = First; k < End; ++k) {
        uint32_t Low = k;
        for (uint32_t j = k + 1; j < End; ++j)
            if (Replaces(List[Low], List[j])) Low = j;
        const uint16_t Best = List[Low], Earliest = List[k];
        const bool EarliestAtK = Work->PositionOf[Earliest] == k;
        PlaceKey(Work, Best, k);
        if (Low == k) continue;
        if (EarliestAtK) {
            List[Low] = Earliest;
        } else {
            for (uint32_t j = Low; j > k; --j) List[j] = List[j - 1];
        }
        List[k] = Best;
    }
}

/* Classes of at most this many keys are put in position order by insertion on packed
   words, the rest by the merge sort of items: (SmallClass - 1) / 2 moves a key at most. */
constexpr uint32_t SmallClass = 32;

/* Puts the keys Class[0..Size) in increasing positions. A small class by insertion over
   words that carry each key's position above its number, so that no comparison reads
   PositionOf (a class already in order costs Size - 1 comparisons); a larger one by the
   merge sort of items, unless it is in order already. */
inline void SortClassByPosition(SortClasses* Work, uint16_t* Class, uint32_t Size) {
    const uint16_t* PositionOf = Work->PositionOf;
    if (Size > SmallClass) {
        if (!InPositionOrder(Work, Class, Size))
            MergeSortItems(Class, Work->Spare, Size,
                           [PositionOf](uint16_t A, uint16_t B) { return PositionOf[A] < PositionOf[B]; });
        return;
    }
    uint32_t Words[SmallClass];
    for (uint32_t i = 0; i < Size; ++i) {
        const uint32_t Word = static_cast<uint32_t>(PositionOf[Class[i]]) << 16 | Class[i];
        uint32_t j = i;
        for (; j > 0 && Words[j - 1] > Word; --j) Words[j] = Words[j - 1];
        Words[j] = Word;
    }
    for (uint32_t i = 0; i < Size; ++i) Class[i] = static_cast<uint16_t>(Words[i]);
}

/* Whether the run Order[First..End) is a cluster rather than a class. */
inline bool IsCluster(const SortClasses* Work, uint32_t First, uint32_t End) {
    for (uint32_t i = First + 1; i < End; ++i)
        if (Work->Joins[i] == JoinsInCluster) return true;
    return false;
}

/* The scan's order when Order holds the keys class by class, the best first, with Joins
   marking the keys of a class after its first: the comparison a total preorder on the
   keys, or that but for clusters (each a run of Order whose keys are strictly ordered
   against every other key, see JoinsInCluster; OrderCluster(Work, First, End) makes the
   scan's steps for one, ReplayCluster or a scan of its own). The
   scan's candidate ends as the earliest-standing key of the best class left. While a
   class is placed its keys stay where they stand, since the key taken from position I
   never belongs to it (it would have been the earliest), so the class goes to its
   positions in the order of the positions it holds when its turn comes; a cluster goes
   by OrderCluster, its keys as Order lists them. Leaves in KeyAt the key that the
   selection sort puts at each position; compares no keys but those of clusters. After the last run of several keys the rest of
   Order is copied as it stands. */
template <class ClusterFn>
void ReplayClasses(SortClasses* Work, ClusterFn&& OrderCluster) {
    const uint32_t Last = LastSharedClass(Work);
    for (uint32_t Key = 0; Last && Key < Work->Count; ++Key)
        Work->PositionOf[Key] = Work->KeyAt[Key] = static_cast<uint16_t>(Key);
    for (uint32_t First = 0, End; First < Last; First = End) {
        for (End = First + 1; End < Work->Count && Work->Joins[End]; ++End) {
        }
        if (IsCluster(Work, First, End)) {
            OrderCluster(Work, First, End);
            continue;
        }
        SortClassByPosition(Work, Work->Order + First, End - First);
        for (uint32_t k = First; k < End; ++k) PlaceKey(Work, Work->Order[k], k);
    }
    for (uint32_t k = Last; k < Work->Count; ++k) Work->KeyAt[k] = Work->Order[k];
}

/* The same where Order holds no cluster. */
inline void ReplayClasses(SortClasses* Work) {
    ReplayClasses(Work, [](SortClasses*, uint32_t, uint32_t) {});
}

#endif
