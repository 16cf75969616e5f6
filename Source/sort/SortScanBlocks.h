/* The blocked scan: blocks of positions, and groups of blocks, each with a summary of what
   it could offer a candidate; per position, where the chain of candidate changes that
   starts there ends inside its block and inside its group. A position's scan skips whole
   groups and blocks and jumps along chains, so a change of candidate costs nothing; an
   exchange repairs chains eagerly, which some inputs make dear (SortScan.h then races it
   against SortScanUnits.h). */
#ifndef ZORBEL_SORT_SCAN_BLOCKS_H
#define ZORBEL_SORT_SCAN_BLOCKS_H

#include <cstdint>
#include <cstring>

#include "SortScanShared.h"

/* Blocks of 1 << Shift positions, groups of 1 << GroupShift blocks, at most 256 positions
   in a group so that offsets inside a group fit a byte. */
constexpr uint32_t BlockMaxGroupBits = 8; /* Shift + GroupShift */

/* The scan's own areas. In-block offsets: Next[p], the first later position of p's block
   whose key replaces the key at p as candidate, and End[p], the end of that chain of
   replacements in the block (p's own offset when there is none). In-group offsets, kept
   only where p is the end of its block chain (End[p] is p's own offset): Far[p], the first
   position in the later blocks of p's group whose key replaces p's (p's own offset when
   none), and Reach[p], where the chain from p ends inside its group. Bit p of Ends is set
   where p is such a chain end. */
