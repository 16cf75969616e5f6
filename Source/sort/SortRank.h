/* The keys of one sort ranked into small integers: the texts in lexicographic order of their
   folded bytes, with the ids of their cores and the exact test whether they form a total
   preorder; the numbers (longs, floats, the values of numeric texts) on one line of values;
   and from both the classes of the fast path (the scan's views are SortViews.h's).
   Everything sorts by radix (SortRadix.h), texts that repeat by their distinct texts or
   prefixes; nothing is allocated and nothing can fail. */
#ifndef ZORBEL_SORT_RANK_H
#define ZORBEL_SORT_RANK_H

#include <cstdint>
#include <cstring>

#include "Common.h"
#include "Compare.h"
#include "SortKeys.h"
#include "SortLayout.h"
#include "SortOrder.h"
#include "SortRadix.h"

/* A rank that no key holds: "no value" in ValueRank, "never replaces" in a scan view. */
constexpr uint16_t NoRank = 0xFFFF;

/* Bytes of a text folded into its prefix key: six, the first in the highest byte, the low
   16 bits free for the radix sort's packing. */
constexpr uint32_t PrefixBytes = 6;

/* The keys of one call and their ranks, every array indexed by key number (the position
   the key had at the start). */
struct SortRanking {
    uint32_t Count; /* keys, 2 to 65535 */
    bool NoCase;
    const unsigned char* Storage; /* the element records: key k's at Storage + k * Stride */
    uint32_t Stride;
    const char** Text;     /* texts: the text the interpreter gave, read once */
    uint8_t* Kind;         /* KEY_* (the same numbers as SCAN_*) */
    uint32_t* Length;      /* texts: bytes before the zero */
    uint32_t* CoreLength;  /* texts: bytes without the trailing spaces */
    uint16_t* ValueRank;   /* dense rank on the line of values, NoRank for a key without one */
    uint16_t* Lex;         /* texts: dense rank of the folded text in lexicographic order */
    uint16_t* Core;        /* texts: id of the folded core; equal ids, equal cores */
    uint16_t* NextBytes[3]; /* texts, from the fetch until they are ranked: the folded bytes 6
                               to 11 (zeros past the end), two in each, the first in the high
                               byte of NextBytes[0]; laid over Lex, Core and KeyAt (GatherText) */
    uint16_t* Order;       /* the fast path's keys, the best class first; while the texts are
                              ranked, the lengths neighbours share (NoShared), and before
                              that the ids of their distinct texts or prefixes
                              (RankFewTexts, SortFewPrefixes) */
    uint16_t* KeyAt;       /* the key the selection sort puts at each position; until the order
                              is found, room (the cores' first Lex, the doubles' low bits) */
    uint8_t* Joins;        /* the fast path: Joins[i] 1 when Order[i] equals Order[i - 1] */
    RadixPairs Pairs[2];   /* the radix sorts' work, in the call's scratch region */
    uint32_t Texts;        /* text keys; their prefixes are gathered in Pairs[0] as read */
    uint32_t Nones;        /* keys without value */
    uint32_t Values;       /* keys on the line of values */
    uint32_t DistinctValues, DistinctTexts;
    const uint16_t* SortedTexts;  /* Texts keys in lexicographic order, in Pairs until they are
                                     reused */
    bool TextsInTotalPreorder;
    bool RankedByDistinctTexts;   /* RankFewTexts ranked them: no radix pairs were written */
    uint32_t NumbersGathered;  /* the fetch's packed keys of numbers, in Pairs[1] (GatherNumber) */
    bool NumbersGatheredWhole; /* they are every value's and still there: no text was met */
};

/* Lays the ranking's own areas for Count keys over L, widest first: the texts (4), their
   lengths (8), four arrays of 16-bit numbers (8), then its tail: Order (2), the kinds and
   the joins (2); 24 bytes a key. Numbers are read from the element records where needed,
   so an array of numbers touches none of the text areas. The tail comes last, next to the
   region after it, so that the copy of the storage that one-record slices move through can
   lie over it and on into the region once the order is found (Sort.cpp): nothing reads
   Order, the kinds or the joins then, while KeyAt, before the tail, is read to the end.
   TailStart, where given, receives the tail's offset. */
inline void LayRankAreas(SortRanking* R, AreaLayout* L, uint32_t Count, uint32_t* TailStart = nullptr) {
    R->Text = LayArray<const char*>(L, Count);
    R->Length = LayArray<uint32_t>(L, Count);
    R->CoreLength = LayArray<uint32_t>(L, Count);
    R->ValueRank = LayArray<uint16_t>(L, Count);
    R->Lex = LayArray<uint16_t>(L, Count);
    R->Core = LayArray<uint16_t>(L, Count);
    R->KeyAt = LayArray<uint16_t>(L, Count);
    R->NextBytes[0] = R->Lex;
    R->NextBytes[1] = R->Core;
    R->NextBytes[2] = R->KeyAt;
    if (TailStart) *TailStart = L->Bytes;
    R->Order = LayArray<uint16_t>(L, Count);
    R->Kind = LayArray<uint8_t>(L, Count);
    R->Joins = LayArray<uint8_t>(L, Count);
}

/* Bytes of those areas, a multiple of 8. */
inline uint32_t RankAreasBytes(uint32_t Count) {
    SortRanking Unbound;
    AreaLayout L = LayOut(nullptr);
    LayRankAreas(&Unbound, &L, Count);
    return LayEnd(&L);
}

/* Bytes of their tail, from Order's start to their end (RankAreasBytes). */
inline uint32_t RankTailBytes(uint32_t Count) {
    SortRanking Unbound;
    AreaLayout L = LayOut(nullptr);
    uint32_t TailStart = 0;
    LayRankAreas(&Unbound, &L, Count, &TailStart);
    return LayEnd(&L) - TailStart;
}

/* Places those areas in Buffer (8-byte aligned, RankAreasBytes(Count) bytes) for the keys of
   Count slices Stride bytes apart from Storage. */
inline void BindRankAreas(SortRanking* R, void* Buffer, uint32_t Count, const void* Storage,
                          uint32_t Stride) {
    std::memset(R, 0, sizeof *R);
    R->Count = Count;
    R->Storage = static_cast<const unsigned char*>(Storage);
    R->Stride = Stride;
    AreaLayout L = LayOut(Buffer);
    LayRankAreas(R, &L, Count);
}

/* Lays the radix sorts' work for Count keys over L: two sets of pairs, both sets' keys
   first (16 bytes a key), then both sets' items (4), so that a sort of packed words (the
   values) touches only the first 16 bytes a key; its bytes are LaidBytes<SortRanking,
   LayRankScratch>. This work is free again once the ranking is done. */
inline void LayRankScratch(SortRanking* R, AreaLayout* L, uint32_t Count) {
    R->Pairs[0].Key = LayArray<uint64_t>(L, Count);
    R->Pairs[1].Key = LayArray<uint64_t>(L, Count);
    R->Pairs[0].Item = LayArray<uint16_t>(L, Count);
    R->Pairs[1].Item = LayArray<uint16_t>(L, Count);
}

/* The six bytes at P, of which Left are the text's (zeros past its end), folded through
   LowerTable where Fold, the first in the highest byte, the low 16 bits zero. With six
   bytes left they are read without a branch per byte, so that where this is made inline in
   a loop over texts the loads of neighbouring texts, each likely a miss in the cache,
   overlap; fewer are taken by their places, without a loop. */
