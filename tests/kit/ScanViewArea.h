/* The scan's views on a buffer of their own, for the tests that make views of ranked keys
   without the sort's region (the sort lays them in its region with LayScanViews). */
#ifndef ZORBEL_TESTS_SCAN_VIEW_AREA_H
#define ZORBEL_TESTS_SCAN_VIEW_AREA_H

#include <cstdint>

#include "SortLayout.h"
#include "SortViews.h"

/* Bytes of the scan's keys for Count positions, a multiple of 8. */
inline uint32_t ScanViewBytes(uint32_t Count) { return LaidBytes<ScanKeys, LayScanViews>(Count); }

/* Lays the scan's keys for R's keys over Buffer (8-byte aligned, ScanViewBytes bytes). */
inline void BindScanViews(ScanKeys* Keys, const SortRanking* R, void* Buffer) {
    AreaLayout L = LayOut(Buffer);
    LayScanViews(Keys, &L, R->Count);
}

#endif
