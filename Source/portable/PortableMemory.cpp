/* The portable global allocator (GlobalAlloc/GlobalFree with GMEM_FIXED), with counters, a
   planned fault and guard bytes: every block sits between a header and a trailer that
   GlobalFree checks, so a write past a block stops the process in every native test, not
   only under the sanitizers. Built as its own shared library for the native build. */
#include "PortableMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PortableWindows.h"

#define PORTABLE_EXPORT __attribute__((visibility("default")))

namespace {
int32_t Allocations = 0;
int32_t Releases = 0;
int32_t FailAt = 0; /* counts down; the allocation that brings it to 0 fails */
uint32_t LastSize = 0;
constexpr uint32_t LargestBlock = 0x7FFFFFFFu; /* no 32-bit process holds more */
uint32_t Limit = LargestBlock;                 /* larger requests are refused */

bool Guards = true; /* off: blocks straight from malloc, no byte touched but the block's */

/* What stands before each block: a mark and the size asked for, 16 bytes so that the block
   keeps malloc's alignment; its last eight bytes and the 16 after the block hold GuardByte. */
struct BlockHeader {
    uint32_t Mark;
    uint32_t Bytes;
    unsigned char Guard[8];
};
static_assert(sizeof(BlockHeader) == 16, "the header keeps the block 16-byte aligned");
constexpr uint32_t LiveMark = 0x5A0B1E55u;
constexpr size_t TrailerBytes = 16;
constexpr unsigned char GuardByte = 0xFD;

[[noreturn]] void GuardFailed(const char* What, const void* Block, uint32_t Bytes) {
    std::fprintf(stderr, "portable GlobalFree: %s (block %p of %u bytes)\n", What, Block, Bytes);
    std::fflush(stderr);
    std::abort();
}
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

PORTABLE_EXPORT void PortableSetGuardBytes(int On) {
    if (Allocations != Releases) {
        std::fprintf(stderr, "portable GlobalAlloc: guard bytes switched with %d blocks outstanding\n",
                     Allocations - Releases);
        std::abort();
    }
    Guards = On != 0;
}

PORTABLE_EXPORT void PortableFailAllocationAt(int32_t k) { FailAt = k > 0 ? k : 0; }

PORTABLE_EXPORT int32_t PortableAllocationCount(void) { return Allocations; }
PORTABLE_EXPORT int32_t PortableReleaseCount(void) { return Releases; }
PORTABLE_EXPORT int32_t PortableBlocksOutstanding(void) { return Allocations - Releases; }
PORTABLE_EXPORT uint32_t PortableLastAllocationSize(void) { return LastSize; }

/* Fixed memory: the handle is the address. A request for 0 bytes still yields a block of
   its own, as on Windows. Sizes the process cannot hold give null. Only the header and the
   trailer are written: the block's own pages are first touched by its user. */
PORTABLE_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    (void)uFlags;
    if (FailAt > 0 && --FailAt == 0) return nullptr;
    if (dwBytes > Limit || dwBytes > LargestBlock - sizeof(BlockHeader) - TrailerBytes) return nullptr;
    if (!Guards) {
        void* Block = std::malloc(dwBytes ? dwBytes : 1);
        if (Block) {
            ++Allocations;
            LastSize = static_cast<uint32_t>(dwBytes);
        }
        return Block;
    }
    unsigned char* Raw = static_cast<unsigned char*>(std::malloc(sizeof(BlockHeader) + dwBytes + TrailerBytes));
    if (!Raw) return nullptr;
    BlockHeader Header = {LiveMark, static_cast<uint32_t>(dwBytes), {}};
    std::memset(Header.Guard, GuardByte, sizeof Header.Guard);
    std::memcpy(Raw, &Header, sizeof Header);
    std::memset(Raw + sizeof Header + dwBytes, GuardByte, TrailerBytes);
    ++Allocations;
    LastSize = static_cast<uint32_t>(dwBytes);
    return Raw + sizeof Header;
}

/* Returns null on success, as GlobalFree does. A block this allocator did not hand out, or
   one whose guard bytes were written over, stops the process with a message (a block freed
   twice is the C library's to find: free has written over its header). */
PORTABLE_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    if (!Guards) {
        ++Releases;
        std::free(hMem);
        return nullptr;
    }
    unsigned char* Raw = static_cast<unsigned char*>(hMem) - sizeof(BlockHeader);
    BlockHeader Header;
    std::memcpy(&Header, Raw, sizeof Header);
    if (Header.Mark != LiveMark) GuardFailed("a block it did not hand out, or written before its start", hMem, 0);
    for (unsigned char Byte : Header.Guard)
        if (Byte != GuardByte) GuardFailed("a write before the start of a block", hMem, Header.Bytes);
    const unsigned char* Trailer = Raw + sizeof Header + Header.Bytes;
    for (size_t i = 0; i < TrailerBytes; ++i)
        if (Trailer[i] != GuardByte) GuardFailed("a write past the end of a block", hMem, Header.Bytes);
    ++Releases;
    std::free(Raw);
    return nullptr;
}
}