template <bool Fold>
__attribute__((always_inline)) inline uint64_t PackedSix(const unsigned char* P, uint32_t Left) {
    const auto Byte = [P](uint32_t i) -> uint32_t { return Fold ? LowerTable[P[i]] : P[i]; };
    uint32_t High = 0, Low = 0;
    if (Left >= PrefixBytes) {
        High = Byte(0) << 24 | Byte(1) << 16 | Byte(2) << 8 | Byte(3);
        Low = Byte(4) << 24 | Byte(5) << 16;
    } else {
        switch (Left) {
            case 5: Low = Byte(4) << 24; [[fallthrough]];
            case 4: High = Byte(3); [[fallthrough]];
            case 3: High |= Byte(2) << 8; [[fallthrough]];
            case 2: High |= Byte(1) << 16; [[fallthrough]];
            case 1: High |= Byte(0) << 24; [[fallthrough]];
            default: break;
        }
    }
    return (static_cast<uint64_t>(High) << 32) | Low;
}

/* The same folded for NoCase (FoldByte). */
__attribute__((always_inline)) inline uint64_t FoldedSix(const unsigned char* P, uint32_t Left, bool NoCase) {
    return NoCase ? PackedSix<true>(P, Left) : PackedSix<false>(P, Left);
}

/* The bytes of the text P before its zero, four bytes a step, never reading past the zero
   (written out so that no call of the C library's strlen, which the DLL does not import,
   stands for it). */
inline uint32_t TextLength(const unsigned char* P) {
    for (uint32_t i = 0;; i += 4) {
        if (!P[i]) return i;
        if (!P[i + 1]) return i + 1;
        if (!P[i + 2]) return i + 2;
        if (!P[i + 3]) return i + 3;
    }
}

/* Notes the text of key Key as it is first read, while its bytes are in the cache: its
   folded prefix key (the text's first six folded bytes, zeros after its end), packed with
   the key's number, goes to Pairs[0] in position order; its next six folded bytes to
   NextBytes, so that the tie-break's first round among texts of one prefix reads no text
   (TieWords); its length and the length of its core. NextBytes lies over Lex, Core and
   KeyAt, which nothing writes before the texts are ranked but the doubles' low bits of
   the keys before the first text (GatherNumber), other keys' entries. */
__attribute__((always_inline)) inline void GatherText(SortRanking* R, uint32_t Key, const char* Text) {
    const unsigned char* P = reinterpret_cast<const unsigned char*>(Text);
    const uint32_t i = TextLength(P);
    uint32_t Core = i;
    while (Core && P[Core - 1] == ' ') --Core; /* no other byte folds to a space */
    const uint64_t Prefix = FoldedSix(P, i < PrefixBytes ? i : PrefixBytes, R->NoCase);
    const uint64_t Next = i > PrefixBytes ? FoldedSix(P + PrefixBytes, i - PrefixBytes, R->NoCase) : 0;
    R->Pairs[0].Key[R->Texts++] = Prefix | Key;
    R->NextBytes[0][Key] = static_cast<uint16_t>(Next >> 48);
    R->NextBytes[1][Key] = static_cast<uint16_t>(Next >> 32);
    R->NextBytes[2][Key] = static_cast<uint16_t>(Next >> 16);
    R->Length[Key] = i;
    R->CoreLength[Key] = Core;
}

/* Whether the folded text A, from byte From on, comes before B's (both at least From
   bytes long, equal before it): the last resort of the tie-break below. */
inline bool TailBefore(const char* A, const char* B, uint32_t From, bool NoCase) {
    const unsigned char* Ap = reinterpret_cast<const unsigned char*>(A) + From;
    const unsigned char* Bp = reinterpret_cast<const unsigned char*>(B) + From;
    for (;; ++Ap, ++Bp) {
        const uint32_t Ac = FoldByte(*Ap, NoCase), Bc = FoldByte(*Bp, NoCase);
        if (Ac != Bc) return Ac < Bc;
        if (Ac == 0) return false;
    }
}

/* The length of the longest common prefix of neighbours in lexicographic order, handed
   from the tie-break to the ranking in R->Order (free until the classes are ordered):
   Order[t] for the texts at t - 1 and t where both lie in one run of equal prefix keys.
   NoShared: not noted (the texts are compared again), also for lengths beyond 16 bits. */
constexpr uint16_t NoShared = 0xFFFF;

/* A run of sorted positions [First, End) whose folded texts agree on their first Offset
   bytes and all go on past them: the tie-break's unit of work. */
struct TieRun {
    uint32_t First, End, Offset;
};

/* The number of further bytes, from Offset on, that the folded texts of Items[0..Count)
   all share: each text compared with the first, no further than the least so far. */
inline uint32_t SharedByRun(const SortRanking* R, const uint16_t* Items, uint32_t Count, uint32_t Offset) {
    const unsigned char* First = reinterpret_cast<const unsigned char*>(R->Text[Items[0]]) + Offset;
    uint32_t Shared = R->Length[Items[0]] - Offset;
    for (uint32_t i = 1; i < Count && Shared; ++i) {
        const unsigned char* Other = reinterpret_cast<const unsigned char*>(R->Text[Items[i]]) + Offset;
        uint32_t j = 0;
        while (j < Shared && FoldByte(First[j], R->NoCase) == FoldByte(Other[j], R->NoCase)) ++j;
        Shared = j;
    }
    return Shared;
}

/* The word by which a text is refined: its folded bytes Offset to Offset + 5 (zeros past
   its end, FoldedSix), above its key number. The text is at least Offset bytes long. */
__attribute__((always_inline)) inline uint64_t TieWord(const SortRanking* R, uint16_t Key, uint32_t Offset) {
    const unsigned char* P = reinterpret_cast<const unsigned char*>(R->Text[Key]) + Offset;
    return FoldedSix(P, R->Length[Key] - Offset, R->NoCase) | Key;
}

/* The tie word of Key at the prefix's end, from the bytes the fetch noted (GatherText). */
inline uint64_t NotedTieWord(const SortRanking* R, uint16_t Key) {
    const uint32_t High = static_cast<uint32_t>(R->NextBytes[0][Key]) << 16 | R->NextBytes[1][Key];
    const uint32_t Low = static_cast<uint32_t>(R->NextBytes[2][Key]) << 16 | Key;
    return (static_cast<uint64_t>(High) << 32) | Low;
}

/* Fills Words with the tie words of Items[0..Count) at Offset; returns the bits above the
   key numbers in which they differ. At the prefix's end, the first round of every run,
   from the bytes noted (no text is read); further on from the texts. */
inline uint64_t TieWords(const SortRanking* R, const uint16_t* Items, uint32_t Count, uint32_t Offset,
                         uint64_t* Words) {
    if (Offset == PrefixBytes)
        for (uint32_t i = 0; i < Count; ++i) Words[i] = NotedTieWord(R, Items[i]);
    else
        for (uint32_t i = 0; i < Count; ++i) Words[i] = TieWord(R, Items[i], Offset);
    return VaryingBits(Words, Count);
}

/* Runs of at least this many words are sorted by radix, shorter ones by merges (measured
   on paths: the merges' branches cost more than the radix passes' counts from here on). */
constexpr uint32_t RadixTieRun = 128;

/* Sorts Count packed words, Spare room for as many: by insertion and merges while few,
   else by radix. Returns the array that holds them sorted. */
inline uint64_t* SortTieWords(uint64_t* Words, uint64_t* Spare, uint32_t Count) {
    if (Count >= RadixTieRun) return SortPackedWords(Words, Spare, Count);
    MergeSortItems(Words, Spare, Count, [](uint64_t A, uint64_t B) { return A < B; });
    return Words;
}

/* The bytes two different tie words share at their start, of six. */
inline uint32_t SharedInWords(uint64_t A, uint64_t B) {
    const uint64_t Differ = (A ^ B) & ~0xFFFFull;
    const uint32_t High = static_cast<uint32_t>(Differ >> 32), Low = static_cast<uint32_t>(Differ);
    return High ? static_cast<uint32_t>(__builtin_clz(High)) / 8 : 4 + static_cast<uint32_t>(__builtin_clz(Low)) / 8;
}

