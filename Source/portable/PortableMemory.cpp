/* The portable global allocator (GlobalAlloc/GlobalFree with GMEM_FIXED), with counters and
   a planned fault. Built as its own shared library for the native build. */
#include "PortableMemory.h"

#include <cstdlib>

#include "PortableWindows.h"

#define PORTABLE_EXPORT __attribute__((visibility("default")))

namespace {
int32_t Allocations = 0;
int32_t Releases = 0;
int32_t FailAt = 0; /* counts down; the allocation that brings it to 0 fails */
uint32_t LastSize = 0;
constexpr uint32_t LargestBlock = 0x7FFFFFFFu; /* no 32-bit process holds more */
uint32_t Limit = LargestBlock;                 /* larger requests are refused */
}  // namespace

extern "C" {

PORTABLE_EXPORT void PortableMemoryReset(void) {
    Allocations = Releases = FailAt = 0;
    LastSize = 0;
    Limit = LargestBlock;
}

PORTABLE_EXPORT void PortableSetAllocationLimit(uint32_t Bytes) {
    Limit = Bytes && Bytes < LargestBlock ? Bytes : LargestBlock;
}

PORTABLE_EXPORT void PortableFailAllocationAt(int32_t k) { FailAt = k > 0 ? k : 0; }

PORTABLE_EXPORT int32_t PortableAllocationCount(void) { return Allocations; }
PORTABLE_EXPORT int32_t PortableReleaseCount(void) { return Releases; }
PORTABLE_EXPORT int32_t PortableBlocksOutstanding(void) { return Allocations - Releases; }
PORTABLE_EXPORT uint32_t PortableLastAllocationSize(void) { return LastSize; }

/* Fixed memory: the handle is the address. A request for 0 bytes still yields a block of
   its own, as on Windows. Sizes the process cannot hold give null. */
PORTABLE_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    (void)uFlags;
    if (FailAt > 0 && --FailAt == 0) return nullptr;
    if (dwBytes > Limit) return nullptr;
    void* Block = std::malloc(dwBytes ? dwBytes : 1);
    if (Block) {
        ++Allocations;
        LastSize = static_cast<uint32_t>(dwBytes);
    }
    return Block;
}

/* Returns null on success, as GlobalFree does. */
PORTABLE_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (hMem) {
        ++Releases;
        std::free(hMem);
    }
    return nullptr;
}
}
