/* ArrayDuplicate: a copy of an array with the same shape and element values, in which every
   string element holds a new string of its own in the interpreter's store, so that the copy
   and the source share no handle. The source array is only read. */
#include <cstring>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "Workers.h"

namespace {

/* Gives each string element of the copy (To, Count records) a new handle for the text of
   the source element beside it (From). A failed fetch (error 103) leaves that element as
   copied and the walk goes on; a failed store (error 104) ends the walk at once. */
void GiveStringsOwnHandles(xCommonStruct* Common, const arrayvariable* From, arrayvariable* To,
                           uint64_t Count) {
    for (uint64_t i = 0; i < Count; ++i, ++From, ++To) {
        if (!(To->Ainittype & WIL_STRING)) continue;
        const char* Str = GetArrayString(Common, From);
        if (Str && !PutArrayString(Common, To, Str)) return;
    }
}

}  // namespace

/* Needs ArrIn's sizes to describe its storage. Leaves 'A' and the copy in Common->Array;
   on failure the error of the buffer (913, 915: nothing copied, no request made), of the
   last failed fetch (103), or of the store that ended the walk (104). */
void ArrayDuplicate(xCommonStruct* Common, resultants2* ArrIn) {
    Common->Type = RESULT_ARRAY;
    const uint64_t ItemCount = ArrayElementCount(ArrIn);
    resultants2* ArrOut = &Common->Array;
    std::memcpy(ArrOut->wDim, ArrIn->wDim, sizeof ArrOut->wDim);
    ArrOut->cDims = ArrIn->cDims;
    ArrOut->cFlags = ArrIn->cFlags;
    ArrOut->lpBuffer = static_cast<arrayvariable*>(
        GetBufferOfItems(Common, ItemCount, sizeof(arrayvariable)));
    if (!ArrOut->lpBuffer) return;
    if (ItemCount != 0)
        std::memcpy(ArrOut->lpBuffer, ArrIn->lpBuffer, ItemCount * sizeof(arrayvariable));
    GiveStringsOwnHandles(Common, ArrIn->lpBuffer, ArrOut->lpBuffer, ItemCount);
}