inline uint16_t NotedShared(uint32_t Bytes) { return Bytes < NoShared ? static_cast<uint16_t>(Bytes) : NoShared; }

/* The bytes the folded texts of keys A and B share, both agreeing on their first From. */
inline uint32_t SharedFrom(const SortRanking* R, uint16_t A, uint16_t B, uint32_t From) {
    const unsigned char* Ap = reinterpret_cast<const unsigned char*>(R->Text[A]);
    const unsigned char* Bp = reinterpret_cast<const unsigned char*>(R->Text[B]);
    uint32_t i = From;
    while (Ap[i] && FoldByte(Ap[i], R->NoCase) == FoldByte(Bp[i], R->NoCase)) ++i;
    return i;
}

/* Groups of at most this many texts are sorted by comparing their texts at once. */
constexpr uint32_t SmallGroup = 8;

/* Sorts a group by the rest of its texts, compared from its Offset on, and notes the
   shared lengths inside it: the tie-break of small groups, and of any group that finds
   the refinement's stack full. */
inline void SortGroupByTexts(SortRanking* R, uint16_t* Items, const TieRun& Group, uint16_t* ItemSpare) {
    const char** Text = R->Text;
    const bool NoCase = R->NoCase;
    const uint32_t From = Group.Offset;
    MergeSortItems(Items + Group.First, ItemSpare, Group.End - Group.First,
                   [Text, NoCase, From](uint16_t A, uint16_t B) { return TailBefore(Text[A], Text[B], From, NoCase); });
    for (uint32_t t = Group.First + 1; t < Group.End; ++t)
        R->Order[t] = NotedShared(SharedFrom(R, Items[t - 1], Items[t], From));
}

/* Refines one run: sorts it by its next six bytes, or by the six after all that its texts
   share where those six are common to them (Words and Spare: room for the run); notes the
   shared length of each neighbour pair that the six bytes tell apart or that ended
   together; and pushes each larger group that agrees on them and goes on as a run of its
   own (Stack of Room entries, Depth used). A small group, or one that finds the stack
   full, is sorted by the rest of its texts at once. */
inline void RefineRun(SortRanking* R, uint16_t* Items, const TieRun& Run, uint64_t* Words, uint64_t* Spare,
                      uint16_t* ItemSpare, TieRun* Stack, uint32_t Room, uint32_t* Depth) {
    const uint32_t Count = Run.End - Run.First;
    uint16_t* Here = Items + Run.First;
    uint32_t Offset = Run.Offset;
    uint64_t Varying = TieWords(R, Here, Count, Offset, Words);
    if (Varying == 0 && (Words[0] & 0xFF0000u) != 0) {
        /* the six bytes are common to the run and it goes on: skip all it has in common */
        Offset += PrefixBytes + SharedByRun(R, Here, Count, Offset + PrefixBytes);
        Varying = TieWords(R, Here, Count, Offset, Words);
    }
    /* A run lists its keys in increasing numbers (the sorts are stable), so where all its
       words agree it is sorted already: a run of equal texts costs no sort. */
    const uint64_t* Sorted = Words;
    if (Varying) {
        Sorted = SortTieWords(Words, Spare, Count);
        for (uint32_t i = 0; i < Count; ++i) Here[i] = static_cast<uint16_t>(Sorted[i]);
    }
    for (uint32_t First = 0, End; First < Count; First = End) {
        for (End = First + 1; End < Count && (Sorted[End] >> 16) == (Sorted[First] >> 16); ++End)
            R->Order[Run.First + End] = NotedShared(R->Length[Here[End]]); /* ended together, or refined below */
        if (End < Count) R->Order[Run.First + End] = NotedShared(Offset + SharedInWords(Sorted[End - 1], Sorted[End]));
        if (End - First < 2 || (Sorted[First] & 0xFF0000u) == 0) continue; /* one text, or equal texts */
        const TieRun Group = {Run.First + First, Run.First + End, Offset + PrefixBytes};
        if (End - First > SmallGroup && *Depth < Room) Stack[(*Depth)++] = Group;
        else SortGroupByTexts(R, Items, Group, ItemSpare);
    }
}

/* Sorts each run of equal prefix keys whose texts go on past the prefix by the rest of the
   texts, so Items ends in lexicographic order; notes the shared lengths in the runs
   (NoShared). Six bytes at a time: a run is sorted by its next six bytes (after all its
   texts share, where those six are common to it), and each group still equal and going on
   is refined in turn, from the stack. Invariant: every run on the stack is a range of
   Items whose folded texts agree on their first Offset bytes and all go on past them, and
   every position outside the runs on the stack is in its final place. Cost: a group at
   depth d holds texts of at least 6d bytes, so each text is visited at most its length / 6
   + 1 times (twice as often where a run's next six bytes are common), and each visit's run
   is sorted by radix passes, or by merges under 128 words. Work: room for Count words (the
   other pairs' keys); Sorted->Key serves as the words' spare within each run and is put
   back; ItemSpare: Count entries. */
inline void BreakPrefixTies(SortRanking* R, RadixPairs* Sorted, uint64_t* Work, uint16_t* ItemSpare) {
    TieRun Stack[256]; /* 3 KB: deep and wide trees of shared prefixes rarely fill it */
    for (uint32_t First = 0, End; First < R->Texts; First = End) {
        const uint64_t Key = Sorted->Key[First];
        End = First + 1;
        while (End < R->Texts && Sorted->Key[End] == Key) ++End;
        if (End - First < 2 || (Key & 0xFF0000u) == 0) continue;
        uint32_t Depth = 0;
        Stack[Depth++] = TieRun{First, End, PrefixBytes};
        while (Depth) {
            const TieRun Run = Stack[--Depth];
            RefineRun(R, Sorted->Item, Run, Work + Run.First, Sorted->Key + Run.First, ItemSpare, Stack,
                      sizeof Stack / sizeof Stack[0], &Depth);
        }
        for (uint32_t t = First; t < End; ++t) Sorted->Key[t] = Key;
    }
}

/* The number of leading bytes the folded texts of keys A and B share, neighbours at t - 1
   and t in lexicographic order, their prefix keys being KeyA and KeyB. */
inline uint32_t CommonPrefix(const SortRanking* R, uint32_t t, uint16_t A, uint16_t B, uint64_t KeyA,
                             uint64_t KeyB) {
    const uint64_t Differ = KeyA ^ KeyB;
    const uint32_t High = static_cast<uint32_t>(Differ >> 32), Low = static_cast<uint32_t>(Differ);
    if (High) return static_cast<uint32_t>(__builtin_clz(High)) / 8;
    if (Low) return 4 + static_cast<uint32_t>(__builtin_clz(Low)) / 8;
    if ((KeyA & 0xFF0000u) == 0) return R->Length[A]; /* equal texts shorter than the prefix */
    if (R->Order[t] != NoShared) return R->Order[t];
    const unsigned char* Ap = reinterpret_cast<const unsigned char*>(R->Text[A]);
    const unsigned char* Bp = reinterpret_cast<const unsigned char*>(R->Text[B]);
    uint32_t i = PrefixBytes;
    while (Ap[i] && FoldByte(Ap[i], R->NoCase) == FoldByte(Bp[i], R->NoCase)) ++i;
    return i;
}

/* Gives Count texts in lexicographic order (KeyOf(t) the key at t) their Lex ranks and
   core ids, and decides whether they form a total preorder; SharedOf(t, A, B) is the
   number of leading bytes the folded texts of A, at t - 1, and B, at t, share. Stack (room
   for every text) holds the earlier texts that are prefixes of the current one; the
   longest of them is of the current text's core exactly when an earlier text of that core
   exists (texts of one core are prefixes of one another), and the order is intransitive
   exactly when that earlier text is not the previous one. Equal texts take the Lex and
   core of the one before, so a list of only the distinct texts ranks them as the list of
   every text does. */
