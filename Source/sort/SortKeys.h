/* The keys of a sort: their kinds and values, and the facts about the keys present that
   tell whether the comparison of two keys by their kinds (the table beside CompareKeys in
   the test kit's KeyComparison.h, which the ranking of SortRank.h turns into small
   integers) orders them consistently (a total preorder), which the fast path needs; and
   the plan that follows from them. */
#ifndef ZORBEL_SORT_KEYS_H
#define ZORBEL_SORT_KEYS_H

#include <cstdint>

#include "Compare.h"

/* Kinds of key, numbered for the comparison below. */
enum : uint8_t {
    KEY_NONE = 0, /* an element without value */
    KEY_LONG = 1,
    KEY_STRING = 2,
    KEY_FLOAT = 3,
};

/* The value of one key: a long, a float, or the text the interpreter gave for a string. */
union KeyValue {
    double Float;
    int32_t Long;
    const char* Text;
};
static_assert(sizeof(KeyValue) == 8, "a key value takes 8 bytes");

/* What the keys of a call hold, gathered key by key with NoteKey; TextsInTotalPreorder is
   the ranking's (SortRank.h), from the texts in lexicographic order. */
struct KeyFacts {
    bool Long;
    bool Float;
    bool NotANumber; /* a float that is not a number: equal to every number */
    bool String;
    bool NumericText;          /* a text that compares with longs by its value */
    bool TextsInTotalPreorder; /* no text lies between two texts of another, equal core */
    bool TextsAgreeWithValues; /* the texts' own order is the order by value (SortRank.h) */
    bool TextsInSmallClusters; /* not a total preorder, but split cores only in small
                                  clusters (SortRank.h) */
    bool TextsInScannedClusters; /* not that, but every cluster too large to replay can be
                                    ordered by the scan alone in the region (Sort.cpp) */
    uint32_t LargestCluster;     /* keys of the largest cluster of several cores */
};

/* Adds the facts of one text. A text is numeric exactly when it ranks at or below the
   greatest long: every other text ranks above every long. A numeric text is spaces, a
   sign and digits, or nothing, so one whose first byte is none of those is not, and most
   texts are told by that byte alone. */
inline void NoteText(KeyFacts* Facts, const char* Text) {
    const unsigned char First = static_cast<unsigned char>(Text[0]);
    const bool MayBeNumeric = First == 0 || First == ' ' || First == '+' || First == '-' || (First >= '0' && First <= '9');
    if (MayBeNumeric && !Facts->NumericText && CompareString2Long(Text, INT32_MAX) != CMP_GREATER)
        Facts->NumericText = true;
}

/* Adds the facts of one key. */
inline void NoteKey(KeyFacts* Facts, uint8_t Kind, const KeyValue& Value) {
    if (Kind == KEY_LONG) Facts->Long = true;
    if (Kind == KEY_FLOAT) {
        Facts->Float = true;
        if (Value.Float != Value.Float) Facts->NotANumber = true;
    }
    if (Kind == KEY_STRING) {
        Facts->String = true;
        NoteText(Facts, Value.Text);
    }
}

/* The two ways to the selection sort's order (SORT_PATH_NONE: no order was needed or the
   call stopped before its plan). */
enum SortPath : uint8_t {
    SORT_PATH_NONE = 0,
    SORT_PATH_CLASSES = 1, /* the fast path: classes of equal keys, replayed */
    SORT_PATH_SCAN = 2,    /* the scan over ranked keys, finished by classes once it may */
};

/* Why the plan took its path: the first fact that decides it, in ChoosePlan's order. */
enum PlanReason : uint8_t {
    PLAN_NONE = 0,
    PLAN_NUMBERS_WITHOUT_NAN,        /* classes: no text, no float that is not a number */
    PLAN_TEXTS_IN_TOTAL_PREORDER,    /* classes: texts (and numbers only without longs) */
    PLAN_LONGS_BELOW_TEXTS,          /* classes: longs beside texts none of which is numeric */
    PLAN_TEXTS_AGREE_WITH_VALUES,    /* classes: longs with texts that agree with their values */
    PLAN_TEXTS_IN_SMALL_CLUSTERS,    /* classes: split cores only in small clusters of texts */
    PLAN_TEXTS_IN_SCANNED_CLUSTERS,  /* classes: split cores in clusters, the large ones scanned */
    PLAN_NAN_AMONG_NUMBERS,          /* scan: a NaN equals every number */
    PLAN_FLOAT_BESIDE_TEXTS,         /* scan: a float equals every text */
    PLAN_TEXTS_NOT_TOTAL_PREORDER,   /* scan: texts of one core split by another's */
    PLAN_NUMERIC_TEXTS_BESIDE_LONGS, /* scan: numeric texts whose order is not their values' */
    PLAN_REASONS
};

