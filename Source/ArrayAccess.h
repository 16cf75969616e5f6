/* Reaching the elements of a WIL array: addressing by subscripts, the kind of an element,
   and reading or writing a string element through the interpreter's string store. These are
   the only places in the library that make services requests 0x29 and 0x2A. */
#ifndef ZORBEL_ARRAY_ACCESS_H
#define ZORBEL_ARRAY_ACCESS_H

#include <cstdint>

#include "Common.h"

/* Kinds ArrayItemType reports. */
enum : int32_t {
    ITEM_NONE = -1,
    ITEM_LONG = WIL_LONG,
    ITEM_STRING = WIL_STRING,
    ITEM_FLOAT = WIL_FLOAT,
};

/* The most dimensions an array can have: the number of wDim entries. */
constexpr int MaxDims = 5;

/* The dimensions that count: cDims, but never more than the five wDim entries. */
inline unsigned CountedDims(const resultants2* arr) {
    return arr->cDims < MaxDims ? arr->cDims : MaxDims;
}

/* The descriptor of an array argument: the 20 bytes of its record, never the bytes after
   them (they belong to the next argument); vorigin and the padding are 0. The element
   storage stays the interpreter's. */
void ReadArrayRecord(const vipervariable* Record, resultants2* Array);

/* Element records a copy moves at a time before it looks for strings among them: a block
   that stays in the first-level cache meanwhile. */
constexpr uint32_t CopyChunkRecords = 256;

/* The first k from Start on, below Count, whose record Records[k x Stride] has the string
   bit; Count when there is none. */
uint32_t NextStringElement(const arrayvariable* Records, uint32_t Stride, uint32_t Start,
                           uint32_t Count);

/* The number of element records of the array: the product of its counted sizes, with the
   first size always a factor (cDims 0 or 1 counts wDim[0]). Five sizes can exceed 64 bits
   (8192^4 x 4096 is 2^64): a product that does not fit gives UINT64_MAX, never a wrapped
   small count. */
uint64_t ArrayElementCount(const resultants2* arr);

/* The record of the element at subscripts s0..s4, or null when a subscript of a counted
   dimension is not below its size. Subscripts beyond cDims are ignored. Records nothing. */
arrayvariable* ArrayElement(const resultants2* arr, uint16_t s0, uint16_t s1, uint16_t s2,
                            uint16_t s3, uint16_t s4);

/* 2 string, 1 long, 0x20 float (bits tested in that order), -1 no value. */
int32_t ArrayItemType(const arrayvariable* ArrayItem);

/* The text of the element's string handle (request 0x29), or null with error 103, code -3.
   The interpreter keeps the text readable and unchanged until the call returns. */
const char* GetArrayString(xCommonStruct* Common, const arrayvariable* ArrayItem);

/* Makes a new string from Text (request 0x2A) and stores it in the element: Ainittype
   exactly 2, Astrptr the new handle; Aflt and Ax untouched. Returns the handle, or 0 with
   error 104, code -3, and the element unchanged. */
uint32_t PutArrayString(xCommonStruct* Common, arrayvariable* ArrayItem, const char* Text);

#endif
