/* ArrayResize: a re-dimensioned copy of an array. An element whose subscripts exist in both
   the old and the new shape is copied (a string gets a handle of its own); every other
   element gets the initial value. The argument records and the old array are only read. */
#include <cstring>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "Workers.h"
#include "ZorbelStrings.h"

namespace {

/* Where the arguments are: the old array, the initial value, then the sizes. */
constexpr int32_t OLD_ARRAY_ARG = 0;
constexpr int32_t INITIAL_ARG = 1;
constexpr int32_t FIRST_SIZE_ARG = 2;

/* Ainittype of an element the build has not set yet. */
constexpr int32_t UNFILLED = -1;

/* The new sizes from the size records into Shape: the low 16 bits of x, unsigned, a
   missing record counting as 0; cDims the number of sizes before the first 0. */
void ReadNewShape(int32_t nArgCount, const vipervariable* lpvvArg, resultants2* Shape) {
    Shape->cDims = 0;
    bool Counting = true;
    for (int32_t d = 0; d < MaxDims; ++d) {
        const int32_t Arg = FIRST_SIZE_ARG + d;
        Shape->wDim[d] = Arg < nArgCount ? static_cast<uint16_t>(lpvvArg[Arg].x) : 0;
        Counting = Counting && Shape->wDim[d] != 0;
        if (Counting) ++Shape->cDims;
    }
}

/* The old array's descriptor: the 20 bytes of its record, never the bytes after them. */
void ReadOldArray(const vipervariable* Record, resultants2* Old) {
    std::memset(Old, 0, sizeof *Old);
    std::memcpy(Old, Record, sizeof *Record);
}

/* Records between two elements whose subscripts differ by one in dimension Dim (from 0). */
uint32_t StrideOf(const resultants2* Array, unsigned Dim) {
    uint32_t Stride = 1;
    for (unsigned d = Dim + 1; d < CountedDims(Array); ++d) Stride *= Array->wDim[d];
    return Stride;
}

/* Copies Count records, the k-th of From's run (FromStride apart) to the k-th of To's run
   (ToStride apart); a copied string gets a new handle for its text. Returns false at the
   first failed fetch (103) or store (104), with its error recorded. */
bool CopyRun(xCommonStruct* Common, const arrayvariable* From, uint32_t FromStride,
             arrayvariable* To, uint32_t ToStride, uint32_t Count) {
    for (uint32_t k = 0; k < Count; ++k) {
        const arrayvariable* Source = From + k * FromStride;
        arrayvariable* Target = To + k * ToStride;
        std::memcpy(Target, Source, sizeof *Target);
        if (!(Target->Ainittype & WIL_STRING)) continue;
        const char* Text = GetArrayString(Common, Source);
        if (!Text || !PutArrayString(Common, Target, Text)) return false;
    }
    return true;
}

/* Steps the subscripts S[0..Dims-1] like an odometer within Limit, the last fastest.
   Returns false when every combination has been visited. */
bool NextRow(uint16_t S[], const uint16_t Limit[], unsigned Dims) {
    for (unsigned d = Dims; d-- > 0;) {
        if (++S[d] < Limit[d]) return true;
        S[d] = 0;
    }
    return false;
}

/* Copies every element whose subscripts lie within both shapes in the dimensions they
   share (0 in every further one), in storage order: one run along the last shared
   dimension per row. An old array without dimensions or without elements gives nothing.
   Returns false when a fetch or store failed (the error is recorded). */
bool CopySharedElements(xCommonStruct* Common, const resultants2* Old, resultants2* New) {
    const unsigned Shared = CountedDims(Old) < New->cDims ? CountedDims(Old) : New->cDims;
    if (Shared == 0 || ArrayElementCount(Old) == 0) return true;
    uint16_t Limit[MaxDims] = {0, 0, 0, 0, 0};
    for (unsigned d = 0; d < Shared; ++d)
        Limit[d] = Old->wDim[d] < New->wDim[d] ? Old->wDim[d] : New->wDim[d];
    const unsigned Last = Shared - 1;
    const uint32_t OldStride = StrideOf(Old, Last), NewStride = StrideOf(New, Last);
    uint16_t S[MaxDims] = {0, 0, 0, 0, 0};
    do {
        const arrayvariable* From = ArrayElement(Old, S[0], S[1], S[2], S[3], S[4]);
        arrayvariable* To = ArrayElement(New, S[0], S[1], S[2], S[3], S[4]);
        if (From && To && !CopyRun(Common, From, OldStride, To, NewStride, Limit[Last]))
            return false;
    } while (NextRow(S, Limit, Last));
    return true;
}

/* Fills the unset elements with new strings of Text, one handle each; returns at the first
   failed store (104). */
void FillWithString(xCommonStruct* Common, const char* Text, arrayvariable* Elements,
                    uint32_t Count) {
    for (uint32_t i = 0; i < Count; ++i)
        if (Elements[i].Ainittype == UNFILLED && !PutArrayString(Common, &Elements[i], Text))
            return;
}

/* Fills the unset elements with the float Value: type 0x20 and Aflt only. */
void FillWithFloat(double Value, arrayvariable* Elements, uint32_t Count) {
    for (uint32_t i = 0; i < Count; ++i) {
        if (Elements[i].Ainittype != UNFILLED) continue;
        Elements[i].Ainittype = WIL_FLOAT;
        Elements[i].Aflt = Value;
    }
}

/* Fills the unset elements with the long Value and the type bits Type: Ax and Ainittype. */
void FillWithLong(int32_t Value, int32_t Type, arrayvariable* Elements, uint32_t Count) {
    for (uint32_t i = 0; i < Count; ++i) {
        if (Elements[i].Ainittype != UNFILLED) continue;
        Elements[i].Ainittype = Type;
        Elements[i].Ax = Value;
    }
}

/* Sets every element the copy left unset from the initial value's record, its type bits
   tested string, float, long: a long keeps the record's bits; any other kind gives the
   long 0 of type 1. */
void FillUnset(xCommonStruct* Common, const vipervariable* Initial, arrayvariable* Elements,
               uint32_t Count) {
    const int32_t InitialType = Initial->inittype;
    if (InitialType & WIL_STRING)
        FillWithString(Common, Initial->lpstr, Elements, Count);
    else if (InitialType & WIL_FLOAT)
        FillWithFloat(Initial->flt, Elements, Count);
    else if (InitialType & WIL_LONG)
        FillWithLong(Initial->x, InitialType, Elements, Count);
    else
        FillWithLong(0, WIL_LONG, Elements, Count);
}

}  // namespace

