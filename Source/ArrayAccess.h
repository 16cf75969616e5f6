/* Reaching the elements of a WIL array: addressing by subscripts, the kind of an element,
   and reading or writing a string element through the interpreter's string store. These are
   the only places in the library that make services requests 0x29 and 0x2A. What the
   descriptor alone tells (counts, strides) is in ArrayView.h. */
#ifndef ZORBEL_ARRAY_ACCESS_H
#define ZORBEL_ARRAY_ACCESS_H

#include <cstdint>

#include "ArrayView.h"
#include "Common.h"

/* Kinds ArrayItemType reports. */
enum : int32_t {
    ITEM_NONE = -1,
    ITEM_LONG = WIL_LONG,
    ITEM_STRING = WIL_STRING,
    ITEM_FLOAT = WIL_FLOAT,
};

/* Element records a copy moves at a time before it looks for strings among them: a block
   that stays in the first-level cache meanwhile. */
constexpr uint32_t CopyChunkRecords = 256;

/* The first k from Start on, below Count, whose record Records[k x Stride] has the string
   bit; Count when there is none. */
uint32_t NextStringElement(const arrayvariable* Records, uint32_t Stride, uint32_t Start,
                           uint32_t Count);

/* The record of the element at subscripts s0..s4, or null when a subscript of a counted
   dimension is not below its size. Subscripts beyond cDims are ignored. Records nothing. */
arrayvariable* ArrayElement(const resultants2* arr, uint16_t s0, uint16_t s1, uint16_t s2,
                            uint16_t s3, uint16_t s4);

/* 2 string, 1 long, 0x20 float (bits tested in that order), -1 no value. Inline: the sort
   asks it of every key as it reads them. */
inline int32_t ArrayItemType(const arrayvariable* ArrayItem) {
    const int32_t Bits = ArrayItem->Ainittype;
    if (Bits & WIL_STRING) return ITEM_STRING;
    if (Bits & WIL_LONG) return ITEM_LONG;
    if (Bits & WIL_FLOAT) return ITEM_FLOAT;
    return ITEM_NONE;
}

/* The empty text passed for every text argument a request does not use. */
inline constexpr char RequestEmptyText[] = "";

/* Records error 103, code -3, for a fetch the interpreter refused; returns null. */
const char* RefusedString(xCommonStruct* Common);

/* The text of the element's string handle (request 0x29), or null with error 103, code -3.
   The interpreter keeps the text readable and unchanged until the call returns. Inline:
   the sort fetches every text key once, and the call is most of a fetch's own work. */
inline const char* GetArrayString(xCommonStruct* Common, const arrayvariable* ArrayItem) {
    const int32_t Answer = Common->lpfnDllServices(Common->hBatData, DLLSVC_GET_STRING, RequestEmptyText,
                                                   RequestEmptyText, 0, ArrayItem->Astrptr);
    if (Answer == 0) return RefusedString(Common);
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(Answer)));
}

/* Makes a new string from Text (request 0x2A) and stores it in the element: Ainittype
   exactly 2, Astrptr the new handle; Aflt and Ax untouched. Returns the handle, or 0 with
   error 104, code -3, and the element unchanged. */
uint32_t PutArrayString(xCommonStruct* Common, arrayvariable* ArrayItem, const char* Text);

#endif
