/* ArrayizeBytes: a one-dimensional array with one element for each byte of a text, each a
   one-byte string of its own; an empty text gives one element holding a blank. The
   argument's text is only read: the elements are made from a copy of it. */
#include "ArrayAccess.h"
#include "Platform.h"
#include "Scratch.h"
#include "Workers.h"
#include "ZorbelStrings.h"

namespace {

/* The most elements a dimension can hold: its size is 16 bits. */
constexpr int32_t MaxDimensionSize = 0xFFFF;

/* What an empty text splits into. */
const char EmptyTextStandIn[] = " ";

/* Gives each of the Length elements at Elements a new string of the byte of Text at its
   position. Stops at the first failed store (104), leaving the error recorded. */
void StoreEachByte(xCommonStruct* Common, const char* Text, arrayvariable* Elements,
                   int32_t Length) {
    char OneByte[2] = {0, 0};
    for (int32_t i = 0; i < Length; ++i) {
        OneByte[0] = Text[i];
        if (!PutArrayString(Common, &Elements[i], OneByte)) return;
    }
}

}  // namespace

/* Needs a zero-terminated Text. Fills *Bytes with the array; the result is an error when an
   element was not stored: 102 (code -1) for a text longer than a dimension can hold,
   before anything is made; 913/915 for either buffer, before any request; 104 from the
   store that failed, later bytes not tried. */
void ArrayizeBytes(xCommonStruct* Common, const char* Text, resultants2* Bytes) {
    if (Text[0] == 0) Text = EmptyTextStandIn;
    const int32_t Length = lstrlenA(Text);
    if (Length > MaxDimensionSize) {
        RecordError(Common, IDS_BAD_DIMENSIONS, ERRTYPE_SCRIPT);
        return;
    }
    char* Copy = static_cast<char*>(GetBufferOfItems(Common, Length + 1u, 1));
    if (!Copy) return;
    lstrcpyA(Copy, Text);
    Bytes->lpBuffer =
        static_cast<arrayvariable*>(GetBufferOfItems(Common, Length, sizeof(arrayvariable)));
    if (!Bytes->lpBuffer) return;
    Bytes->wDim[0] = static_cast<uint16_t>(Length);
    for (int d = 1; d < MaxDims; ++d) Bytes->wDim[d] = 0;
    Bytes->cDims = 1;
    Bytes->cFlags = 0;
    StoreEachByte(Common, Copy, Bytes->lpBuffer, Length);
}
