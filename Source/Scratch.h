/* Per-call scratch buffers, at most ToFreeMAX a call, released together by the dispatcher
   after the result callback; and AppendToString, a copy of one text behind another. */
#ifndef ZORBEL_SCRATCH_H
#define ZORBEL_SCRATCH_H

#include <cstdint>

#include "Common.h"

/* A new fixed block of Bytes bytes, listed in Common->ToFree. On failure returns null with
   error 915 (the call already holds ToFreeMAX buffers; nothing is allocated) or 913 (the
   platform gave no memory) recorded, code -3; the list is then unchanged. */
void* GetBuffer(xCommonStruct* Common, int32_t Bytes);

/* The most bytes one scratch buffer can be asked for: GetBuffer's count is a signed long. */
constexpr uint64_t MaxBufferBytes = 0x7FFFFFFF;

/* GetBuffer for Count items of Size bytes each (Size at least 1), the product formed
   without overflow. A total above MaxBufferBytes, which no buffer can have, records error
   913 (code -3) without asking the allocator; otherwise as GetBuffer. So no caller ever
   receives a buffer smaller than Count x Size bytes. */
void* GetBufferOfItems(xCommonStruct* Common, uint64_t Count, uint32_t Size);

/* Releases every listed buffer, first taken first, and empties the list; returns how many. */
int32_t ReleaseBuffers(xCommonStruct* Common);

/* Copies B with its zero byte to A and returns the address of that zero byte. No bound is
   checked: the caller sizes A beforehand. */
char* AppendToString(char* A, const char* B);

#endif