template <class KeyOfFn, class SharedFn>
__attribute__((always_inline)) inline void RankInOrder(SortRanking* R, uint32_t Count, KeyOfFn&& KeyOf,
                                                       SharedFn&& SharedOf, uint16_t* Stack) {
    uint32_t Depth = 0;
    uint16_t Lex = 0, Cores = 0;
    R->TextsInTotalPreorder = true;
    for (uint32_t t = 0; t < Count; ++t) {
        const uint16_t Key = KeyOf(t);
        const uint16_t Previous = t ? KeyOf(t - 1) : Key;
        if (t) {
            const uint32_t Shared = SharedOf(t, Previous, Key);
            if (Shared == R->Length[Key] && Shared == R->Length[Previous]) {
                R->Lex[Key] = R->Lex[Previous];
                R->Core[Key] = R->Core[Previous];
                continue;
            }
            ++Lex;
            while (Depth && R->Length[Stack[Depth - 1]] > Shared) --Depth;
        }
        R->Lex[Key] = Lex;
        const uint16_t Top = Depth ? Stack[Depth - 1] : Key;
        if (Depth && R->Length[Top] >= R->CoreLength[Key]) {
            R->Core[Key] = R->Core[Top];
            if (R->Lex[Top] != R->Lex[Previous]) R->TextsInTotalPreorder = false;
        } else {
            R->Core[Key] = Cores++;
        }
        Stack[Depth++] = Key;
    }
    R->DistinctTexts = Count ? Lex + 1u : 0u;
}

/* The same for every text, Sorted being their keys in lexicographic order with their
   prefix keys (the tie-break's notes in Order). */
inline void RankSortedTexts(SortRanking* R, const RadixPairs* Sorted, uint16_t* Stack) {
    RankInOrder(
        R, R->Texts, [Sorted](uint32_t t) { return Sorted->Item[t]; },
        [R, Sorted](uint32_t t, uint16_t A, uint16_t B) {
            return CommonPrefix(R, t, A, B, Sorted->Key[t - 1], Sorted->Key[t]);
        },
        Stack);
}

/* Texts from which they are sorted by their distinct texts or prefixes where few, and the
   most distinct ones, as a share of the texts, for which they are (RankFewTexts,
   SortFewPrefixes). */
constexpr uint32_t FewDistinctFrom = 64;
constexpr uint32_t FewDistinctShare = 8;

/* The first Texts / 32 words (at least 32) must show at least 15 % of repeats (one key of a word drawn
   among V repeats another after about the square root of 2 V draws; words that each stand
   once show the few shared six-byte prefixes), or the sort by distinct texts or prefixes
   ends there: on texts that do not repeat it looks up no more than that share. */
constexpr uint32_t FewDistinctSample = 32;

/* A 16-bit number kept in two bytes at Bytes + 2 * Index (the counts and places
   of SortFewPrefixes, over Joins: any alignment, no other type). */
inline uint32_t PlaceOf(const uint8_t* Bytes, uint32_t Index) {
    uint16_t Value;
    std::memcpy(&Value, Bytes + 2 * Index, sizeof Value);
    return Value;
}
inline void SetPlace(uint8_t* Bytes, uint32_t Index, uint32_t Value) {
    const uint16_t Half = static_cast<uint16_t>(Value);
    std::memcpy(Bytes + 2 * Index, &Half, sizeof Half);
}

/* A 16-bit entry that may lie over memory of another type (the table of SortFewPrefixes,
   over the second pairs' words, which the radix sort then writes as words). */
typedef uint16_t __attribute__((may_alias)) AliasedHalf;

/* Probes past an item's first slot that a table of distinct entries allows, on average
   over its items: with at least two slots an entry, a look-up takes about one on random
   keys; keys made to fill one run of slots take more, and the table gives up instead. */
constexpr uint32_t DistinctProbesPerItem = 2;

/* The open-addressing table of the distinct entries among Items items, as the sorts by
   distinct prefixes and by distinct texts keep it: 16-bit slots (an entry's number + 1; 0
   empty) over memory of another type, at least two for each entry allowed and under four
   (so within Most 64-bit words), each entry's count in two bytes over Counts (PlaceOf),
   each item's entry in EntryOf. Cost, whatever the items: Items look-ups and at most
   DistinctProbesPerItem * Items probes past their first slots, each one comparison of an
   item with an entry (NoteDistinct gives up when the budget is spent). */
struct DistinctTable {
    AliasedHalf* Slots;
    uint32_t Mask, Shift;  /* slots less one; a hash's shift to its first slot */
    uint32_t Most, Entries;
    uint32_t Sample;       /* the item at which the repeats so far are judged */
    uint32_t ProbesLeft;
    uint8_t* Counts;
    uint16_t* EntryOf;
};

/* Opens the table, all slots empty, for Items items and at most Most entries, its slots at
   Slots (under 4 Most 16-bit entries: within Most words). */
inline void OpenDistinctTable(DistinctTable* T, void* Slots, uint32_t Items, uint32_t Most, uint8_t* Counts,
                              uint16_t* EntryOf) {
    uint32_t Bits = 2;
    while ((1u << Bits) < 2 * Most) ++Bits;
    T->Slots = static_cast<AliasedHalf*>(Slots);
    T->Mask = (1u << Bits) - 1;
    T->Shift = 32 - Bits;
    for (uint32_t h = 0; h <= T->Mask; ++h) T->Slots[h] = 0;
    T->Most = Most;
    T->Entries = 0;
    T->Sample = Items / FewDistinctSample > FewDistinctFrom / 2 ? Items / FewDistinctSample : FewDistinctFrom / 2;
    T->ProbesLeft = DistinctProbesPerItem * Items;
    T->Counts = Counts;
    T->EntryOf = EntryOf;
}

/* Looks item I (the items in turn from 0) up by its 32-bit Hash: Same(E) tells whether it
   is entry E; where it is none, New(E) notes it as the next entry E. Counts it and notes
   its entry. Returns false, the table given up, where the first Items / 32 items (at least
   32) showed too few repeats (FewDistinctSample), a new entry would pass Most, or the
   probes' budget is spent. */
template <class SameFn, class NewFn>
__attribute__((always_inline)) inline bool NoteDistinct(DistinctTable* T, uint32_t I, uint32_t Hash, SameFn&& Same,
                                                        NewFn&& New) {
    if (I == T->Sample && T->Entries * 20 > I * 17) return false; /* too few repeats so far */
    uint32_t h = Hash >> T->Shift;
    while (T->Slots[h] && !Same(T->Slots[h] - 1u)) {
        if (T->ProbesLeft == 0) return false;
        --T->ProbesLeft;
        h = (h + 1) & T->Mask;
    }
    if (!T->Slots[h]) {
        if (T->Entries == T->Most) return false;
        New(T->Entries);
        SetPlace(T->Counts, T->Entries++, 0);
        T->Slots[h] = static_cast<uint16_t>(T->Entries);
    }
    const uint32_t Entry = T->Slots[h] - 1u;
    T->EntryOf[I] = static_cast<uint16_t>(Entry);
    SetPlace(T->Counts, Entry, PlaceOf(T->Counts, Entry) + 1);
    return true;
}

/* Each entry's first place, its count then the room it fills: the counts summed in the
   order EntryAt(d), d from 0 to the entries, lists the entries. */
template <class EntryAtFn>
inline void FirstPlaces(DistinctTable* T, EntryAtFn&& EntryAt) {
    for (uint32_t d = 0, Sum = 0; d < T->Entries; ++d) {
        const uint32_t Entry = EntryAt(d), Here = PlaceOf(T->Counts, Entry);
        SetPlace(T->Counts, Entry, Sum);
        Sum += Here;
    }
}

