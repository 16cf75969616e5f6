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

/* The worst case of the scan in units (SortScan.h), as docs/sort.md ("The bound") derives
   it, for Count keys: per position placed, the dearer of the two scans' worst, and for each
   race its two probes' overshoot and both builds; Races for the number of races run. */
struct ScanBound {
    double BlockedAPosition, BoundedAPosition, Builds, Races, Total;
};

inline ScanBound ScanBoundFor(uint32_t Count) {
    const ScanShape Shape = ScanShapeOf(Count);
    const double N = Count, B = double(1u << Shape.Shift), G = B * double(1u << Shape.GroupShift);
    const double Half = BlockTestUnits / 2.0; /* units of a blocked scan's test */
    /* The blocked scan: a step passes n/G group summaries and in each group at most G/B
       block summaries and B keys; a repair visits at most B + G positions and chain ends,
       each tested twice and searched again through at most 2B keys and G/B summaries, and
       updates at most 5B keys and 5G/B summaries. */
    const double Step = N / G * (1 + G / B + B);
    const double Repair = (B + G) * (2 + 2 * B + G / B) + 5 * B + 5 * G / B;
    ScanBound Bound;
    Bound.BlockedAPosition = Half * (Step + Repair);
    /* The bounded scan: a step visits at most 8/7 n / Bu + L units at and above its blocks,
       each a summary test and, entered, 32 units, a descent of 8 tests a level and at most
       two range queries of 14 units a level and a descent of 8 (44 a level); an exchange
       makes at most Bu entries stale, each computed again for 9 units and a search of 16
       tests a level below the blocks; and it folds at most 8 parts a level, 18 units each. */
    const double Bu = double(1u << (3 * Shape.UnitLevel)), L = UnitTopLevel(Count), Level = Shape.UnitLevel;
    const double Units = 8.0 / 7.0 * N / Bu + L;
    Bound.BoundedAPosition = Units * (1 + 32 + 44 * L) + Bu * (9 + 16 * Level) + 8 * 18 * L;
    /* Builds: the blocked scan's at most n (2B + G/B + 2) tests, the bounded scan's n chain
       entries and 8/7 n parts folded; a race runs at most once for each doubling of the work
       from the probe on, and each probe overshoots by at most one position. */
    const double Worst = Bound.BlockedAPosition > Bound.BoundedAPosition ? Bound.BlockedAPosition
                                                                         : Bound.BoundedAPosition;
    Bound.Builds = Half * N * (2 * B + G / B + 2) + N * (9 + 16 * Level) + 8.0 / 7.0 * N * 18;
    const double Work = N * Worst;
    Bound.Races = 1;
    for (double Window = double(Shape.Probe); Window < Work; Window *= 2) ++Bound.Races;
    Bound.Total = Work + Bound.Races * (Bound.Builds + 2 * (double(Shape.Probe) + Worst));
    return Bound;
}

#endif
