/* The radix sort under the sort's ranking and its fast path: 16-bit item numbers by 64-bit
   keys, least significant byte first, eight bits a pass, stable. A pass whose byte is the
   same in every key is skipped, so 32-bit keys cost four passes. No allocation: the caller
   gives both arrays. */
#ifndef ZORBEL_SORT_RADIX_H
#define ZORBEL_SORT_RADIX_H

#include <cstdint>

/* Count pairs: Key[i] is the sort key of the item numbered Item[i]. */
struct RadixPairs {
    uint64_t* Key;
    uint16_t* Item;
};

/* Bytes of one set of pairs for Count items, a multiple of 8. */
inline uint32_t RadixPairsBytes(uint32_t Count) {
    return (Count * (sizeof(uint64_t) + sizeof(uint16_t)) + 7u) & ~7u;
}

/* Places the pairs in Buffer (8-byte aligned, RadixPairsBytes(Count) bytes), keys first. */
inline void BindRadixPairs(RadixPairs* Pairs, void* Buffer, uint32_t Count) {
    Pairs->Key = static_cast<uint64_t*>(Buffer);
    Pairs->Item = reinterpret_cast<uint16_t*>(Pairs->Key + Count);
}

/* Byte Place (0 the lowest) of Key, from its two 32-bit halves (no 64-bit shift on i686). */
inline uint32_t KeyByte(uint64_t Key, uint32_t Place) {
    const uint32_t Half = Place < 4 ? static_cast<uint32_t>(Key) : static_cast<uint32_t>(Key >> 32);
    return (Half >> (8 * (Place & 3))) & 0xFFu;
}

/* Counts of each byte value at each byte place of the keys. */
struct RadixCounts {
    uint32_t Of[8][256];
};

inline void CountKeyBytes(const uint64_t* Key, uint32_t Count, RadixCounts* Counts) {
    for (uint32_t Place = 0; Place < 8; ++Place)
        for (uint32_t Value = 0; Value < 256; ++Value) Counts->Of[Place][Value] = 0;
    for (uint32_t i = 0; i < Count; ++i) {
        const uint32_t Low = static_cast<uint32_t>(Key[i]);
        const uint32_t High = static_cast<uint32_t>(Key[i] >> 32);
        for (uint32_t Place = 0; Place < 4; ++Place) {
            ++Counts->Of[Place][(Low >> (8 * Place)) & 0xFFu];
            ++Counts->Of[Place + 4][(High >> (8 * Place)) & 0xFFu];
        }
    }
}

/* One stable pass: the pairs of From by byte Place into To, Counts being that byte's counts. */
inline void ScatterByByte(const RadixPairs* From, RadixPairs* To, uint32_t Count, uint32_t Place,
                          const uint32_t Counts[256]) {
    uint32_t Next[256];
    for (uint32_t Value = 0, Sum = 0; Value < 256; ++Value) {
        Next[Value] = Sum;
        Sum += Counts[Value];
    }
    for (uint32_t i = 0; i < Count; ++i) {
        const uint64_t Key = From->Key[i];
        const uint32_t Slot = Next[KeyByte(Key, Place)]++;
        To->Key[Slot] = Key;
        To->Item[Slot] = From->Item[i];
    }
}

/* Bits of a narrow digit, and the counts of the three digits of 32-bit keys. */
constexpr uint32_t NarrowBits = 11;
constexpr uint32_t NarrowValues = 1u << NarrowBits;

struct NarrowCounts {
    uint32_t Of[3][NarrowValues];
};

inline uint32_t NarrowDigit(uint64_t Key, uint32_t Digit) {
    return (static_cast<uint32_t>(Key) >> (NarrowBits * Digit)) & (NarrowValues - 1);
}

/* One stable pass over keys whose high halves are all equal, by narrow digit Digit. */
inline void ScatterByNarrowDigit(const RadixPairs* From, RadixPairs* To, uint32_t Count,
                                 uint32_t Digit, const uint32_t Counts[NarrowValues]) {
    uint32_t Next[NarrowValues];
    for (uint32_t Value = 0, Sum = 0; Value < NarrowValues; ++Value) {
        Next[Value] = Sum;
        Sum += Counts[Value];
    }
    const uint32_t Shift = NarrowBits * Digit;
    for (uint32_t i = 0; i < Count; ++i) {
        const uint64_t Key = From->Key[i];
        const uint32_t Slot = Next[(static_cast<uint32_t>(Key) >> Shift) & (NarrowValues - 1)]++;
        To->Key[Slot] = Key;
        To->Item[Slot] = From->Item[i];
    }
}

/* Whether every key has the high half of the first. */
inline bool HighHalvesEqual(const uint64_t* Key, uint32_t Count) {
    const uint32_t High = static_cast<uint32_t>(Key[0] >> 32);
    uint32_t Differ = 0;
    for (uint32_t i = 1; i < Count; ++i) Differ |= static_cast<uint32_t>(Key[i] >> 32) ^ High;
    return Differ == 0;
}

/* The sort of keys whose high halves are equal: three passes of eleven bits at most. */
inline RadixPairs* NarrowRadixSort(RadixPairs* First, RadixPairs* Second, uint32_t Count) {
    NarrowCounts Counts;
    for (uint32_t Digit = 0; Digit < 3; ++Digit)
        for (uint32_t Value = 0; Value < NarrowValues; ++Value) Counts.Of[Digit][Value] = 0;
    for (uint32_t i = 0; i < Count; ++i) {
        const uint32_t Low = static_cast<uint32_t>(First->Key[i]);
        ++Counts.Of[0][Low & (NarrowValues - 1)];
        ++Counts.Of[1][(Low >> NarrowBits) & (NarrowValues - 1)];
        ++Counts.Of[2][Low >> (2 * NarrowBits)];
    }
    const uint64_t Any = First->Key[0];
    for (uint32_t Digit = 0; Digit < 3; ++Digit) {
        if (Counts.Of[Digit][NarrowDigit(Any, Digit)] == Count) continue;
        ScatterByNarrowDigit(First, Second, Count, Digit, Counts.Of[Digit]);
        RadixPairs* Done = Second;
        Second = First;
        First = Done;
    }
    return First;
}

/* Sorts the Count pairs of *First by key, stable, with *Second as room for as many pairs.
   Returns whichever of the two holds the sorted pairs; the other holds nothing of use.
   Keys that differ only in their low 32 bits take three passes of eleven bits; others
   eight passes of eight, less those whose byte is the same in every key. */
inline RadixPairs* RadixSort(RadixPairs* First, RadixPairs* Second, uint32_t Count) {
    if (Count < 2) return First;
    if (HighHalvesEqual(First->Key, Count)) return NarrowRadixSort(First, Second, Count);
    RadixCounts Counts;
    CountKeyBytes(First->Key, Count, &Counts);
    const uint64_t Any = First->Key[0];
    for (uint32_t Place = 0; Place < 8; ++Place) {
        if (Counts.Of[Place][KeyByte(Any, Place)] == Count) continue; /* one value: no order */
        ScatterByByte(First, Second, Count, Place, Counts.Of[Place]);
        RadixPairs* Done = Second;
        Second = First;
        First = Done;
    }
    return First;
}

#endif