struct BlockWork {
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
inline uint32_t BlockShiftFor(uint32_t Count) {
    uint32_t Shift = 2;
    while (Shift < 5 && (1u << (3 * Shift + 1)) < Count) ++Shift;
    return Shift;
}

/* Blocks per group: groups of about the square root of Count positions (256 at 65,535
   keys), which balances the n/G group summaries each step reads against the chain ends of
   up to G positions a group's rebuild visits after an exchange. */
inline uint32_t BlockGroupShiftFor(uint32_t Count) {
    uint32_t Bits = 0;
    while (Bits < 16 && (1u << Bits) < Count) ++Bits;
    const uint32_t GroupBits = (Bits + 1) / 2;
    const uint32_t Shift = BlockShiftFor(Count);
    return GroupBits > Shift ? GroupBits - Shift : 0;
}

/* The chain ends' bits: one 32-bit word for 32 positions, a word more to read past. */
inline uint32_t BlockEndsBytes(uint32_t Count) { return ScanRoundUp8((Count / 32 + 2) * 4); }

inline uint32_t BlockUnits(uint32_t Count, uint32_t Shift) {
    return (Count + (1u << Shift) - 1) >> Shift;
}

/* Lays the work areas for Count keys with the given block and group sizes (Shift +
   GroupShift at most BlockMaxGroupBits) after what L holds; with no base, only counts. */
inline void LayBlockWork(BlockWork* Work, AreaLayout* L, uint32_t Count, uint32_t Shift, uint32_t GroupShift) {
    Work->Count = Count;
    Work->Shift = Shift;
    Work->GroupShift = GroupShift;
    Work->Blocks = BlockUnits(Count, Shift);
    Work->Groups = BlockUnits(Count, Shift + GroupShift);
    ScanLaySummary(&Work->Block, L, Work->Blocks);
    ScanLaySummary(&Work->Group, L, Work->Groups);
    Work->Far = LayArray<uint8_t>(L, ScanRoundUp8(Count));
    Work->Reach = LayArray<uint8_t>(L, ScanRoundUp8(Count));
    Work->Next = LayArray<uint8_t>(L, ScanRoundUp8(Count));
    Work->End = LayArray<uint8_t>(L, ScanRoundUp8(Count));
    Work->Ends = LayArray<uint32_t>(L, BlockEndsBytes(Count) / 4);
}

/* Bytes of those areas, a multiple of 8. */
inline uint32_t BlockWorkBytesFor(uint32_t Count, uint32_t Shift, uint32_t GroupShift) {
    BlockWork Unbound;
    AreaLayout L = LayOut(nullptr);
    LayBlockWork(&Unbound, &L, Count, Shift, GroupShift);
    return LayEnd(&L);
}

/* Places those areas in Buffer (8-byte aligned, BlockWorkBytesFor bytes). Nothing is filled
   in here; the caller sets Vector. */
inline void BindBlockWorkFor(BlockWork* Work, void* Buffer, uint32_t Count, uint32_t Shift,
                            uint32_t GroupShift, ScanCounters* Counted) {
    Work->Counted = Counted;
    AreaLayout L = LayOut(Buffer);
    LayBlockWork(Work, &L, Count, Shift, GroupShift);
}

/* The first unit from U up to Limit whose summary holds a replacing key, or Limit; a unit
   checked alone first, as after a hit the next one often holds one too. */
/* Kept inline: it is the blocked scan's inner call, and a call costs as much as its tests. */
__attribute__((always_inline)) inline uint32_t BlockNextHit(const BlockWork* Work, const ScanSummary* Summary,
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
__attribute__((always_inline)) inline uint32_t BlockNextGroupHit(const BlockWork* Work, const ScanCandidate& C,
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
inline uint32_t BlockStart(const BlockWork* Work, uint32_t B) { return B << Work->Shift; }
inline uint32_t BlockEnd(const BlockWork* Work, uint32_t B) {
    const uint32_t End = (B + 1) << Work->Shift;
    return End < Work->Count ? End : Work->Count;
}
inline uint32_t BlockGroupFirst(const BlockWork* Work, uint32_t G) {
    return G << Work->GroupShift;
}
inline uint32_t BlockGroupEnd(const BlockWork* Work, uint32_t G) {
    const uint32_t End = (G + 1) << Work->GroupShift;
    return End < Work->Blocks ? End : Work->Blocks;
}
inline uint32_t BlockGroupStart(const BlockWork* Work, uint32_t G) {
    return G << (Work->Shift + Work->GroupShift);
}

/* Recomputes the texts' part of block B's summary; returns whether it changed. */
inline bool BlockSummariseTexts(const ScanKeys* Keys, BlockWork* Work, uint32_t B) {
    ScanTextFold T = ScanNoTexts();
    ScanFoldKeyTexts(&T, Keys, BlockStart(Work, B), BlockEnd(Work, B));
    const bool Changed = ScanTextsDiffer(&Work->Block, B, T);
    ScanWriteTexts(&Work->Block, B, T);
    return Changed;
}

/* Recomputes block B's summary from the keys standing in it: a pass over its keys, counted
   as one test each. */
inline void BlockSummarise(const ScanKeys* Keys, BlockWork* Work, uint32_t B) {
    const uint32_t From = BlockStart(Work, B), To = BlockEnd(Work, B);
    Work->Counted->KeyTests += To - From;
    ScanFold F = ScanEmptyFold();
    ScanFoldKeys(&F, Keys, From, To);
    ScanWriteFold(&Work->Block, B, F);
}

/* Bits of the summary entries an update changed: 1 << K for MinRank[K], BlockTextsChanged
   for the texts' part. */
constexpr uint32_t BlockTextsChanged = 1u << 4;

/* Block B's summary after the key at P was replaced by another (the one that stood at P
   now stands at Left): a kind's least rank is searched again only when the key that left
   held it, the texts' part only when a text came or left. Returns the changed entries. */
inline uint32_t BlockUpdate(const ScanKeys* Keys, BlockWork* Work, uint32_t B, uint32_t P,
                                uint32_t Left) {
    const uint32_t From = BlockStart(Work, B), To = BlockEnd(Work, B);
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
        if (BlockSummariseTexts(Keys, Work, B)) Changed |= BlockTextsChanged;
    }
    return Changed;
}

/* Recomputes the texts' part of group G's summary from its blocks' summaries. */
inline void BlockSummariseGroupTexts(BlockWork* Work, uint32_t G) {
    ScanTextFold T = ScanNoTexts();
    ScanFoldPartTexts(&T, &Work->Block, BlockGroupFirst(Work, G), BlockGroupEnd(Work, G));
    ScanWriteTexts(&Work->Group, G, T);
}

/* Recomputes group G's summary from its blocks' summaries, one test each. */
inline void BlockSummariseGroup(BlockWork* Work, uint32_t G) {
    const uint32_t From = BlockGroupFirst(Work, G), To = BlockGroupEnd(Work, G);
    Work->Counted->SummaryTests += To - From;
    ScanFold F = ScanEmptyFold();
    ScanFoldParts(&F, &Work->Block, From, To);
    ScanWriteFold(&Work->Group, G, F);
}

/* Group G's summary after the entries Changed (from BlockUpdate) of its block B. */
inline void BlockUpdateGroup(BlockWork* Work, uint32_t G, uint32_t B, uint32_t Changed) {
    const uint32_t From = BlockGroupFirst(Work, G), To = BlockGroupEnd(Work, G);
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
    if (Changed & BlockTextsChanged) {
        Work->Counted->SummaryTests += To - From;
        BlockSummariseGroupTexts(Work, G);
    }
}

/* Sets Next[P] to the position Next (P itself when nothing later in the block replaces its
   key) and End[P] from it; the End of every later position in the block must be right. */
inline void BlockLinkInBlock(BlockWork* Work, uint32_t P, uint32_t Next) {
    const uint32_t Start = P & ~((1u << Work->Shift) - 1);
    Work->Next[P] = static_cast<uint8_t>(Next - Start);
    Work->End[P] = Next == P ? static_cast<uint8_t>(P - Start) : Work->End[Next];
    const uint32_t Bit = 1u << (P & 31);
    Work->Ends[P >> 5] = Next == P ? Work->Ends[P >> 5] | Bit : Work->Ends[P >> 5] & ~Bit;
}

/* The first chain end from P up to Limit (excluded), or Limit. */
inline uint32_t BlockNextEnd(const BlockWork* Work, uint32_t P, uint32_t Limit) {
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
inline uint32_t BlockPreviousEnd(const BlockWork* Work, uint32_t P, uint32_t Low) {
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
inline uint32_t BlockEndOf(const BlockWork* Work, uint32_t P) {
    return (P & ~((1u << Work->Shift) - 1)) + Work->End[P];
}

/* Whether nothing later in P's block replaces the key at P. */
inline bool BlockIsChainEnd(const BlockWork* Work, uint32_t P) { return BlockEndOf(Work, P) == P; }

/* Where the chain from P ends inside its group, as a position: BlockReachIn for the starts
   of P's group and block where the caller knows them, BlockReachOf from P alone. */
inline uint32_t BlockReachIn(const BlockWork* Work, uint32_t GroupStart, uint32_t BlockStart, uint32_t P) {
    return GroupStart + Work->Reach[BlockStart + Work->End[P]];
}

inline uint32_t BlockReachOf(const BlockWork* Work, uint32_t P) {
    const uint32_t Start = P & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    return BlockReachIn(Work, Start, P & ~((1u << Work->Shift) - 1), P);
}

/* Sets Reach[E] for a block chain's end E: where E's key is replaced in a later block of
   the group, the chain goes on from there. Needs Far[E], and the Reach of the chain ends
   of the group's later blocks. */
inline void BlockLinkInGroup(BlockWork* Work, uint32_t E) {
    const uint32_t Start = E & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    const uint32_t Far = Start + Work->Far[E];
    Work->Reach[E] = static_cast<uint8_t>(Far == E ? E - Start : BlockReachOf(Work, Far) - Start);
}

/* The first position from From (inside the group) to the group's end whose key replaces
   the candidate: the rest of From's block key by key, then the later blocks by their
   summaries. Returns a position at or past the group's end (or the last key) when none. */
inline uint32_t BlockSearchGroup(const ScanKeys* Keys, const BlockWork* Work,
                                const ScanCandidate& C, uint32_t From, uint32_t& Tests) {
    const uint32_t G = From >> (Work->Shift + Work->GroupShift);
    const uint32_t LastBlock = BlockGroupEnd(Work, G);
    uint32_t B = From >> Work->Shift;
    if (From != BlockStart(Work, B)) {
        const uint32_t K = ScanFirstReplacer(Keys, C, From, BlockEnd(Work, B));
        Tests += ScanTested(From, K, BlockEnd(Work, B));
        if (K < BlockEnd(Work, B)) return K;
        ++B;
    }
    const uint32_t First = B;
    B = BlockNextHit(Work, &Work->Block, C, B, LastBlock);
    Tests += ScanTested(First, B, LastBlock);
    if (B >= LastBlock) return BlockStart(Work, LastBlock);
    const uint32_t K = ScanFirstReplacer(Keys, C, BlockStart(Work, B), BlockEnd(Work, B));
    Tests += ScanTested(BlockStart(Work, B), K, BlockEnd(Work, B));
    return K;
}

/* The first position from From to the end of P's group (From after P's block, inside the
   group or just past it) whose key replaces the key at P; P itself when there is none. */
inline uint32_t BlockFarFrom(const ScanKeys* Keys, const BlockWork* Work, uint32_t P, uint32_t From,
                            uint32_t& Tests) {
    const uint32_t GroupBits = Work->Shift + Work->GroupShift;
    const uint32_t GroupEnd = ((P >> GroupBits) + 1) << GroupBits;
    const uint32_t End = GroupEnd < Work->Count ? GroupEnd : Work->Count;
    if (From >= End) return P;
    const uint32_t Far = BlockSearchGroup(Keys, Work, ScanCandidateAt(Keys, P), From, Tests);
    return Far < End ? Far : P;
}

/* Sets Far[P]: the first replacer of P's key in the later blocks of its group. */
inline void BlockSetFar(const ScanKeys* Keys, BlockWork* Work, uint32_t P) {
    const uint32_t GroupStart = P & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    const uint32_t NextBlock = BlockStart(Work, (P >> Work->Shift) + 1);
    uint32_t Tests = 0;
    Work->Far[P] = static_cast<uint8_t>(BlockFarFrom(Keys, Work, P, NextBlock, Tests) - GroupStart);
    Work->Counted->KeyTests += Tests;
}

/* Builds Next and End of every position of block B, the last first, and its summary. */
inline void BlockBuildOne(const ScanKeys* Keys, BlockWork* Work, uint32_t B) {
    const uint32_t From = BlockStart(Work, B), To = BlockEnd(Work, B);
    for (uint32_t P = To; P-- > From;) {
        const uint32_t Next = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, P), P + 1, To);
        Work->Counted->KeyTests += ScanTested(P + 1, Next, To);
        BlockLinkInBlock(Work, P, Next == To ? P : Next);
    }
    BlockSummarise(Keys, Work, B);
}

/* Builds Far and Reach of every block chain end of group G, the last first, and its
   summary; its blocks must be built. */
inline void BlockBuildGroup(const ScanKeys* Keys, BlockWork* Work, uint32_t G) {
    const uint32_t From = BlockGroupStart(Work, G);
    const uint32_t Next = BlockGroupStart(Work, G + 1);
    const uint32_t To = Next < Work->Count ? Next : Work->Count;
    for (uint32_t P = To; P-- > From;) {
        if (!BlockIsChainEnd(Work, P)) continue;
        BlockSetFar(Keys, Work, P);
        BlockLinkInGroup(Work, P);
    }
    BlockSummariseGroup(Work, G);
}

/* After the keys at I and P (I < P) were exchanged, Next and End of P and of the positions
   of its block before it that a later step can still start from (those after I), and Far
   of P and of those that became chain ends. Only the tests against the new key at P are
   made again, and a new search past P where that key was the next. */
inline void BlockRepairBlock(const ScanKeys* Keys, BlockWork* Work, uint32_t I, uint32_t P) {
    const uint32_t B = P >> Work->Shift;
    const uint32_t Start = BlockStart(Work, B), To = BlockEnd(Work, B);
    const uint32_t Next = ScanFirstReplacer(Keys, ScanCandidateAt(Keys, P), P + 1, To);
    uint32_t Tests = ScanTested(P + 1, Next, To);
    BlockLinkInBlock(Work, P, Next == To ? P : Next);
    if (Next == To) BlockSetFar(Keys, Work, P);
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
                BlockSetFar(Keys, Work, Q);
            }
        }
        BlockLinkInBlock(Work, Q, Link);
    }
    Work->Counted->KeyTests += Tests;
}