/* The place of item I: its entry's next (FirstPlaces done; each item once). */
inline uint32_t NextPlace(DistinctTable* T, uint32_t I) {
    const uint32_t Entry = T->EntryOf[I], At = PlaceOf(T->Counts, Entry);
    SetPlace(T->Counts, Entry, At + 1);
    return At;
}

/* Where the Texts prefix words gathered in Pairs[0].Key (in position order) hold at most
   Texts / 8 distinct prefixes (texts that repeat: a column of names, tags, departments),
   sorts them as PackedRadixSort does, into Pairs[1] (prefixes, low 16 bits clear, in Key;
   key numbers in Item; equal prefixes in position order), and returns it; else null, with
   nothing sorted. Four phases, each a pass over the words or the distinct prefixes:
   1. each word's prefix looked up in an open-addressing table of at least two slots per
      distinct prefix allowed (16-bit entries: a distinct prefix's id + 1, 0 empty) and
      given a dense id in order of first appearance (in Order, free until the tie-break, by
      position); the distinct prefixes noted (the table and they over Pairs[1].Key, which
      every text call writes whole anyway), their counts over Joins (two bytes an id, at
      most a quarter of it; free until the classes are ordered, which write it whole), so
      that the fast path touches no page that it would not touch with the radix sort;
      One more distinct prefix than allowed ends it, as does a first 32nd of the words that
      repeats too little (FewDistinctSample), so that on texts that do not repeat the cost
      is that 32nd's look-ups, or the table's budget of probes spent (DistinctTable: words
      whose hashes were made to meet cost no more than three probes a word);
   2. the distinct prefixes sorted, packed with their ids, at Pairs[1].Key's start (room
      for the words and their spare before the distinct prefixes);
   3. each id's first place, the counts summed in that order;
   4. each word to its id's next place, in position order, so equal prefixes keep it.
   The result is the stable sort by prefix, as the radix sort's: each prefix's words are
   together in the order of their prefixes, in position order among themselves. */
inline RadixPairs* SortFewPrefixes(SortRanking* R) {
    const uint32_t Texts = R->Texts, Most = Texts / FewDistinctShare;
    if (Texts < FewDistinctFrom) return nullptr;
    /* Over Pairs[1].Key, which the result (or the radix sort) overwrites: the packed words
       of phase 2 and their spare, the distinct prefixes, the table; each at most Most words */
    uint64_t* Distinct = R->Pairs[1].Key + 2 * Most;
    DistinctTable T;
    OpenDistinctTable(&T, R->Pairs[1].Key + 3 * Most, Texts, Most, R->Joins, R->Order);
    const uint64_t* Words = R->Pairs[0].Key;
    for (uint32_t i = 0; i < Texts; ++i) { /* phase 1 */
        const uint64_t Prefix = Words[i] & ~0xFFFFull;
        const uint32_t High = static_cast<uint32_t>(Prefix >> 32), Low = static_cast<uint32_t>(Prefix) >> 16;
        if (!NoteDistinct(
                &T, i, High * 0x9E3779B1u + Low * 0x85EBCA77u,
                [Distinct, Prefix](uint32_t Entry) { return Distinct[Entry] == Prefix; },
                [Distinct, Prefix](uint32_t Entry) { Distinct[Entry] = Prefix; }))
            return nullptr;
    }
    const uint32_t Ids = T.Entries;
    uint64_t* Packed = R->Pairs[1].Key; /* phase 2 */
    for (uint32_t d = 0; d < Ids; ++d) Packed[d] = Distinct[d] | d;
    /* as SortTieWords, written out so that the tie-break's merge stays its only caller's own */
    const uint64_t* Sorted = Packed;
    if (Ids >= RadixTieRun) Sorted = SortPackedWords(Packed, Packed + Ids, Ids);
    else MergeSortItems(Packed, Packed + Ids, Ids, [](uint64_t A, uint64_t B) { return A < B; });
    FirstPlaces(&T, [Sorted](uint32_t d) { return static_cast<uint16_t>(Sorted[d]); }); /* phase 3 */
    RadixPairs* Out = &R->Pairs[1];
    for (uint32_t i = 0; i < Texts; ++i) { /* phase 4 */
        const uint32_t At = NextPlace(&T, i);
        Out->Key[At] = Words[i] & ~0xFFFFull;
        Out->Item[At] = static_cast<uint16_t>(Words[i]);
    }
    return Out;
}

/* Bytes of a text the fetch notes (GatherText): its prefix and the next six. */
constexpr uint32_t NotedBytes = 2 * PrefixBytes;

/* Whether the texts of keys A and B, longer than their noted bytes and equal in those,
   are equal when folded. */
inline bool SameLongTexts(const SortRanking* R, uint16_t A, uint16_t B) {
    return R->Length[A] == R->Length[B] && SharedFrom(R, A, B, NotedBytes) == R->Length[A];
}

/* Hash with the folded bytes of key Key's text past its noted ones mixed in, so that long
   texts alike in their noted bytes and length (paths under one folder) spread over the
   table's slots instead of filling one run of them. */
inline uint32_t TailHash(const SortRanking* R, uint16_t Key, uint32_t Hash) {
    const unsigned char* P = reinterpret_cast<const unsigned char*>(R->Text[Key]);
    for (uint32_t i = NotedBytes; i < R->Length[Key]; ++i) Hash = (Hash ^ FoldByte(P[i], R->NoCase)) * 0x01000193u;
    return Hash ^ (Hash >> 15);
}

/* The bytes the folded texts of the distinct entries A and B share, from their prefix
   words (PrefixA, PrefixB, low 16 bits their representatives) and next words (NextA,
   NextB, the next six bytes in the high 48 bits, the low 16 bits of the length below).
   Where all twelve bytes agree, both texts are at least twelve bytes long (a shorter one
   is zero from its end on, and the other, equal there, would end there too: the same
   text). */
inline uint32_t EntriesShare(const SortRanking* R, uint64_t PrefixA, uint64_t PrefixB, uint64_t NextA, uint64_t NextB) {
    const uint64_t Prefixes = (PrefixA ^ PrefixB) & ~0xFFFFull, Nexts = (NextA ^ NextB) & ~0xFFFFull;
    if (Prefixes) return SharedInWords(PrefixA, PrefixB);
    if (Nexts) return PrefixBytes + SharedInWords(NextA, NextB);
    return SharedFrom(R, static_cast<uint16_t>(PrefixA), static_cast<uint16_t>(PrefixB), NotedBytes);
}

/* Where the Texts texts hold at most Texts / 8 distinct folded texts (a column of names,
   tags, departments), ranks them by those alone and returns true: Lex, Core, DistinctTexts
   and TextsInTotalPreorder as RankSortedTexts gives them on every text, SortedTexts (in
   Pairs[1].Item) the texts in lexicographic order, equal ones in position order, and
   Order NoShared throughout (nothing noted). Else returns false, having written only the
   work areas below, which the other sorts write whole anyway. Four phases:
   1. each text looked up by its noted bytes and length in an open-addressing table (as
      SortFewPrefixes, whose limits, sample and budget of probes it keeps: on texts that do
      not repeat the cost is a first 32nd's look-ups), a longer text hashed with the rest
      of its bytes (TailHash) and compared past the noted bytes with the entry's first text; each entry, a distinct text, holds its prefix word with its first
      text's key (its representative) in the low 16 bits, and its next word with the low 16
      bits of its length (over Pairs[1].Key, the table between them), so that a text of at
      most twelve bytes is told by the two words alone; each text's entry in Order, the
      counts over Joins, as SortFewPrefixes;
   2. the entries sorted by their prefix and next words and, where those agree, by the
      rest of their representatives' texts;
   3. the representatives ranked in that order (RankInOrder: of distinct texts only, the
      ranks every text's list would give);
   4. each entry's first place, the counts summed in that order; then each text to its
      entry's next place, in position order, with its entry's Lex and core (over its noted
      bytes, read no more). */
