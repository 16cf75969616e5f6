/* Element addressing and the string requests to the interpreter. */
#include "ArrayAccess.h"

#include "ZorbelStrings.h"


uint32_t NextStringElement(const arrayvariable* Records, uint32_t Stride, uint32_t Start,
                           uint32_t Count) {
    uint32_t k = Start;
    while (k < Count && !(Records[k * Stride].Ainittype & WIL_STRING)) ++k;
    return k;
}

arrayvariable* ArrayElement(const resultants2* arr, uint16_t s0, uint16_t s1, uint16_t s2,
                            uint16_t s3, uint16_t s4) {
    const uint16_t Subscript[MaxDims] = {s0, s1, s2, s3, s4};
    const unsigned Dims = CountedDims(arr);
    uint32_t Offset = 0;
    for (unsigned d = 0; d < Dims; ++d) {
        if (Subscript[d] >= arr->wDim[d]) return nullptr;
        uint32_t Scale = 1;
        for (unsigned Later = d + 1; Later < Dims; ++Later) Scale *= arr->wDim[Later];
        Offset += Subscript[d] * Scale;
    }
    /* Formed in unsigned arithmetic: sizes that no storage could hold give a wrong address
       for the caller to refuse, never an address computation that overflows. */
    const uintptr_t Base = reinterpret_cast<uintptr_t>(arr->lpBuffer);
    return reinterpret_cast<arrayvariable*>(Base + Offset * sizeof(arrayvariable));
}

const char* RefusedString(xCommonStruct* Common) {
    RecordError(Common, IDS_NO_STRING_VALUE, ERRTYPE_SERVICE);
    return nullptr;
}

uint32_t PutArrayString(xCommonStruct* Common, arrayvariable* ArrayItem, const char* Text) {
    uint32_t Handle = static_cast<uint32_t>(
        Common->lpfnDllServices(Common->hBatData, DLLSVC_MAKE_STRING, Text, RequestEmptyText, 0, 0));
    if (Handle == 0) {
        RecordError(Common, IDS_NO_NEW_STRING, ERRTYPE_SERVICE);
        return 0;
    }
    ArrayItem->Ainittype = WIL_STRING;
    ArrayItem->Astrptr = Handle;
    return Handle;
}
