/* Element addressing and the string requests to the interpreter. */
#include "ArrayAccess.h"

#include "ZorbelStrings.h"

namespace {
/* The empty text passed for every text argument a request does not use. */
const char EmptyText[] = "";
}  // namespace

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

int32_t ArrayItemType(const arrayvariable* ArrayItem) {
    const int32_t Bits = ArrayItem->Ainittype;
    if (Bits & WIL_STRING) return ITEM_STRING;
    if (Bits & WIL_LONG) return ITEM_LONG;
    if (Bits & WIL_FLOAT) return ITEM_FLOAT;
    return ITEM_NONE;
}

const char* GetArrayString(xCommonStruct* Common, const arrayvariable* ArrayItem) {
    int32_t Answer = Common->lpfnDllServices(Common->hBatData, DLLSVC_GET_STRING, EmptyText,
                                             EmptyText, 0, ArrayItem->Astrptr);
    if (Answer == 0) {
        RecordError(Common, IDS_NO_STRING_VALUE, ERRTYPE_SERVICE);
        return nullptr;
    }
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(Answer)));
}

uint32_t PutArrayString(xCommonStruct* Common, arrayvariable* ArrayItem, const char* Text) {
    uint32_t Handle = static_cast<uint32_t>(
        Common->lpfnDllServices(Common->hBatData, DLLSVC_MAKE_STRING, Text, EmptyText, 0, 0));
    if (Handle == 0) {
        RecordError(Common, IDS_NO_NEW_STRING, ERRTYPE_SERVICE);
        return 0;
    }
    ArrayItem->Ainittype = WIL_STRING;
    ArrayItem->Astrptr = Handle;
    return Handle;
}
