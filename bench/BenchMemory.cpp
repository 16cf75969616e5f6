/* The benchmark program's operator new and delete: glibc's malloc and free, with a count of
   the bytes live and the most live since a mark, so that a peer's working memory (its
   arrays, and what std::stable_sort or Boost.Sort take inside) can be told in bytes a key.
   The library does not come through here: it takes its memory from GlobalAlloc. */
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "Bench.h"

namespace bench {
namespace {
size_t Live = 0;
size_t Peak = 0;

void* Counted(void* Block) {
    if (Block) {
        Live += malloc_usable_size(Block);
        if (Live > Peak) Peak = Live;
    }
    return Block;
}
void Uncounted(void* Block) {
    if (Block) {
        Live -= malloc_usable_size(Block);
        std::free(Block);
    }
}
}  // namespace

size_t HeapBytesLive() { return Live; }
void MarkHeapPeak() { Peak = Live; }
size_t HeapBytesPeak() { return Peak; }

}  // namespace bench

void* operator new(size_t Bytes) {
    void* Block = bench::Counted(std::malloc(Bytes ? Bytes : 1));
    if (!Block) throw std::bad_alloc();
    return Block;
}
void* operator new[](size_t Bytes) { return operator new(Bytes); }
void* operator new(size_t Bytes, const std::nothrow_t&) noexcept {
    return bench::Counted(std::malloc(Bytes ? Bytes : 1));
}
void* operator new[](size_t Bytes, const std::nothrow_t&) noexcept {
    return bench::Counted(std::malloc(Bytes ? Bytes : 1));
}
void operator delete(void* Block) noexcept { bench::Uncounted(Block); }
void operator delete[](void* Block) noexcept { bench::Uncounted(Block); }
void operator delete(void* Block, size_t) noexcept { bench::Uncounted(Block); }
void operator delete[](void* Block, size_t) noexcept { bench::Uncounted(Block); }
void operator delete(void* Block, const std::nothrow_t&) noexcept { bench::Uncounted(Block); }
void operator delete[](void* Block, const std::nothrow_t&) noexcept { bench::Uncounted(Block); }
