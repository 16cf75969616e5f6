/* ArrayResize: a re-dimensioned copy of an array. An element whose subscripts exist in both
   the old and the new shape is copied (a string gets a handle of its own); every other
   element gets the initial value. The old array is only read. */
#include <cstring>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "Workers.h"
#include "ZorbelStrings.h"

namespace {

/* The new shape from Sizes into Shape: cDims the number of sizes before the first 0. */
void TakeNewShape(const uint16_t Sizes[MaxDims], resultants2* Shape) {
    Shape->cDims = 0;
    bool Counting = true;
    for (int32_t d = 0; d < MaxDims; ++d) {
        Shape->wDim[d] = Sizes[d];
        Counting = Counting && Sizes[d] != 0;
        if (Counting) ++Shape->cDims;
    }
}

/* Records between two elements whose subscripts differ by one in dimension Dim (from 0). */
uint32_t StrideOf(const resultants2* Array, unsigned Dim) {
    uint32_t Stride = 1;
    for (unsigned d = Dim + 1; d < CountedDims(Array); ++d) Stride *= Array->wDim[d];
    return Stride;
}

/* Copies Count records, the k-th of From's run (FromStride apart) to the k-th of To's run
   (ToStride apart): one block copy when both runs are contiguous. */
void CopyRecords(const arrayvariable* From, uint32_t FromStride, arrayvariable* To,
                 uint32_t ToStride, uint32_t Count) {
    if (FromStride == 1 && ToStride == 1) {
        std::memcpy(To, From, Count * sizeof *To);
        return;
    }
    for (uint32_t k = 0; k < Count; ++k) To[k * ToStride] = From[k * FromStride];
}

/* Gives every string among Count copied records (the k-th at To + k x ToStride, copied
   from From + k x FromStride), in order, a new handle for its text. The type bits are read
   in the source, which the copy matches (and which the copy has not just written). Returns
   false at the first failed fetch (103) or store (104), with its error recorded. */
bool NewHandlesForStrings(xCommonStruct* Common, const arrayvariable* From, uint32_t FromStride,
                          arrayvariable* To, uint32_t ToStride, uint32_t Count) {
    for (uint32_t k = NextStringElement(From, FromStride, 0, Count); k < Count;
         k = NextStringElement(From, FromStride, k + 1, Count)) {
        const char* Text = GetArrayString(Common, From + k * FromStride);
        if (!Text || !PutArrayString(Common, To + k * ToStride, Text)) return false;
    }
    return true;
}

/* Copies a run of Count records as CopyRecords does, a chunk at a time, and gives each
   chunk's strings their handles while the chunk is fresh in the cache: in storage order,
   as after one copy of the whole run. Returns false at the first failed fetch or store. */
bool CopyRun(xCommonStruct* Common, const arrayvariable* From, uint32_t FromStride,
             arrayvariable* To, uint32_t ToStride, uint32_t Count) {
    for (uint32_t Done = 0; Done < Count; Done += CopyChunkRecords) {
        const uint32_t Chunk = Count - Done < CopyChunkRecords ? Count - Done : CopyChunkRecords;
        const arrayvariable* Source = From + Done * FromStride;
        arrayvariable* Target = To + Done * ToStride;
        CopyRecords(Source, FromStride, Target, ToStride, Chunk);
        if (!NewHandlesForStrings(Common, Source, FromStride, Target, ToStride, Chunk))
            return false;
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

/* The elements the copy fills: subscripts below Limit in the first Shared dimensions and
   0 in every further one. Shared is 0 when nothing is copied. */
struct SharedBox {
    unsigned Shared;
    uint16_t Limit[MaxDims];
};

/* The box of Old and New: the dimensions both count, each to the smaller size. An old
   array without dimensions, or with a counted size of 0 (it has no element), gives none. */
SharedBox BoxOf(const resultants2* Old, const resultants2* New) {
    SharedBox Box = {CountedDims(Old) < New->cDims ? CountedDims(Old) : New->cDims, {0, 0, 0, 0, 0}};
    if (ArrayElementCount(Old) == 0) Box.Shared = 0;
    for (unsigned d = 0; d < Box.Shared; ++d)
        Box.Limit[d] = Old->wDim[d] < New->wDim[d] ? Old->wDim[d] : New->wDim[d];
    return Box;
}

/* Copies the elements of Box from Old to New in storage order: one run along the last
   shared dimension per row. Returns false when a fetch or store failed (the error is
   recorded); the elements after it are not copied. */
bool CopySharedElements(xCommonStruct* Common, const resultants2* Old, resultants2* New,
                        const SharedBox* Box) {
    if (Box->Shared == 0) return true;
    const unsigned Last = Box->Shared - 1;
    const uint32_t OldStride = StrideOf(Old, Last), NewStride = StrideOf(New, Last);
    uint16_t S[MaxDims] = {0, 0, 0, 0, 0};
    do {
        const arrayvariable* From = ArrayElement(Old, S[0], S[1], S[2], S[3], S[4]);
        arrayvariable* To = ArrayElement(New, S[0], S[1], S[2], S[3], S[4]);
        if (From && To && !CopyRun(Common, From, OldStride, To, NewStride, Box->Limit[Last]))
            return false;
    } while (NextRow(S, Box->Limit, Last));
    return true;
}

/* Sets Count elements to Init, writing only the fields of its kind: a new string handle
   each (Ainittype 2, Astrptr), Ainittype 0x20 and Aflt, or Ainittype and Ax. Returns false
   at the first failed store (104). */
bool FillRange(xCommonStruct* Common, const AnyValue* Init, arrayvariable* Elements,
               uint32_t Count) {
    const AnyValue Value = *Init;
    if (Value.Kind == WIL_STRING) {
        for (uint32_t i = 0; i < Count; ++i)
            if (!PutArrayString(Common, &Elements[i], Value.Text)) return false;
    } else if (Value.Kind == WIL_FLOAT) {
        for (uint32_t i = 0; i < Count; ++i) {
            Elements[i].Ainittype = WIL_FLOAT;
            Elements[i].Aflt = Value.Float;
        }
    } else {
        for (uint32_t i = 0; i < Count; ++i) {
            Elements[i].Ainittype = Value.TypeBits;
            Elements[i].Ax = Value.Long;
        }
    }
    return true;
}

/* How many elements at the start of the new array's row at subscripts S (dimensions
   before Last, the last one 0) the copy filled: the row's part inside Box. */
uint32_t CopiedInRow(const SharedBox* Box, const uint16_t S[], unsigned Last) {
    if (Box->Shared == 0) return 0;
    for (unsigned d = 0; d < Last; ++d)
        if (d < Box->Shared ? S[d] >= Box->Limit[d] : S[d] != 0) return 0;
    return Box->Shared > Last ? Box->Limit[Last] : 1;
}

/* Sets every element outside Box, the ones the copy did not fill, to the initial value,
   row by row in storage order. Returns at the first failed store (104). */
void FillOutsideBox(xCommonStruct* Common, const AnyValue* Init, resultants2* New,
                    const SharedBox* Box) {
    const unsigned Last = New->cDims - 1u;
    const uint32_t Width = New->wDim[Last];
    arrayvariable* Row = New->lpBuffer;
    uint16_t S[MaxDims] = {0, 0, 0, 0, 0};
    do {
        const uint32_t Copied = CopiedInRow(Box, S, Last);
        if (!FillRange(Common, Init, Row + Copied, Width - Copied)) return;
        Row += Width;
    } while (NextRow(S, New->wDim, Last));
}

}  // namespace

/* Needs Old's sizes to describe its storage. Fills *New with the new array (cFlags that of
   the old array); the result is an error instead: 102 (code -1) when the sizes give no
   element or more than one buffer can hold, before anything is allocated; 913/915 for the
   storage; 103/104 from the copy, which then ends without a fill; 104 from the fill. Every
   element is written by the copy or by the fill, never both. */
void ArrayResize(xCommonStruct* Common, const resultants2* Old, const AnyValue* Initial,
                 const uint16_t Sizes[MaxDims], resultants2* New) {
    TakeNewShape(Sizes, New);
    const uint64_t Total = ArrayElementCount(New);
    if (Total < 1 || Total > MaxBufferBytes / sizeof(arrayvariable)) {
        RecordError(Common, IDS_BAD_DIMENSIONS, ERRTYPE_SCRIPT);
        return;
    }
    New->cFlags = Old->cFlags;
    New->lpBuffer =
        static_cast<arrayvariable*>(GetBufferOfItems(Common, Total, sizeof(arrayvariable)));
    if (!New->lpBuffer) return;
    const SharedBox Box = BoxOf(Old, New);
    if (!CopySharedElements(Common, Old, New, &Box)) return;
    FillOutsideBox(Common, Initial, New, &Box);
}
