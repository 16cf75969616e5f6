/* The scratch allocator as the host sees it: every block the library takes from the
   platform's GlobalAlloc and gives back through GlobalFree is counted, and a fault can be
   planned for the k-th allocation or for any larger than a ceiling. Natively the portable
   allocator (its own shared library) does this; on Windows the host hooks the two imports
   of the loaded library. Used by the Interpreter's fault and counting functions. */
#ifndef ZORBEL_HOST_ALLOCATOR_HOOK_H
#define ZORBEL_HOST_ALLOCATOR_HOOK_H

#include <cstdint>

namespace host {

/* Windows: points the library's imports of KERNEL32's GlobalAlloc and GlobalFree at the
   counting allocator. Returns false when the image imports neither. Natively: true, as
   the portable allocator counts by itself. */
bool HookAllocator(void* Module);

/* Counters and planned faults (see PortableMemory.h for the meaning of each). */
void AllocatorReset();
void AllocatorFailAt(int32_t K);
void AllocatorSetLimit(uint32_t Bytes);
int32_t AllocatorBlocksTaken();
int32_t AllocatorBlocksOutstanding();
/* The size asked for by the latest allocation that was given a block (0 after a reset). */
uint32_t AllocatorLastBlockBytes();

}  // namespace host

#endif