/* The same for the group: Far of the chain ends after I in the group's earlier blocks, by
   the same rule; then Reach of every chain end after I up to P. */
inline void BlockRepairGroup(const ScanKeys* Keys, BlockWork* Work, uint32_t I, uint32_t P) {
    const uint32_t GroupStart = P & ~((1u << (Work->Shift + Work->GroupShift)) - 1);
    const uint32_t BlockStart = P & ~((1u << Work->Shift) - 1);
    const uint32_t Low = GroupStart > I + 1 ? GroupStart : I + 1;
    uint32_t Visited = 0, Searched = 0; /* chain ends (each at most two key tests); searches' tests */
    for (uint32_t Q = BlockNextEnd(Work, Low, BlockStart); Q < BlockStart;
         Q = BlockNextEnd(Work, Q + 1, BlockStart)) {
        ++Visited;
        const uint32_t Far = GroupStart + Work->Far[Q];
        if (Far == Q || Far > P) {
            if (ScanReplaces(Keys, Q, P)) Work->Far[Q] = static_cast<uint8_t>(P - GroupStart);
        } else if (Far == P && !ScanReplaces(Keys, Q, P)) {
            Work->Far[Q] = static_cast<uint8_t>(BlockFarFrom(Keys, Work, Q, P + 1, Searched) - GroupStart);
        }
    }
    for (uint32_t Q = BlockPreviousEnd(Work, P + 1, Low); Q + 1 > Low;
         Q = BlockPreviousEnd(Work, Q, Low)) {
        ++Visited;
        BlockLinkInGroup(Work, Q);
    }
    Work->Counted->SummaryTests += 2 * Visited + Searched;
}

