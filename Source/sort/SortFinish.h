/* The scan's early finish: when the keys the scan has not yet placed can be ordered by
   classes instead (Sort.cpp's FinishByClasses), as rules, each with its proof. The scan
   counts the keys left by what they are (Disturbers), takes away each key it places, and
   after each step asks FinishFor which rule, if any, holds for the rest. */
#ifndef ZORBEL_SORT_FINISH_H
#define ZORBEL_SORT_FINISH_H

#include <cstdint>

#include "SortKeys.h"
#include "SortRank.h"
#include "SortScan.h"

/* What every rule rests on: the steps from position F on compare and exchange only keys
   standing at F or later, so they are the selection sort of those positions alone, started
   from the keys as they stand; and on keys that are a total preorder the selection sort's
   order is the replay of classes (SortOrder.h). So a rule need only show that the keys
   left, or each part of them that never exchanges with another, are a total preorder. */

/* The keys not yet placed, counted by what they are. */
struct Disturbers {
    uint32_t Nones, NotANumber, Floats, Texts, Longs, NumericTexts;
    uint32_t SplitTexts;       /* texts of a core split among all the call's texts */
    uint32_t SplitTextsTried;  /* SplitTexts when the worst texts were last counted */
    uint16_t WorstFrom;        /* the worst texts' least Lex in the sort's direction ... */
    uint32_t Worst;            /* ... and how many they are, as last counted */
    bool TextsInTotalPreorder; /* the call's texts, all of them */
};

/* Adds (By 1) or takes away (By -1 as unsigned) key Key, of class Class (SCAN_IS_*). */
inline void CountDisturber(Disturbers* D, const SortRanking* R, uint16_t Key, uint8_t Class, uint32_t By) {
    const bool Valued = R->ValueRank[Key] != NoRank;
    if (Class & SCAN_IS_SPLIT) D->SplitTexts += By;
    switch (R->Kind[Key]) {
        case KEY_NONE: D->Nones += By; break;
        case KEY_FLOAT:
            D->Floats += By;
            if (!Valued) D->NotANumber += By;
            break;
        case KEY_LONG: D->Longs += By; break;
        default:
            D->Texts += By;
            if (Valued) D->NumericTexts += By;
    }
}

/* Whether the texts left are a total preorder: all the call's texts are, or none of those
   left is of a split core. A core split among the texts left is split among all the call's
   texts, the text between two of its texts being one of them; so a part without a text of
   a split core has every core's texts together. */
inline bool RestTextsInTotalPreorder(const Disturbers* D) { return D->TextsInTotalPreorder || D->SplitTexts == 0; }

/* Whether the keys left, less their NaNs where WithoutNaN, are a total preorder:
   KeysInTotalPreorder on their facts. The texts' agreement with their values is not kept
   for a part of them, so it counts as not known (numeric texts beside longs then disturb,
   as they do in general). */
inline bool RestInTotalPreorder(const Disturbers* D, bool WithoutNaN) {
    KeyFacts Rest = {};
    Rest.Long = D->Longs != 0;
    Rest.Float = D->Floats - (WithoutNaN ? D->NotANumber : 0) != 0;
    Rest.NotANumber = !WithoutNaN && D->NotANumber != 0;
    Rest.String = D->Texts != 0;
    Rest.NumericText = D->NumericTexts != 0;
    Rest.TextsInTotalPreorder = RestTextsInTotalPreorder(D);
    return KeysInTotalPreorder(&Rest);
}

/* The most split texts left for which the worst texts are counted, and the most worst
   texts the cluster replay's loop then sorts, for Count keys. Each count reads the
   positions left, and comes at most once for each number of split texts left (FinishFor),
   so at most FewSplitTexts times: at most 64 n key reads. The loop makes at most
   W (W - 1) / 2 tests for W = 2 sqrt(n) + 16: about 2 n. */
constexpr uint32_t FewSplitTexts = 64;

inline uint32_t WorstTextsMost(uint32_t Count) { return 2 * CeilRoot(Count) + 16; }

/* Whether every key left that is not a text is strictly better than every text left:
   ascending, keys without value and longs beside texts none of which is numeric (both rank
   below every such text); no float, which equals every text; descending, where every text
   that is not numeric is better than a long or a key without value but a numeric text may
   not be, no key but texts. */
inline bool OthersBetterThanTexts(const Disturbers* D, int32_t Descending) {
    if (D->Floats || (D->Longs && D->NumericTexts)) return false;
    return !Descending || (!D->Nones && !D->Longs);
}

/* The worst texts among the positions from From on: those whose Lex in the sort's
   direction is at least the least such Lex of a split text there (D->WorstFrom), and how
   many (D->Worst, counted up to Most + 1). Needs a split text there. Returns whether they
   are at most Most. */
