/* An array as its descriptor tells it: how many element records it has, how far apart the
   slices along its first dimension lie, and the descriptor taken from a value record and
   written back into one. Shared by the library, the interpreter stand-in and the tests;
   no element is read here. */
#ifndef ZORBEL_ARRAY_VIEW_H
#define ZORBEL_ARRAY_VIEW_H

#include <cstdint>
#include <cstring>

#include "HostRecords.h"

/* The most dimensions an array can have: the number of wDim entries. */
constexpr int MaxDims = 5;

/* The dimensions that count: cDims, but never more than the five wDim entries. */
inline unsigned CountedDims(const resultants2* Array) {
    return Array->cDims < MaxDims ? Array->cDims : MaxDims;
}

/* The number of element records of the array: the product of its counted sizes, with the
   first size always a factor (cDims 0 or 1 counts wDim[0]). Five sizes can exceed 64 bits
   (8192^4 x 4096 is 2^64): a product that does not fit gives UINT64_MAX, never a wrapped
   small count. */
inline uint64_t ArrayElementCount(const resultants2* Array) {
    uint64_t Count = Array->wDim[0];
    for (unsigned d = 1; d < CountedDims(Array); ++d) {
        const uint64_t Size = Array->wDim[d];
        Count = Size != 0 && Count > UINT64_MAX / Size ? UINT64_MAX : Count * Size;
    }
    return Count;
}

/* Records from one slice along the first dimension to the next: the product of the later
   counted sizes (1 for an array of one dimension or none). */
inline uint64_t SliceRecords(const resultants2* Array) {
    uint64_t Records = 1;
    for (unsigned d = 1; d < CountedDims(Array); ++d) Records *= Array->wDim[d];
    return Records;
}

/* The descriptor of an array record: its 20 bytes, never the bytes after them (for an
   argument they belong to the next one); vorigin and the padding are 0. The element
   storage stays the interpreter's. */
inline void ReadArrayRecord(const vipervariable* Record, resultants2* Array) {
    std::memset(Array, 0, sizeof *Array);
    std::memcpy(Array, Record, sizeof *Record);
}

/* The record that hands the array over: the sizes, cDims and cFlags in flt and x, inittype
   0x100 and lpBuffer in lpstr. The descriptor's inittype and vorigin are not carried. */
inline void WriteArrayRecord(const resultants2* Array, vipervariable* Record) {
    std::memcpy(Record, Array, offsetof(resultants2, inittype));
    Record->inittype = WIL_ARRAY;
    Record->lpstr = reinterpret_cast<char*>(Array->lpBuffer);
}

/* The array as the walks along its first dimension (sorting, joining) see it: one without
   dimensions is one of a single dimension and no elements. */
inline resultants2 ItemsView(const resultants2* Array) {
    resultants2 Items = *Array;
    if (Items.cDims == 0) {
        Items.cDims = 1;
        Items.wDim[0] = 0;
    }
    return Items;
}

static_assert(offsetof(resultants2, inittype) == 12, "the sizes, cDims and cFlags take 12 bytes");

#endif