/* Everything the exchange of the keys at I and P changed: the chains, and the summaries of
   P's block and group unless I's step is already inside them (then nothing reads them). */
inline void BlockRepair(const ScanKeys* Keys, BlockWork* Work, uint32_t I, uint32_t P) {
    BlockRepairBlock(Keys, Work, I, P);
    const uint32_t B = P >> Work->Shift;
    const uint32_t Changed = B != I >> Work->Shift ? BlockUpdate(Keys, Work, B, P, I) : 0;
    BlockRepairGroup(Keys, Work, I, P);
    const uint32_t G = B >> Work->GroupShift;
    if (Changed && G != I >> (Work->Shift + Work->GroupShift)) BlockUpdateGroup(Work, G, B, Changed);
}

/* The first position from K on whose key replaces the candidate, where a summary has shown
   that K's block holds one: the search needs no bound, as the summary is its keys' least. */
__attribute__((always_inline)) inline uint32_t BlockHeldReplacer(const ScanKeys* Keys, const ScanCandidate& C,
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
inline uint32_t BlockBestFrom(const ScanKeys* Keys, const BlockWork* Work, uint32_t I) {
    const uint32_t Shift = Work->Shift, GroupShift = Work->GroupShift, Groups = Work->Groups;
    const uint32_t GroupBits = Shift + GroupShift;
    ScanCandidate C = ScanCandidateAt(Keys, BlockReachOf(Work, I));
    const uint32_t FirstGroup = I >> GroupBits;
    uint32_t G = FirstGroup;
    uint32_t Counted = 0, Entered = 0;
    /* A candidate nothing can replace ends the step: no later key could move it. */
    for (++G; !ScanIsFinal(C); ++G) {
        /* The next group that holds a replacer, by the group summaries; none: the step ends. */
        G = BlockNextGroupHit(Work, C, G);
        if (G >= Groups) break;
        /* Its first block that holds one, and the first such key in it: both are there. */
        const uint32_t First = G << GroupShift;
        uint32_t B = First;
        while (!ScanUnitHit(&Work->Block, C, B)) ++B;
        const uint32_t BlockStart = B << Shift;
        const uint32_t K = BlockHeldReplacer(Keys, C, BlockStart);
        Counted += ((B - First + 1) << 16) + (K - BlockStart + 1);
        ++Entered;
        /* The candidate moves to the end of K's chain in the group, from the starts known here. */
        C = ScanCandidateAt(Keys, BlockReachIn(Work, G << GroupBits, BlockStart, K));
    }
    Work->Counted->SummaryTests += G - FirstGroup - 1 + (Counted >> 16);
    Work->Counted->KeyTests += Counted & 0xFFFF;
    Work->Counted->Exits += Entered;
    return C.Position;
}

/* Builds every block's and group's chains and summaries for the keys as they stand. */
inline void BlockBuild(const ScanKeys* Keys, BlockWork* Work) {
    ScanClearTail(&Work->Block, Work->Blocks);
    ScanClearTail(&Work->Group, Work->Groups);
    for (uint32_t W = 0; W < BlockEndsBytes(Work->Count) / 4; ++W) Work->Ends[W] = 0;
    for (uint32_t B = 0; B < Work->Blocks; ++B) BlockBuildOne(Keys, Work, B);
    for (uint32_t G = 0; G < Work->Groups; ++G) BlockBuildGroup(Keys, Work, G);
}

#endif