inline bool RankFewTexts(SortRanking* R) {
    const uint32_t Texts = R->Texts, Most = Texts / FewDistinctShare;
    if (Texts < FewDistinctFrom) return false;
    /* Over Pairs[1].Key: the sort of phase 2 and its spare, the entries' prefix words, the
       table, their next words; each at most Most words. */
    uint64_t* Distinct = R->Pairs[1].Key + 2 * Most;
    uint64_t* NextOf = R->Pairs[1].Key + 4 * Most;
    DistinctTable T;
    OpenDistinctTable(&T, R->Pairs[1].Key + 3 * Most, Texts, Most, R->Joins, R->Order);
    const uint64_t* Words = R->Pairs[0].Key;
    for (uint32_t i = 0; i < Texts; ++i) { /* phase 1 */
        const uint16_t Key = static_cast<uint16_t>(Words[i]);
        const uint32_t Length = R->Length[Key];
        const uint64_t Prefix = Words[i] & ~0xFFFFull, Next = NotedTieWord(R, Key) & ~0xFFFFull;
        const uint64_t NextAndLength = Next | (Length & 0xFFFFu);
        const uint32_t High = static_cast<uint32_t>(Prefix >> 32), Low = static_cast<uint32_t>(Prefix) >> 16;
        const uint32_t NextHigh = static_cast<uint32_t>(Next >> 32), NextLow = static_cast<uint32_t>(NextAndLength);
        const uint32_t Hash = High * 0x9E3779B1u + Low * 0x85EBCA77u + NextHigh * 0xC2B2AE3Du + NextLow * 0x27D4EB2Fu;
        if (!NoteDistinct(
                &T, i, Length <= NotedBytes ? Hash : TailHash(R, Key, Hash),
                [R, Distinct, NextOf, Prefix, NextAndLength, Length, Key](uint32_t Entry) {
                    return (Distinct[Entry] & ~0xFFFFull) == Prefix && NextOf[Entry] == NextAndLength &&
                           (Length <= NotedBytes || SameLongTexts(R, static_cast<uint16_t>(Distinct[Entry]), Key));
                },
                [Distinct, NextOf, Prefix, NextAndLength, Key](uint32_t Entry) {
                    Distinct[Entry] = Prefix | Key;
                    NextOf[Entry] = NextAndLength;
                }))
            return false;
    }
    const uint32_t Ids = T.Entries;
    uint64_t* Sorted = R->Pairs[1].Key; /* phase 2 */
    for (uint32_t d = 0; d < Ids; ++d) Sorted[d] = (Distinct[d] & ~0xFFFFull) | d;
    const char** Text = R->Text;
    const bool NoCase = R->NoCase;
    MergeSortItems(Sorted, Sorted + Ids, Ids, [Distinct, NextOf, Text, NoCase](uint64_t A, uint64_t B) {
        if ((A ^ B) & ~0xFFFFull) return A < B;
        const uint32_t a = static_cast<uint16_t>(A), b = static_cast<uint16_t>(B);
        if ((NextOf[a] ^ NextOf[b]) & ~0xFFFFull) return NextOf[a] < NextOf[b];
        return TailBefore(Text[static_cast<uint16_t>(Distinct[a])], Text[static_cast<uint16_t>(Distinct[b])], NotedBytes,
                          NoCase);
    });
    const auto EntryAt = [Sorted](uint32_t t) { return static_cast<uint16_t>(Sorted[t]); };
    RankInOrder( /* phase 3 */
        R, Ids, [Distinct, EntryAt](uint32_t t) { return static_cast<uint16_t>(Distinct[EntryAt(t)]); },
        [R, Distinct, NextOf, EntryAt](uint32_t t, uint16_t, uint16_t) {
            const uint32_t A = EntryAt(t - 1), B = EntryAt(t);
            return EntriesShare(R, Distinct[A], Distinct[B], NextOf[A], NextOf[B]);
        },
        R->Pairs[0].Item);
    FirstPlaces(&T, EntryAt); /* phase 4 */
    uint16_t* Out = R->Pairs[1].Item;
    for (uint32_t i = 0; i < Texts; ++i) {
        const uint16_t Key = static_cast<uint16_t>(Words[i]);
        const uint16_t Representative = static_cast<uint16_t>(Distinct[T.EntryOf[i]]);
        Out[NextPlace(&T, i)] = Key;
        R->Lex[Key] = R->Lex[Representative];
        R->Core[Key] = R->Core[Representative];
        T.EntryOf[i] = NoShared;
    }
    R->SortedTexts = Out;
    R->RankedByDistinctTexts = true;
    return true;
}

/* Sorts the texts gathered by GatherText and ranks them: by their distinct texts where
   few (RankFewTexts), else by the sort of their prefixes (by their distinct prefixes where
   few, else by radix), the tie-break and RankSortedTexts. SortedTexts then lists them in
   lexicographic order, until the radix pairs are reused. */
inline void RankTexts(SortRanking* R) {
    if (RankFewTexts(R)) return;
    RadixPairs* Sorted = SortFewPrefixes(R);
    if (!Sorted) Sorted = PackedRadixSort(&R->Pairs[0], &R->Pairs[1], R->Texts);
    RadixPairs* Other = Sorted == &R->Pairs[0] ? &R->Pairs[1] : &R->Pairs[0];
    BreakPrefixTies(R, Sorted, Other->Key, Other->Item);
    RankSortedTexts(R, Sorted, Other->Item);
    R->SortedTexts = Sorted->Item;
}

/* Whether texts A and B, neighbours in lexicographic order (A first, the texts a total
   preorder), stand in the same order by value: numeric texts by their values, the others
   above every number and in their own order among themselves. */
inline bool NeighboursAgree(const SortRanking* R, uint16_t A, uint16_t B) {
    int32_t ValueA = 0, ValueB = 0;
    const bool NumericA = ReadNumericText(R->Text[A], &ValueA);
    const bool NumericB = ReadNumericText(R->Text[B], &ValueB);
    if (R->Core[A] == R->Core[B]) return NumericA == NumericB && (!NumericA || ValueA == ValueB);
    return !NumericA ? !NumericB : (!NumericB || ValueA < ValueB);
}

/* Whether the texts' own order is their order by value (as NeighboursAgree). Both are
   total preorders, so they agree on every pair exactly when they agree on each pair of
   neighbours in lexicographic order: along it the order by value then never falls, stays
   level inside a class of equal texts and rises from one class to the next. Needs
   RankTexts done and TextsInTotalPreorder. */
inline bool TextsAgreeWithValues(const SortRanking* R) {
    for (uint32_t t = 1; t < R->Texts; ++t)
        if (!NeighboursAgree(R, R->SortedTexts[t - 1], R->SortedTexts[t])) return false;
    return true;
}

/* Key k's Lex in the sort's direction: the ranking's ascending, mirrored descending, so
   that the greater it is, the later the text goes. */
inline uint16_t DirectedLex(const SortRanking* R, uint32_t k, int32_t Descending) {
    return Descending ? static_cast<uint16_t>(R->DistinctTexts - 1 - R->Lex[k]) : R->Lex[k];
}

/* Whether text J replaces text C as the selection sort's candidate: their cores differ and
   J goes earlier in the sort's direction. */
inline bool TextReplaces(const SortRanking* R, uint16_t C, uint16_t J, int32_t Descending) {
    return R->Core[C] != R->Core[J] && DirectedLex(R, J, Descending) < DirectedLex(R, C, Descending);
}

