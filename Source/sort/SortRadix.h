/* The radix sorts under the sort's ranking and its fast path: 16-bit item numbers by 64-bit
   keys, least significant digit first, stable. Keys that leave their low 16 bits free (longs,
   text prefixes, the high 48 bits of doubles) travel packed with their items, eleven bits a
   pass (every key the ranking sorts is of that form: doubles go packed, SortRank.h). A pass
   whose digit is the same in every key is skipped. No allocation: the caller gives both arrays. */
#ifndef ZORBEL_SORT_RADIX_H
#define ZORBEL_SORT_RADIX_H

#include <cstdint>

/* Count pairs: Key[i] is the sort key of the item numbered Item[i]. */
struct RadixPairs {
    uint64_t* Key;
    uint16_t* Item;
};

/* Keys whose low 16 bits are free are sorted packed: the item number in those bits, one
   64-bit word a pair, by digits of PackedBits over bits 16 to 63. */
constexpr uint32_t PackedBits = 11;
constexpr uint32_t PackedValues = 1u << PackedBits;
constexpr uint32_t PackedDigits = (48 + PackedBits - 1) / PackedBits;

template <uint32_t Digit>
inline uint32_t PackedDigit(uint64_t Packed) {
    constexpr uint32_t Shift = 16 + PackedBits * Digit;
    const uint32_t Word = Shift < 32 ? static_cast<uint32_t>(Packed) : static_cast<uint32_t>(Packed >> 32);
    constexpr uint32_t InWord = Shift % 32;
    uint32_t Value = Word >> InWord;
    if (Shift < 32 && InWord + PackedBits > 32)
        Value |= static_cast<uint32_t>(Packed >> 32) << (32 - InWord);
    return Value & (PackedValues - 1);
}

/* One stable pass over packed pairs by digit Digit, from From into To: the digit's counts,
   then the pairs to their places. */
template <uint32_t Digit>
void ScatterPacked(const uint64_t* From, uint64_t* To, uint32_t Count) {
    uint32_t Next[PackedValues];
    for (uint32_t Value = 0; Value < PackedValues; ++Value) Next[Value] = 0;
    for (uint32_t i = 0; i < Count; ++i) ++Next[PackedDigit<Digit>(From[i])];
    for (uint32_t Value = 0, Sum = 0; Value < PackedValues; ++Value) {
        const uint32_t Here = Next[Value];
        Next[Value] = Sum;
        Sum += Here;
    }
    for (uint32_t i = 0; i < Count; ++i) To[Next[PackedDigit<Digit>(From[i])]++] = From[i];
}

inline void ScatterPackedDigit(uint32_t Digit, const uint64_t* From, uint64_t* To, uint32_t Count) {
    static_assert(PackedDigits == 5, "one case for each digit");
    switch (Digit) {
        case 0: ScatterPacked<0>(From, To, Count); break;
        case 1: ScatterPacked<1>(From, To, Count); break;
        case 2: ScatterPacked<2>(From, To, Count); break;
        case 3: ScatterPacked<3>(From, To, Count); break;
        default: ScatterPacked<4>(From, To, Count); break;
    }
}

/* The bits above the low 16 in which the Count packed words differ. */
inline uint64_t VaryingBits(const uint64_t* Words, uint32_t Count) {
    uint32_t OrLow = 0, OrHigh = 0, AndLow = ~0u, AndHigh = ~0u;
    for (uint32_t i = 0; i < Count; ++i) {
        const uint32_t Low = static_cast<uint32_t>(Words[i]), High = static_cast<uint32_t>(Words[i] >> 32);
        OrLow |= Low;
        AndLow &= Low;
        OrHigh |= High;
        AndHigh &= High;
    }
    return (static_cast<uint64_t>(OrHigh & ~AndHigh) << 32) | ((OrLow & ~AndLow) & ~0xFFFFu);
}

/* Sorts Count packed words (a key above, an item number in the low 16 bits) by key,
   stable, with Spare as room for as many: a pass of PackedBits for each digit in which the
   keys differ. Returns whichever of Words and Spare holds them sorted. */
inline uint64_t* SortPackedWords(uint64_t* Words, uint64_t* Spare, uint32_t Count) {
    const uint64_t Varying = VaryingBits(Words, Count);
    for (uint32_t Digit = 0; Digit < PackedDigits; ++Digit) {
        if (((Varying >> (16 + PackedBits * Digit)) & (PackedValues - 1)) == 0) continue;
        ScatterPackedDigit(Digit, Words, Spare, Count);
        uint64_t* Done = Spare;
        Spare = Words;
        Words = Done;
    }
    return Words;
}

/* Sorts Count pairs given packed in First->Key (each key with its item number in the low 16
   bits) by key, stable, with *Second as room for as many (SortPackedWords). Returns
   whichever of the two holds the sorted pairs, unpacked into Key (low 16 bits cleared) and
   Item. */
inline RadixPairs* PackedRadixSort(RadixPairs* First, RadixPairs* Second, uint32_t Count) {
    if (SortPackedWords(First->Key, Second->Key, Count) != First->Key) {
        RadixPairs* Done = Second;
        Second = First;
        First = Done;
    }
    for (uint32_t i = 0; i < Count; ++i) {
        First->Item[i] = static_cast<uint16_t>(First->Key[i]);
        First->Key[i] &= ~0xFFFFull;
    }
    return First;
}

#endif