/* Needs the records the interpreter gave, nArgCount of them. Leaves 'A' and the new array
   in Common->Array (cFlags that of the old array), or an error: 102 (code -1) when the
   sizes give no element or more than one buffer can hold, before anything is allocated;
   913/915 for the storage; 103/104 from the copy, which then ends without a fill; 104
   from the fill. */
void ArrayResize(xCommonStruct* Common, int32_t nArgCount, const vipervariable* lpvvArg) {
    Common->Type = RESULT_ARRAY;
    resultants2* New = &Common->Array;
    ReadNewShape(nArgCount, lpvvArg, New);
    const uint64_t Total = ArrayElementCount(New);
    if (Total < 1 || Total > MaxBufferBytes / sizeof(arrayvariable)) {
        RecordError(Common, IDS_BAD_DIMENSIONS, ERRTYPE_SCRIPT);
        return;
    }
    resultants2 Old;
    ReadOldArray(&lpvvArg[OLD_ARRAY_ARG], &Old);
    New->cFlags = Old.cFlags;
    New->lpBuffer =
        static_cast<arrayvariable*>(GetBufferOfItems(Common, Total, sizeof(arrayvariable)));
    if (!New->lpBuffer) return;
    const uint32_t Count = static_cast<uint32_t>(Total);
    for (uint32_t i = 0; i < Count; ++i) New->lpBuffer[i].Ainittype = UNFILLED;
    if (!CopySharedElements(Common, &Old, New)) return;
    FillUnset(Common, &lpvvArg[INITIAL_ARG], New->lpBuffer, Count);
}