/* Clusters. A core's span is the range of Lex from its first text to its last; spans that
   overlap, chained, make a cluster: a range of Lex that no core crosses at either end. A
   cluster of one core is a class of equal texts. Of two texts of different clusters the
   one earlier in lexicographic order is strictly less (their cores differ), so the
   clusters are strictly ordered whatever lies inside them; a cluster of several cores
   holds a split core (the texts between two of a core's are of its cluster), and the
   texts are a total preorder exactly when every cluster is of one core. */

/* Fills FirstLex (room for every core id) with the least Lex of each core's texts. */
inline void FindFirstLexOfCores(const SortRanking* R, uint16_t* FirstLex) {
    for (uint32_t t = 0; t < R->Texts; ++t) FirstLex[t] = 0xFFFF;
    for (uint32_t t = 0; t < R->Texts; ++t) {
        const uint16_t Key = R->SortedTexts[t];
        if (R->Lex[Key] < FirstLex[R->Core[Key]]) FirstLex[R->Core[Key]] = R->Lex[Key];
    }
}

/* Whether text Key, met going down the lexicographic order, ends a cluster below the texts
   met before it: no core of those (Low being the least first Lex of their cores) has a text
   at or below Key's. */
inline bool ClusterEndsAbove(const SortRanking* R, uint16_t Key, uint16_t Low) { return Low > R->Lex[Key]; }

/* The most work a call's clusters of several cores may cost the replay, Count keys: the
   squares of their sizes at most ClusterWorkPerKey a key (the replay of a cluster of k
   texts makes at most k^2 tests and moves). Larger clusters go to the scan. */
constexpr uint64_t ClusterWorkPerKey = 64;

/* Whether every cluster of several cores is small: the sum of the squares of their sizes
   (keys, equal texts counted each) at most ClusterWorkPerKey * Count; *Largest the size of
   the largest of them. Needs RankTexts done; FirstLex is room for every core id (KeyAt,
   free until the order is found). */
inline bool ClustersAreSmall(const SortRanking* R, uint16_t* FirstLex, uint32_t* Largest) {
    FindFirstLexOfCores(R, FirstLex);
    uint64_t Work = 0;
    uint32_t Size = 0;
    bool Cores = false; /* the cluster being counted holds two cores */
    uint16_t Low = 0xFFFF;
    for (uint32_t t = R->Texts; t-- > 0;) { /* down the lexicographic order */
        const uint16_t Key = R->SortedTexts[t];
        if (Size && ClusterEndsAbove(R, Key, Low)) {
            if (Cores) Work += static_cast<uint64_t>(Size) * Size;
            if (Cores && Size > *Largest) *Largest = Size;
            Size = 0;
            Cores = false;
        }
        if (Size && R->Core[Key] != R->Core[R->SortedTexts[t + 1]]) Cores = true;
        ++Size;
        if (FirstLex[R->Core[Key]] < Low) Low = FirstLex[R->Core[Key]];
    }
    if (Cores) Work += static_cast<uint64_t>(Size) * Size;
    if (Cores && Size > *Largest) *Largest = Size;
    return Work <= ClusterWorkPerKey * R->Count;
}

/* The facts that only the ranked texts tell (RankTexts done where there are texts). Uses
   KeyAt as room. */
inline void NoteRankedTexts(SortRanking* R, KeyFacts* Facts) {
    Facts->TextsInTotalPreorder = R->TextsInTotalPreorder;
    Facts->TextsAgreeWithValues =
        Facts->Long && Facts->NumericText && R->TextsInTotalPreorder && TextsAgreeWithValues(R);
    Facts->TextsInSmallClusters =
        R->Texts && !R->TextsInTotalPreorder && ClustersAreSmall(R, R->KeyAt, &Facts->LargestCluster);
}

/* The ordered bit pattern of a double (not a NaN): unsigned order is numeric order, and -0
   has the pattern of +0. Without a branch on the sign, which random signs mispredict: a
   negative double has every bit flipped, any other its sign bit set; on 32-bit halves (no
   64-bit shifts on i686). */
inline uint64_t DoubleKey(double D) {
    uint64_t Bits;
    std::memcpy(&Bits, &D, sizeof Bits);
    uint32_t High = static_cast<uint32_t>(Bits >> 32);
    const uint32_t Low = static_cast<uint32_t>(Bits);
    High &= 0u - static_cast<uint32_t>(((High << 1) | Low) != 0); /* -0 becomes +0 */
    const uint32_t Flip = static_cast<uint32_t>(static_cast<int32_t>(High) >> 31);
    return (static_cast<uint64_t>(High ^ (Flip | 0x80000000u)) << 32) | (Low ^ Flip);
}

inline bool IsNotANumber(double D) {
    uint64_t Bits;
    std::memcpy(&Bits, &D, sizeof Bits);
    return (Bits << 1) > (0x7FF0000000000000ull << 1);
}

/* A long's key on the line of values: its ordered double when floats share the line, else
   its biased 32-bit value above 16 free bits (which the radix sort packs). */
inline uint64_t LongKey(int32_t Long, bool Doubles) {
    if (Doubles) return DoubleKey(static_cast<double>(Long));
    return static_cast<uint64_t>(static_cast<uint32_t>(Long) ^ 0x80000000u) << 16;
}

/* Whether key k has a place on the line of values (a long, a float that is a number, a
   numeric text by its 32-bit value), and its key there, read from its element record or
   its text. */
inline bool ValueKeyOf(const SortRanking* R, uint32_t k, bool Doubles, uint64_t* Key) {
    const arrayvariable* Item = reinterpret_cast<const arrayvariable*>(R->Storage + k * R->Stride);
    int32_t Number;
    switch (R->Kind[k]) {
        case KEY_LONG: *Key = LongKey(Item->Ax, Doubles); return true;
        case KEY_FLOAT:
            if (IsNotANumber(Item->Aflt)) return false;
            *Key = DoubleKey(Item->Aflt);
            return true;
        case KEY_STRING:
            if (!ReadNumericText(R->Text[k], &Number)) return false;
            *Key = LongKey(Number, Doubles);
            return true;
        default: return false;
    }
}

/* Doubles go through the packed radix sort as longs do: the high 48 bits of the ordered
   pattern above the key's number, the low 16 bits set aside per key (LowBits[k]); the ties
   of equal high bits are then ordered by them (OrderLowBitTies). Returns the packed word. */
inline uint64_t PackDouble(uint64_t Ordered, uint32_t Key, uint16_t* LowBits) {
    LowBits[Key] = static_cast<uint16_t>(Ordered);
    return (Ordered & ~0xFFFFull) | Key;
}

/* The keys on the line of values read during the fetch, while no text has been met (the
   texts' radix sort reuses these pairs): each long's packed key, its biased 32-bit value,
   and each float's that is a number, packed (PackDouble, its low bits in KeyAt), into
   Pairs[1] in position order. Count of them in NumbersGathered. SortValues takes them in
   place of a second read of the records, once. */
inline void GatherNumber(SortRanking* R, uint32_t Key, uint8_t Kind, const arrayvariable* Item) {
    if (Kind == KEY_LONG) R->Pairs[1].Key[R->NumbersGathered++] = LongKey(Item->Ax, false) | Key;
    if (Kind == KEY_FLOAT && !IsNotANumber(Item->Aflt))
        R->Pairs[1].Key[R->NumbersGathered++] = PackDouble(DoubleKey(Item->Aflt), Key, R->KeyAt);
}

/* The words GatherNumber left, for a line that holds doubles: each long's word (its biased
   value above its number) made its ordered double's, packed. */
