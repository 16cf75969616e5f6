/* ArrayDuplicate: a copy of an array with the same shape and element values, in which every
   string element holds a new string of its own in the interpreter's store, so that the copy
   and the source share no handle. The source array is only read. */
#include <cstring>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "Workers.h"

namespace {

/* Gives each string element of the copy (To, Count records) a new handle for the text of
   the source element beside it (From); the type bits are read in the source, which the
   copy matches. A failed fetch (error 103) leaves that element as copied and the walk goes
   on; a failed store (error 104) ends the walk: returns false. */
bool GiveStringsOwnHandles(xCommonStruct* Common, const arrayvariable* From, arrayvariable* To,
                           uint32_t Count) {
    for (uint32_t i = NextStringElement(From, 1, 0, Count); i < Count;
         i = NextStringElement(From, 1, i + 1, Count)) {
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
        const uint32_t Chunk = static_cast<uint32_t>(
            Count - Done < CopyChunkRecords ? Count - Done : CopyChunkRecords);
        std::memcpy(To + Done, From + Done, Chunk * sizeof(arrayvariable));
        if (!GiveStringsOwnHandles(Common, From + Done, To + Done, Chunk)) return;
        Done += Chunk;
    }
}

}  // namespace

/* Needs Source's sizes to describe its storage. Fills *Copy with Source's shape and the new
   storage; on failure the error of the buffer (913, 915: nothing copied, no request made),
   of the last failed fetch (103), or of the store that ended the walk (104). */
void ArrayDuplicate(xCommonStruct* Common, const resultants2* Source, resultants2* Copy) {
    const uint64_t ItemCount = ArrayElementCount(Source);
    std::memcpy(Copy->wDim, Source->wDim, sizeof Copy->wDim);
    Copy->cDims = Source->cDims;
    Copy->cFlags = Source->cFlags;
    Copy->lpBuffer = static_cast<arrayvariable*>(
        GetBufferOfItems(Common, ItemCount, sizeof(arrayvariable)));
    if (!Copy->lpBuffer) return;
    CopyElements(Common, Source->lpBuffer, Copy->lpBuffer, ItemCount);
}