/* The path one call takes and the fact that decided it. */
struct SortPlan {
    uint8_t Path;   /* SORT_PATH_CLASSES or SORT_PATH_SCAN */
    uint8_t Reason; /* PLAN_* */
};

/* The plan for keys with these facts: classes exactly when the comparison is a total
   preorder on them, which it is
   - for longs and floats, none of them not a number (keys without value rank below all
     others and never disturb it);
   - for texts exactly when no text of another core lies, in lexicographic order of the
     folded texts, strictly between two texts of one core: CompareStrings is that order,
     except that texts of one core (the text without its trailing spaces) are equal;
   - for longs and such texts when no text is numeric: every long then ranks below every
     text; or when the texts' own order is their order by value, the texts that are not
     numeric above every number (TextsAgreeWithValues): each key then compares as its place
     on one line, the numbers by value, the other texts after them in their own order.
   And classes, though no total preorder, for texts whose split cores lie only in small
   clusters (SortRank.h), beside keys without value and longs when no text is numeric:
   each cluster is then strictly ordered against every other key, and the replay follows
   the selection sort inside it (SortOrder.h); a cluster too large for the replay's own loop
   is ordered by the scan run on its keys alone (Sort.cpp's ScanCluster), where that scan
   fits the region.
   Otherwise the scan: a NaN is equal to every number and a float to every text, so either
   makes equality intransitive; texts of one core split by another core are equal to each
   other but not ordered alike against the text between them; a numeric text beside longs
   compares with them by value and with texts by bytes, and the two orders disagree. */
inline SortPlan ChoosePlan(const KeyFacts* Facts) {
    if (!Facts->String)
        return Facts->NotANumber ? SortPlan{SORT_PATH_SCAN, PLAN_NAN_AMONG_NUMBERS}
                                 : SortPlan{SORT_PATH_CLASSES, PLAN_NUMBERS_WITHOUT_NAN};
    if (Facts->Float) return {SORT_PATH_SCAN, PLAN_FLOAT_BESIDE_TEXTS};
    if (!Facts->TextsInTotalPreorder) {
        if (Facts->Long && Facts->NumericText) return {SORT_PATH_SCAN, PLAN_TEXTS_NOT_TOTAL_PREORDER};
        if (Facts->TextsInSmallClusters) return {SORT_PATH_CLASSES, PLAN_TEXTS_IN_SMALL_CLUSTERS};
        if (Facts->TextsInScannedClusters) return {SORT_PATH_CLASSES, PLAN_TEXTS_IN_SCANNED_CLUSTERS};
        return {SORT_PATH_SCAN, PLAN_TEXTS_NOT_TOTAL_PREORDER};
    }
    if (!Facts->Long) return {SORT_PATH_CLASSES, PLAN_TEXTS_IN_TOTAL_PREORDER};
    if (!Facts->NumericText) return {SORT_PATH_CLASSES, PLAN_LONGS_BELOW_TEXTS};
    if (Facts->TextsAgreeWithValues) return {SORT_PATH_CLASSES, PLAN_TEXTS_AGREE_WITH_VALUES};
    return {SORT_PATH_SCAN, PLAN_NUMERIC_TEXTS_BESIDE_LONGS};
}

/* Whether the comparison is a total preorder on keys with these facts: ChoosePlan's
   decision, for whoever needs the answer alone (the scan asks it of the keys it has left). */
inline bool KeysInTotalPreorder(const KeyFacts* Facts) {
    KeyFacts Preorder = *Facts;
    Preorder.TextsInSmallClusters = Preorder.TextsInScannedClusters = false; /* classes, but no total preorder */
    return ChoosePlan(&Preorder).Path == SORT_PATH_CLASSES;
}

#endif