inline void WidenGatheredLongs(SortRanking* R, uint64_t* Words, uint32_t Count) {
    for (uint32_t i = 0; i < Count; ++i) {
        const uint32_t Key = static_cast<uint16_t>(Words[i]);
        if (R->Kind[Key] != KEY_LONG) continue;
        const int32_t Long = static_cast<int32_t>(static_cast<uint32_t>(Words[i] >> 16) ^ 0x80000000u);
        Words[i] = PackDouble(DoubleKey(static_cast<double>(Long)), Key, R->KeyAt);
    }
}

/* The key number a packed word carries. */
inline uint16_t WordKey(uint64_t Word) { return static_cast<uint16_t>(Word); }

/* Orders each run of Sorted (Count packed words sorted by their high 48 bits, equal ones by
   key number) that agree on those bits by the low bits set aside (LowBits), stable, with
   Spare as room: the words then stand as a stable sort of the whole 64-bit keys leaves
   them. A run of m words costs O(m log m) comparisons. */
inline void OrderLowBitTies(uint64_t* Sorted, uint64_t* Spare, uint32_t Count, const uint16_t* LowBits) {
    for (uint32_t First = 0, End; First < Count; First = End) {
        const uint64_t High = Sorted[First] & ~0xFFFFull;
        for (End = First + 1; End < Count && (Sorted[End] & ~0xFFFFull) == High; ++End) {
        }
        if (End - First > 1)
            MergeSortItems(Sorted + First, Spare, End - First, [LowBits](uint64_t A, uint64_t B) {
                return LowBits[WordKey(A)] < LowBits[WordKey(B)];
            });
    }
}

/* Whether the neighbouring sorted words A and B (SortValues) hold one value: the same high
   bits and, for doubles, the same low bits set aside. */
inline bool SameValue(const SortRanking* R, uint64_t A, uint64_t B, bool Doubles) {
    return ((A ^ B) & ~0xFFFFull) == 0 && (!Doubles || R->KeyAt[WordKey(A)] == R->KeyAt[WordKey(B)]);
}

/* Sorts the keys with a place on the line of values by value, stable: Values counts them;
   returns their packed words in that order (the key's number in the low 16 bits, WordKey;
   equal values by SameValue). Doubles: a float is among the keys, and every value goes as
   its ordered double. The keys are those the fetch gathered (GatherNumber) where it could,
   else read again from the records and texts. 48 bits a key in at most five passes; the
   doubles' low bits set aside in KeyAt, which must be free, and read there until the order
   is found. Only the word arrays of the pairs are touched. */
inline const uint64_t* SortValues(SortRanking* R, bool Doubles) {
    uint64_t* Words = R->Pairs[0].Key;
    uint64_t* Spare = R->Pairs[1].Key;
    if (R->NumbersGatheredWhole) { /* gathered by the fetch, no text having used the pairs since */
        R->NumbersGatheredWhole = false;
        Words = R->Pairs[1].Key;
        Spare = R->Pairs[0].Key;
        R->Values = R->NumbersGathered;
        if (Doubles) WidenGatheredLongs(R, Words, R->Values);
    } else {
        R->Values = 0;
        for (uint32_t k = 0; k < R->Count; ++k) {
            uint64_t Key;
            if (!ValueKeyOf(R, k, Doubles, &Key)) continue;
            Words[R->Values++] = Doubles ? PackDouble(Key, k, R->KeyAt) : Key | k;
        }
    }
    uint64_t* Sorted = SortPackedWords(Words, Spare, R->Values);
    if (Doubles) OrderLowBitTies(Sorted, Sorted == Words ? Spare : Words, R->Values, R->KeyAt);
    return Sorted;
}

/* Ranks the keys on the line of values: ValueRank[k] the dense rank of k's value (equal
   values, equal ranks), NoRank for keys without a place. Doubles: a float is among the
   keys. */
inline void RankValues(SortRanking* R, bool Doubles) {
    for (uint32_t k = 0; k < R->Count; ++k) R->ValueRank[k] = NoRank;
    const uint64_t* Sorted = SortValues(R, Doubles);
    uint16_t Rank = 0;
    for (uint32_t i = 0; i < R->Values; ++i) {
        if (i && !SameValue(R, Sorted[i - 1], Sorted[i], Doubles)) ++Rank;
        R->ValueRank[WordKey(Sorted[i])] = Rank;
    }
    R->DistinctValues = R->Values ? Rank + 1u : 0u;
}

/* Reverses Items[First..End). */
template <class Item>
void ReverseItems(Item* Items, uint32_t First, uint32_t End) {
    for (; First + 1 < End; ++First, --End) {
        const Item Kept = Items[First];
        Items[First] = Items[End - 1];
        Items[End - 1] = Kept;
    }
}

/* Turns the ascending Order and Joins into the descending ones: the classes in reverse,
   each keeping its keys in the order they had. */
inline void ReverseClasses(SortRanking* R) {
    const uint32_t Count = R->Count;
    ReverseItems(R->Order, 0, Count);
    ReverseItems(R->Joins, 0, Count);
    for (uint32_t i = Count - 1; i > 0; --i) R->Joins[i] = R->Joins[i - 1]; /* join the one before */
    R->Joins[0] = 0;
    for (uint32_t First = 0, End; First < Count; First = End) {
        for (End = First + 1; End < Count && R->Joins[End]; ++End) {
        }
        ReverseItems(R->Order, First, End);
    }
}

/* The fast path's Order and Joins, when the keys are a total preorder or their texts lie
   in clusters (TextsInSmallClusters): the keys without value, then the numbers by value
   (numeric texts among them where longs are present), then the other texts in
   lexicographic order, equal keys together in position order, Joins 1 for a key of the
   class before it and JoinsInCluster for a text of another core of the cluster before it
   (no text is numeric beside longs then); for a descending sort the classes in reverse.
   Sorts the numbers itself (Numbers: longs or floats are present); the texts must be
   ranked already. Uses KeyAt as room. */
inline void OrderClasses(SortRanking* R, int32_t Descending, bool Numbers, bool Doubles) {
    uint32_t TextsFrom = R->Count;
    uint16_t* FirstLex = R->KeyAt;
    uint16_t Low = 0xFFFF;
    if (!R->TextsInTotalPreorder) FindFirstLexOfCores(R, FirstLex);
    for (uint32_t t = R->Texts; t-- > 0;) {
        const uint16_t Key = R->SortedTexts[t];
        int32_t Number;
        if (Numbers && ReadNumericText(R->Text[Key], &Number)) continue; /* on the line of values */
        if (TextsFrom < R->Count)
            R->Joins[TextsFrom] = R->Core[Key] == R->Core[R->Order[TextsFrom]] ? 1
                                  : !R->TextsInTotalPreorder && !ClusterEndsAbove(R, Key, Low) ? JoinsInCluster
                                                                                              : 0;
        if (!R->TextsInTotalPreorder && FirstLex[R->Core[Key]] < Low) Low = FirstLex[R->Core[Key]];
        R->Order[--TextsFrom] = Key;
    }
    if (TextsFrom < R->Count) R->Joins[TextsFrom] = 0;
    uint32_t Nones = 0;
    for (uint32_t k = 0; k < R->Count; ++k)
        if (R->Kind[k] == KEY_NONE) {
            R->Joins[Nones] = Nones != 0;
            R->Order[Nones++] = static_cast<uint16_t>(k);
        }
    if (Numbers) {
        const uint64_t* Sorted = SortValues(R, Doubles);
        for (uint32_t i = 0; i < R->Values; ++i) {
            R->Order[Nones + i] = WordKey(Sorted[i]);
            R->Joins[Nones + i] = i && SameValue(R, Sorted[i - 1], Sorted[i], Doubles);
        }
    }
    if (Descending) ReverseClasses(R);
}

#endif
