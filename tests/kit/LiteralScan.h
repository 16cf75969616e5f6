/* The selection sort's scan written out over any comparison, for the tests and the
   benchmarks: the replacement table, the literal loop over positions, and the library's
   blocked scan run to the end. None of it is in the library. */
#ifndef ZORBEL_TESTS_LITERAL_SCAN_H
#define ZORBEL_TESTS_LITERAL_SCAN_H

#include <cstdint>

#include "SortScan.h"

/* Replace[Code] is 1 when the key under test replaces the candidate, Code being the
   comparison of the candidate against it: ascending, when the candidate is greater;
   descending, when it is less. Equal keys never replace the candidate. */
inline void SetReplacement(uint8_t Replace[3], int32_t Descending) {
    Replace[0] = 0;
    Replace[1] = Descending != 0;
    Replace[2] = Descending == 0;
}

/* The selection sort as it stands: for each position I, the candidate starts at I and every
   later position J replaces it where Replace[Compare(Candidate, J)] says so; then slice I
   and the candidate's slice are exchanged. Compare and Exchange work on positions, so the
   caller's keys must travel with Exchange. n(n-1)/2 comparisons. */
template <class CompareFn, class ExchangeFn>
void ScanSort(uint32_t Count, const uint8_t Replace[3], CompareFn&& Compare,
              ExchangeFn&& Exchange) {
    for (uint32_t I = 0; I + 1 < Count; ++I) {
        uint32_t Low = I;
        for (uint32_t J = I + 1; J < Count; ++J)
            if (Replace[Compare(Low, J)]) Low = J;
        if (Low != I) Exchange(I, Low);
    }
}

/* The library's scan run to the end, never stopping early, over Area (ScanAreaBytesFor bytes),
   in the shape's mode (the race, or one scan alone); Report gets its counters. */
template <class ExchangeFn>
void BlockScanSort(ScanKeys* Keys, void* Area, const ScanShape& Shape, bool Vector, ScanReport* Report,
                   ExchangeFn&& Exchange) {
    ScanSortUntil(Keys, Area, Shape, Vector, Report, Exchange, [](uint32_t) { return false; });
}

#endif
