/* Scratch buffers from the platform's global allocator (fixed memory: handle = address).
   The only code of the library that calls GlobalAlloc and GlobalFree, so a host that
   points those two imports at an allocator of its own sees, and can fail, every block. */
#include "Scratch.h"

#include "Platform.h"
#include "ZorbelStrings.h"

void* GetBuffer(xCommonStruct* Common, int32_t Bytes) {
    if (Common->ToFreeTop >= ToFreeMAX) {
        RecordError(Common, IDS_TOO_MANY_BUFFERS, ERRTYPE_SERVICE);
        return nullptr;
    }
    /* The count goes to the allocator unchanged: a negative long becomes a size no process
       can hold, which the allocator refuses. */
    HGLOBAL Block = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(static_cast<uint32_t>(Bytes)));
    if (!Block) {
        RecordError(Common, IDS_NO_MEMORY, ERRTYPE_SERVICE);
        return nullptr;
    }
    Common->ToFree[Common->ToFreeTop++] = Block;
    return Block;
}

void* GetBufferOfItems(xCommonStruct* Common, uint64_t Count, uint32_t Size) {
    if (Size == 0 || Count > MaxBufferBytes / Size) {
        RecordError(Common, IDS_NO_MEMORY, ERRTYPE_SERVICE);
        return nullptr;
    }
    return GetBuffer(Common, static_cast<int32_t>(Count * Size));
}

int32_t ReleaseBuffers(xCommonStruct* Common) {
    int32_t Released = 0;
    for (; Released < Common->ToFreeTop && Released < ToFreeMAX; ++Released)
        GlobalFree(Common->ToFree[Released]);
    Common->ToFreeTop = 0;
    return Released;
}

char* AppendToString(char* A, const char* B) {
    while ((*A = *B) != 0) {
        ++A;
        ++B;
    }
    return A;
}
