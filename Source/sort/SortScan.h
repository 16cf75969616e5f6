/* The selection sort's scan, simulated exactly over the ranked keys, with a proven worst
   case: the blocked scan (SortScanBlocks.h), fastest on the inputs met in practice, runs while
   the key and summary tests it has made stay within a budget of C sqrt(n) log n a position
   placed; past it, the bounded scan (SortScanUnits.h), O(n^1.5 log n) tests for the whole
   sort whatever the keys, takes over the rest from the keys as they stand. So the whole sort
   makes at most about twice the bounded scan's tests. docs/sort.md ("The bound") has the
   proof. */
#ifndef ZORBEL_SORT_SCAN_H
#define ZORBEL_SORT_SCAN_H

#include <cstdint>

#include "SortScanBlocks.h"
#include "SortScanUnits.h"

/* The budget. Key and summary tests the blocked scan may make by the end of step I (beyond its build,
   O(n B) with B = 32 at most) before the bounded scan takes over: Rate / 4 * (I + 1 + Count
   / 8) * sqrt(Count) * log2(Count), the Count / 8 steps' worth allowing for work that comes
   early. Rate 0 hands over at once, ScanBudgetUnlimited never. The rate is set so that the
   blocked scan keeps every input it is fast on (a few hundred to a thousand tests a step at
   65,535 keys, against 16,384 allowed: the bounded scan is the slower of the two on dense
   mixes) and hands over only those it repairs far too much for. */
constexpr uint32_t ScanBudgetRate = 16;
constexpr uint32_t ScanBudgetUnlimited = UINT32_MAX;

/* The least integer whose square is at least Count. */
inline uint32_t CeilRoot(uint32_t Count) {
    uint32_t Root = 1;
    while (Root * Root < Count) ++Root;
    return Root;
}

/* The budget's tests a step for Count keys (its budget after step I is that times
   I + 1 + Count / 8); 0 for Rate 0, UINT64_MAX for ScanBudgetUnlimited. */
inline uint64_t ScanBudgetAStep(uint32_t Count, uint32_t Rate) {
    if (Rate == ScanBudgetUnlimited) return UINT64_MAX;
    uint32_t Bits = 1;
    while ((1u << Bits) < Count) ++Bits;
    return static_cast<uint64_t>(Rate) * CeilRoot(Count) * Bits / 4;
}

/* The sizes the scans work with: the blocked scan's blocks and groups (as shifts), the
   bounded scan's block level, and the step at which the bounded scan takes over whatever
   the budget (Count: only by the budget). The tests set them; the library takes ScanShapeOf. */
struct ScanShape {
    uint32_t Shift, GroupShift, UnitLevel, HandOverAt;
};

inline ScanShape ScanShapeOf(uint32_t Count) {
    return {ScanBlockShift(Count), ScanGroupShift(Count), UnitBlockLevel(Count), Count};
}

/* Bytes of the two scans' work for Count keys: they take the same area in turn. */
inline uint32_t ScanAreaBytesFor(uint32_t Count, const ScanShape& Shape) {
    const uint32_t Blocks = ScanWorkBytesFor(Count, Shape.Shift, Shape.GroupShift);
    const uint32_t Units = UnitWorkBytesFor(Count, Shape.UnitLevel);
    return Blocks > Units ? Blocks : Units;
}

inline uint32_t ScanAreaBytes(uint32_t Count) { return ScanAreaBytesFor(Count, ScanShapeOf(Count)); }

/* How one scan went, for the trace: the positions the scan placed (the rest went by
   classes), where the bounded scan took over (Count when it did not), the counters. */
struct ScanReport {
    uint32_t Placed;
    uint32_t HandedOver;
    ScanCounters Counted;
};

/* The selection sort, exactly: for each position I from 0 to Count-2, the candidate starts
   as the key at I and every later position J in turn replaces it where ScanReplaces says so;
   then, if the candidate stands at P != I, the keys at I and P are exchanged in every array
   and Exchange(I, P) is called. After each step, Stop(I) may end the scan: the positions
   after I are then left for the caller. Area holds ScanAreaBytesFor(Count, Shape) bytes,
   8-byte aligned; Vector (SSE2 on or off) and Rate as for ScanBudget. Returns the first
   position not placed (Count when the scan ran to the end). Makes no allocation and cannot
   fail. */
template <class ExchangeFn, class StopFn>
uint32_t ScanSortUntil(ScanKeys* Keys, void* Area, const ScanShape& Shape, bool Vector, uint32_t Rate,
                       ScanReport* Report, ExchangeFn&& Exchange, StopFn&& Stop) {
    std::memset(Report, 0, sizeof *Report);
    ScanCounters* Counted = &Report->Counted;
    const uint32_t Count = Keys->Count;
    Report->HandedOver = Count;
    ScanWork Blocks;
    UnitWork Units;
    BindScanWorkFor(&Blocks, Area, Count, Shape.Shift, Shape.GroupShift, Counted);
    Blocks.Vector = Vector;
    bool Bounded = Rate == 0 || Shape.HandOverAt == 0;
    if (!Bounded) ScanBuildBlocks(Keys, &Blocks);
    const uint64_t Built = Counted->KeyTests + Counted->SummaryTests; /* the build's own, O(n B) */
    const uint64_t AStep = ScanBudgetAStep(Count, Rate);
    for (uint32_t I = 0; I + 1 < Count; ++I) {
        /* Phase 1, the blocked scan while within its budget; then, once, the bounded scan's
           units and facts built for the keys as they stand, its chains all stale. */
        if (!Bounded && (I >= Shape.HandOverAt ||
                         (AStep != UINT64_MAX && Counted->KeyTests + Counted->SummaryTests - Built > AStep * (I + 1 + Count / 8))))
            Bounded = true;
        if (Bounded && Report->HandedOver == Count) {
            Report->HandedOver = I;
            BindUnitWorkFor(&Units, Area, Count, Shape.UnitLevel, Counted);
            Units.Vector = Vector;
            UnitBuild(Keys, &Units);
        }
        /* Phase 2, one step: where the candidate ends, and the exchange. */
        const uint32_t P = Bounded ? UnitBestFrom(Keys, &Units, I) : ScanBestFrom(Keys, &Blocks, I);
        if (P != I) {
            ScanSwapKeys(Keys, I, P);
            ++Counted->Exchanges;
            Exchange(I, P);
        }
        Report->Placed = I + 1;
        if (Stop(I)) return I + 1;
        /* Phase 3, the repair of what the exchange changed. */
        if (P != I) {
            if (Bounded) UnitRepair(Keys, &Units, I, P);
            else ScanRepair(Keys, &Blocks, I, P);
        }
    }
    Report->Placed = Count;
    return Count;
}

#endif
