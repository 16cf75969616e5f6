/* The two ways to find, position by position from the first, the slice that the selection
   sort puts there: the scan itself, and a tournament that picks the same slice with about
   log2(n) comparisons a position when the comparison is a total preorder on the keys.
   Both are templates over the comparison and the exchange, so that what the library does
   can be counted outside it. */
#ifndef ZORBEL_SORT_ORDER_H
#define ZORBEL_SORT_ORDER_H

#include <cstdint>

/* Replace[Code] is 1 when the key under test replaces the candidate, Code being the
   comparison of the candidate against it: ascending, when the candidate is greater;
   descending, when it is less. Equal keys never replace the candidate. */
inline void SetReplacement(uint8_t Replace[3], int32_t Descending) {
    Replace[0] = 0;
    Replace[1] = Descending != 0;
    Replace[2] = Descending == 0;
}

/* The selection sort as it stands: for each position I, the candidate starts at I and every
   later position J replaces it where Replace[Compare(Candidate, J)] says so; then slice I
   and the candidate's slice are exchanged. Compare and Exchange work on positions, so the
   caller's keys must travel with Exchange. n(n-1)/2 comparisons. */
template <class CompareFn, class ExchangeFn>
void ScanSort(uint32_t Count, const uint8_t Replace[3], CompareFn&& Compare, ExchangeFn&& Exchange) {
    for (uint32_t I = 0; I + 1 < Count; ++I) {
        uint32_t Low = I;
        for (uint32_t J = I + 1; J < Count; ++J)
            if (Replace[Compare(Low, J)]) Low = J;
        if (Low != I) Exchange(I, Low);
    }
}

/* No key at a tree node. Keys are numbered 0 to 65534, so 16 bits hold them. */
constexpr uint16_t NoKey = 0xFFFF;

/* A winner tree over keys numbered by the position they had at the start (they keep their
   numbers while their slices move). Node 1 is the root, node m has the children 2m and
   2m + 1, and key k sits in the leaf Count + k. Every area is the caller's. */
struct SortTree {
    uint32_t Count;       /* keys, 2 to 65535 */
    const uint8_t* Replace;
    uint16_t* Winner;     /* 2 x Count nodes: the key that wins there, NoKey when none */
    uint8_t* Code;        /* Count nodes: the comparison of the left winner against the right */
    uint16_t* PositionOf; /* Count keys: the position where key k stands now */
    uint16_t* KeyAt;      /* Count positions: the key standing there */
};

/* Bytes of the tree's areas for Count keys. */
constexpr uint32_t SortTreeBytesPerKey = 2 * sizeof(uint16_t) + sizeof(uint8_t) + 2 * sizeof(uint16_t);

/* The code of B against A from that of A against B. The comparison always answers so, also
   where it is not transitive. */
inline int32_t MirroredCode(int32_t Code) { return Code == 0 ? 0 : 3 - Code; }

/* Of two keys with the comparison code of Left against Right: the one standing earlier
   wins unless the replacement table lets the later one take its place, as in the scan. */
inline uint16_t MatchWinner(const SortTree* Tree, uint16_t Left, uint16_t Right, int32_t Code) {
    if (Tree->PositionOf[Left] < Tree->PositionOf[Right])
        return Tree->Replace[Code] ? Right : Left;
    return Tree->Replace[MirroredCode(Code)] ? Left : Right;
}

/* Plays the match at Node between its children's winners; an empty side loses unplayed. */
template <class CompareFn>
void PlayMatch(SortTree* Tree, uint32_t Node, CompareFn& Compare) {
    const uint16_t Left = Tree->Winner[2 * Node];
    const uint16_t Right = Tree->Winner[2 * Node + 1];
    if (Left == NoKey || Right == NoKey) {
        Tree->Winner[Node] = Left == NoKey ? Right : Left;
        return;
    }
    Tree->Code[Node] = static_cast<uint8_t>(Compare(Left, Right));
    Tree->Winner[Node] = MatchWinner(Tree, Left, Right, Tree->Code[Node]);
}

/* Every key at its own position, every match played: Count - 1 comparisons. */
template <class CompareFn>
void BuildTree(SortTree* Tree, CompareFn& Compare) {
    for (uint32_t Key = 0; Key < Tree->Count; ++Key) {
        Tree->PositionOf[Key] = static_cast<uint16_t>(Key);
        Tree->KeyAt[Key] = static_cast<uint16_t>(Key);
        Tree->Winner[Tree->Count + Key] = static_cast<uint16_t>(Key);
    }
    for (uint32_t Node = Tree->Count - 1; Node >= 1; --Node) PlayMatch(Tree, Node, Compare);
}

/* Takes Key out of the tree and replays the matches on its way to the root. */
template <class CompareFn>
void RemoveKey(SortTree* Tree, uint16_t Key, CompareFn& Compare) {
    uint32_t Node = Tree->Count + Key;
    Tree->Winner[Node] = NoKey;
    for (Node /= 2; Node >= 1; Node /= 2) PlayMatch(Tree, Node, Compare);
}

/* Key has moved from the earliest position of all to a later one, and only where it won
   can that change anything. There its opponent's code still holds: every winner that takes
   its place there has tied with it, and keys that tie compare alike with all others in a
   total preorder. So the matches are replayed from the stored codes: no comparison. */
inline void ResettleKey(SortTree* Tree, uint16_t Key) {
    for (uint32_t Node = Tree->Count + Key; Node > 1; Node /= 2) {
        const uint32_t Parent = Node / 2;
        if (Tree->Winner[Parent] != Key) return;
        const uint16_t Left = Tree->Winner[2 * Parent];
        const uint16_t Right = Tree->Winner[2 * Parent + 1];
        if (Left == NoKey || Right == NoKey)
            Tree->Winner[Parent] = Left == NoKey ? Right : Left;
        else
            Tree->Winner[Parent] = MatchWinner(Tree, Left, Right, Tree->Code[Parent]);
    }
}

/* The scan's order when Compare is a total preorder on the keys. The keys left stand at
   the positions I to Count-1 and the tree's winner is the key the scan would choose for I:
   the earliest of the best. It moves to I, the key at I moves to the winner's old place;
   only those two positions change, so only those two keys are replayed. Compare works on
   key numbers, which do not move; Exchange(I, P) exchanges the slices at two positions. */
template <class CompareFn, class ExchangeFn>
void TreeSort(SortTree* Tree, CompareFn&& Compare, ExchangeFn&& Exchange) {
    BuildTree(Tree, Compare);
    for (uint32_t I = 0; I + 1 < Tree->Count; ++I) {
        const uint16_t Best = Tree->Winner[1];
        const uint16_t Place = Tree->PositionOf[Best];
        RemoveKey(Tree, Best, Compare);
        if (Place == I) continue;
        const uint16_t Moved = Tree->KeyAt[I];
        Exchange(I, Place);
        Tree->KeyAt[I] = Best;
        Tree->KeyAt[Place] = Moved;
        Tree->PositionOf[Best] = static_cast<uint16_t>(I);
        Tree->PositionOf[Moved] = Place;
        ResettleKey(Tree, Moved);
    }
}

#endif
