/* The comparison of two keys by their kinds, as the interpreter's sort makes it, written
   out plainly: the table the library's ranking (SortRank.h) and its scan's views
   (SortViews.h) turn into small integers, and that the tests and the benchmark hold them to.
   The library never calls it. */
#ifndef ZORBEL_TESTS_KEY_COMPARISON_H
#define ZORBEL_TESTS_KEY_COMPARISON_H

#include <cstdint>

#include "Compare.h"
#include "SortKeys.h"

/* The keys of one call: Value[k] and Kind[k] for key k, and the case mode of the texts. */
struct SortKeys {
    KeyValue* Value;
    uint8_t* Kind;
    bool NoCase;
};

/* Two numbers: 1 when A is less, 2 when greater, 0 otherwise (also when either is not a
   number). A long converts to a double exactly. */
inline int32_t CompareNumbers(double A, double B) {
    if (A < B) return CMP_LESS;
    if (A > B) return CMP_GREATER;
    return CMP_EQUAL;
}

inline double NumberOf(uint8_t Kind, const KeyValue& Value) {
    return Kind == KEY_LONG ? static_cast<double>(Value.Long) : Value.Float;
}

/* Two keys of which at least one is a string and neither is without value. A string and a
   float are never ordered against each other. */
inline int32_t CompareWithText(uint8_t LowKind, const KeyValue& Low, uint8_t NextKind,
                               const KeyValue& Next, bool NoCase) {
    if (LowKind == KEY_FLOAT || NextKind == KEY_FLOAT) return CMP_EQUAL;
    if (LowKind == KEY_LONG) return CompareLong2String(Low.Long, Next.Text);
    if (NextKind == KEY_LONG) return CompareString2Long(Low.Text, Next.Long);
    return CompareStrings(Low.Text, Next.Text, NoCase);
}

/* The code of key Low against key Next, by their kinds (rows Low, columns Next):

       Low \ Next   none   long                float          string
       none          0      1                   1              1
       long          2      as numbers          as numbers     CompareLong2String
       float         2      as numbers          as numbers     0
       string        2      CompareString2Long  0              CompareStrings

   As numbers: 1 less, 2 greater, 0 equal, and 0 when either is not a number; a long
   converts to a double exactly. A text that is not numeric ranks above every long.
   Invariants the ranking and the plan rest on: the code of Next against Low is this one
   mirrored (1 and 2 exchanged); equality (0) is reflexive but not transitive (a NaN equals
   every number, a float every text); restricted to one kind it is a total preorder except
   for NaN among floats and for texts of one core split by another core. Makes no request
   and cannot fail. */
inline int32_t CompareKeys(const SortKeys* Keys, uint32_t Low, uint32_t Next) {
    const uint8_t LowKind = Keys->Kind[Low];
    const uint8_t NextKind = Keys->Kind[Next];
    if (LowKind == KEY_NONE || NextKind == KEY_NONE) {
        if (LowKind == NextKind) return CMP_EQUAL;
        return LowKind == KEY_NONE ? CMP_LESS : CMP_GREATER;
    }
    const KeyValue& LowValue = Keys->Value[Low];
    const KeyValue& NextValue = Keys->Value[Next];
    if (LowKind == KEY_STRING || NextKind == KEY_STRING)
        return CompareWithText(LowKind, LowValue, NextKind, NextValue, Keys->NoCase);
    return CompareNumbers(NumberOf(LowKind, LowValue), NumberOf(NextKind, NextValue));
}

#endif
