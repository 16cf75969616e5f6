/* How the sort lays its arrays over its one scratch block. One function per use of the block
   both counts that use's bytes and binds its pointers (LayOut with a null base counts only),
   so a use's size and its binding come from the same lines and can never disagree. */
#ifndef ZORBEL_SORT_LAYOUT_H
#define ZORBEL_SORT_LAYOUT_H

#include <cstdint>

/* A layout in progress: Base is the area's first byte (null while only counting) and Bytes
   the bytes laid so far. Arrays are aligned to their element's size, so a layout written
   widest first has no padding; LayEnd rounds the whole to 8 for the use after it. Counts
   are at most 65,535 keys of at most a few dozen bytes, far below 2^32. */
struct AreaLayout {
    unsigned char* Base;
    uint32_t Bytes;
};

inline AreaLayout LayOut(void* Base) { return {static_cast<unsigned char*>(Base), 0}; }

/* Lays Count items of T after what L holds; returns where they start, or null when only
   counting. */
template <class T>
inline T* LayArray(AreaLayout* L, uint32_t Count) {
    L->Bytes = (L->Bytes + static_cast<uint32_t>(alignof(T)) - 1) & ~(static_cast<uint32_t>(alignof(T)) - 1);
    T* At = L->Base ? reinterpret_cast<T*>(L->Base + L->Bytes) : nullptr;
    L->Bytes += Count * static_cast<uint32_t>(sizeof(T));
    return At;
}

/* The layout's bytes so far, rounded up to 8 (the alignment every use starts at). */
inline uint32_t LayEnd(AreaLayout* L) {
    L->Bytes = (L->Bytes + 7u) & ~7u;
    return L->Bytes;
}

/* The bytes that Lay, a use's one layout function (Lay(&Areas, L, Count)), lays for Count
   keys, a multiple of 8: the layout run without a base, binding nothing. */
template <class Areas, void (*Lay)(Areas*, AreaLayout*, uint32_t)>
inline uint32_t LaidBytes(uint32_t Count) {
    Areas Unbound;
    AreaLayout L = LayOut(nullptr);
    Lay(&Unbound, &L, Count);
    return LayEnd(&L);
}

#endif