inline bool CountWorstTexts(Disturbers* D, const ScanKeys* Keys, uint32_t From, uint32_t Most) {
    uint16_t Cut = 0xFFFF;
    for (uint32_t p = From; p < Keys->Count; ++p)
        if ((Keys->Class[p] & SCAN_IS_SPLIT) && Keys->Lex[p] < Cut) Cut = Keys->Lex[p];
    uint32_t Worst = 0;
    for (uint32_t p = From; p < Keys->Count && Worst <= Most; ++p)
        Worst += Keys->Kind[p] == KEY_STRING && Keys->Lex[p] >= Cut;
    D->WorstFrom = Cut;
    D->Worst = Worst;
    return Worst <= Most;
}

/* The rules, tried in this order. */
enum class Finish { None, All, AllButNaN, FloatsAndTexts, WorstTextsLast };

/* Which rule holds for the keys left after the step that placed From - 1 (Keys the scan's,
   D their counts), None while none does.
   1. All: the keys left are a total preorder (RestInTotalPreorder), so the replay gives the
      rest.
   2. While a key without value is left, neither 3 nor 4: ascending it replaces every other
      key, descending every other key replaces it, so no part keeps apart from it (5 keeps
      no part apart: its keys without value are among the others, ascending).
   3. AllButNaN: with no key without value left, a NaN never moves again. As the candidate
      nothing replaces it (only a key without value ranks below it); it replaces no
      candidate (no kind of candidate sees a rank in it). So the steps never take a NaN's
      position as the chain's end, nor start one there but at its own position, which it
      keeps: the other keys are the selection sort of the positions they hold, around the
      NaNs, and they are a total preorder.
   4. FloatsAndTexts: no key without value and no long left, and the texts left a total
      preorder (or none left). A float and a text are equal, so neither replaces the other:
      a step that starts at a float moves only among floats, one that starts at a text only
      among texts, and each position keeps the kind it holds. The floats (their NaNs kept in
      place, as in 3) and the texts are two selection sorts of their own, each a total
      preorder.
   5. WorstTextsLast: the worst texts (those from the first split text left on, in the
      sort's direction) go last as a cluster (Sort.cpp's FinishByClasses). If every other key left
      is strictly better than every text (OthersBetterThanTexts), then
      - every worst text is strictly worse than every other key left: a text of another
        core earlier in the sort's direction is strictly less, and no core has texts on both
        sides of the cut (a core with texts before and after the cut is split by the text at
        the cut, so it has a split text before the cut: not so, by the cut's choice);
      - the other keys are a total preorder: their texts are of no split core (each split
        text lies at or after the cut), and the rest is as in 1.
      So the worst texts are a cluster after every class of the others: a run of keys each
      strictly worse than every key before it, which is what the clusters' replay needs
      (SortOrder.h's ReplayCluster: the candidate enters the run at its earliest-standing
      key once every better key is placed, then moves only among the run's keys). Nothing
      follows the run, so the replay's loop over its keys in position order is the
      selection sort of the last positions exactly.
      Tried only while at most FewSplitTexts split texts are left, and once for each number
      of them: between two tries the least split text left is the same, so the worst texts
      are the same less those placed, and none of them is placed while a better key is
      left; and taken only when they are at most WorstTextsMost, which bounds the loop. */
inline Finish FinishFor(Disturbers* D, const ScanKeys* Keys, uint32_t From, int32_t Descending) {
    if (RestInTotalPreorder(D, false)) return Finish::All;
    if (!D->Nones && RestInTotalPreorder(D, true)) return Finish::AllButNaN;
    if (!D->Nones && !D->Longs && (RestTextsInTotalPreorder(D) || !D->Texts)) return Finish::FloatsAndTexts;
    if (D->SplitTexts > FewSplitTexts || D->SplitTexts == D->SplitTextsTried || !OthersBetterThanTexts(D, Descending))
        return Finish::None;
    D->SplitTextsTried = D->SplitTexts;
    return CountWorstTexts(D, Keys, From, WorstTextsMost(Keys->Count)) ? Finish::WorstTextsLast : Finish::None;
}

/* The place of key Key on one line when the keys finished together are a total preorder:
   keys without value, then the numbers by value, then the texts in lexicographic order;
   mirrored for a descending sort, so that the best class comes first. Below PlaceAfterLine,
   which is after every place on the line (the worst texts' place, rule 5). */
constexpr uint32_t PlaceAfterLine = UINT32_MAX;

inline uint32_t PlaceOnLine(const SortRanking* R, uint16_t Key, int32_t Descending) {
    uint32_t Place = 0;
    if (R->Kind[Key] == KEY_STRING) Place = 1 + R->DistinctValues + R->Lex[Key];
    else if (R->Kind[Key] != KEY_NONE) Place = 1u + R->ValueRank[Key];
    return Descending ? PlaceAfterLine - 1 - Place : Place;
}

#endif
