/* ArrayDuplicate: a copy of an array with the same shape and element values, in which every
   string element holds a new string of its own in the interpreter's store, so that the copy
   and the source share no handle. The source array is only read. */
#include <cstring>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "Workers.h"

namespace {

/* Records copied at a time: a block that stays in the first-level cache while its strings
   are looked for. */
constexpr uint64_t ChunkRecords = 256;

/* The first i from Start on, below Count, whose record Records[i] has the string bit;
   Count when there is none. A loop of its own, tight, as most chunks may hold no string. */
uint64_t NextStringAt(const arrayvariable* Records, uint64_t Start, uint64_t Count) {
    uint64_t i = Start;
    while (i < Count && !(Records[i].Ainittype & WIL_STRING)) ++i;
    return i;
}

/* Gives each string element of the copy (To, Count records) a new handle for the text of
   the source element beside it (From); the type bits are read in the source, which the
   copy matches. A failed fetch (error 103) leaves that element as copied and the walk goes
   on; a failed store (error 104) ends the walk: returns false. */
bool GiveStringsOwnHandles(xCommonStruct* Common, const arrayvariable* From, arrayvariable* To,
                           uint64_t Count) {
    for (uint64_t i = NextStringAt(From, 0, Count); i < Count; i = NextStringAt(From, i + 1, Count)) {
        const char* Str = GetArrayString(Common, From + i);
        if (Str && !PutArrayString(Common, To + i, Str)) return false;
    }
    return true;
}

/* Copies Count records from From to To chunk by chunk, each chunk's strings given their
   own handles right after it is copied, so the walk goes over storage in order just as
   after one block copy. Ends at a failed store. */
void CopyElements(xCommonStruct* Common, const arrayvariable* From, arrayvariable* To,
                  uint64_t Count) {
    for (uint64_t Done = 0; Done < Count;) {
        const uint64_t Chunk = Count - Done < ChunkRecords ? Count - Done : ChunkRecords;
        std::memcpy(To + Done, From + Done, Chunk * sizeof(arrayvariable));
        if (!GiveStringsOwnHandles(Common, From + Done, To + Done, Chunk)) return;
        Done += Chunk;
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
    CopyElements(Common, ArrIn->lpBuffer, ArrOut->lpBuffer, ItemCount);
}
