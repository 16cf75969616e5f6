/* The selection sort's scan, simulated exactly over the ranked keys by the better of two
   scans for the keys at hand: the blocked scan (SortScanBlocks.h), eager chains, fastest on
   most inputs, and the bounded scan (SortScanUnits.h), lazy chains and facts, O(n^1.5 log n)
   whatever the keys. Both count their work in one unit; a race of probes decides which runs,
   and either takes over from the keys as they stand. docs/sort.md ("The race", "The bound")
   has the argument and the numbers. */
#ifndef ZORBEL_SORT_SCAN_H
#define ZORBEL_SORT_SCAN_H

#include <cstdint>

#include "SortScanBlocks.h"
#include "SortScanUnits.h"

/* The unit of work both scans count in, about a nanosecond on every family measured
   (docs/sort.md, "The cost unit"): a test of the blocked scan (a key or a summary against a
   candidate) is one and a half units; a test of the bounded scan one, a chain entry it computes nine
   besides its search's tests, a part folded into a unit's summary and facts nine (a key) or
   eighteen (a part's facts), a unit it enters 32. */
constexpr uint32_t BlockTestUnits = 3; /* halves of a unit */
constexpr uint32_t UnitChainEntryUnits = 9;
constexpr uint32_t UnitFoldUnits = 9; /* ScanCounters::Folds counts a part's facts twice */
constexpr uint32_t UnitExitUnits = 32;

/* The units of the work counted from Before to After, done by the blocked scan or not. */
inline uint64_t ScanUnitsBetween(const ScanCounters& Before, const ScanCounters& After, bool Blocked) {
    const uint64_t Tests = After.KeyTests + After.SummaryTests - Before.KeyTests - Before.SummaryTests;
    if (Blocked) return BlockTestUnits * Tests / 2;
    return Tests + UnitChainEntryUnits * (After.ChainEntries - Before.ChainEntries) +
           UnitFoldUnits * (After.Folds - Before.Folds) + UnitExitUnits * (After.Exits - Before.Exits);
}

/* The least integer whose square is at least Count. */
inline uint32_t CeilRoot(uint32_t Count) {
    uint32_t Root = 1;
    while (Root * Root < Count) ++Root;
    return Root;
}

/* Which scan runs: the race between them (the library's), or one of them alone (for the
   tests and the benchmark, which hold each to the literal loop and measure each). */
enum ScanMode : uint8_t { SCAN_RACE = 0, SCAN_BLOCKED_ALONE = 1, SCAN_BOUNDED_ALONE = 2 };

/* The sizes the scans work with: the blocked scan's blocks and groups (as shifts), the
   bounded scan's block level, the units of each probe of the race, and the mode. The tests
   set them; the library takes ScanShapeOf. */
struct ScanShape {
    uint32_t Shift, GroupShift, UnitLevel;
    uint64_t Probe;
    ScanMode Mode;
};

/* A probe's units for Count keys: what the blocked scan's build may cost, Count (B + G/B)
   with B positions a block and G a group, so that the race's probes cost about as much as
   the build the blocked scan needs in any case. */
inline uint64_t ScanProbeUnits(uint32_t Count, uint32_t Shift, uint32_t GroupShift) {
    return BlockTestUnits * uint64_t(Count) * ((1u << Shift) + (1u << GroupShift)) / 2;
}

inline ScanShape ScanShapeOf(uint32_t Count) {
    const uint32_t Shift = BlockShiftFor(Count), GroupShift = BlockGroupShiftFor(Count);
    return {Shift, GroupShift, UnitBlockLevel(Count), ScanProbeUnits(Count, Shift, GroupShift), SCAN_RACE};
}

/* Bytes of the two scans' work for Count keys: they take the same area in turn. */
inline uint32_t ScanAreaBytesFor(uint32_t Count, const ScanShape& Shape) {
    const uint32_t Blocks = BlockWorkBytesFor(Count, Shape.Shift, Shape.GroupShift);
    const uint32_t Units = UnitWorkBytesFor(Count, Shape.UnitLevel);
    return Blocks > Units ? Blocks : Units;
}

inline uint32_t ScanAreaBytes(uint32_t Count) { return ScanAreaBytesFor(Count, ScanShapeOf(Count)); }

/* How one scan went, for the trace: the positions the scan placed (the rest went by
   classes), the step from which the bounded scan ran to the end (Count when it did not),
   how many times a scan was built after the first, the units of work, the counters; and
   Faulted, a step whose candidate lay outside [I, Count), which only views inconsistent
   with the keys can give (a fault in the ranking): the scan stopped there, exchanging
   nothing with it. */
struct ScanReport {
    uint32_t Placed;
    uint32_t HandedOver;
    uint32_t Switches;
    uint64_t Units;
    ScanCounters Counted;
    bool Faulted;
};

/* The race. Neither scan is the faster on every input (the blocked scan's eager repairs
   cost it up to G (B + G/B) units an exchange on inputs built against them; the bounded
   scan's lazy chains and facts cost it up to seven times the blocked scan's time on dense
   mixes), and only running one tells what it costs on the keys at hand. What the bounded
   scan can save is the blocked scan's repairs: its steps search the same candidate changes
   with more units entered and its chains are computed again where the blocked scan jumps
   along them. So the blocked scan runs, watched over windows of doubling units (the first
   Probe units beyond its build); a window in which its repairs cost more than its steps
   starts a probe of the bounded scan, Probe units beyond its build, and the bounded scan
   goes on where the blocked scan's positions cost more than ScanRaceMargin times its own;
   otherwise the blocked scan is built again and goes on. The bounded scan, when it goes
   on, is watched the same way: a window in which its positions cost more than twice the
   blocked scan's last rate hands back to the blocked scan. A unit costs about the same in
   both scans, each choice is the cheaper scan's on the positions just measured or within
   the margin of it, and there is at most one probe for each doubling of the work, each a
   build of each scan and Probe units (docs/sort.md, "The race"). */
enum : uint8_t { RACE_BLOCKED, RACE_PROBE_BOUNDED, RACE_BOUNDED };

/* The margin of the probe's choice, as a fraction: 3/2, the spread of a unit's cost in time
   between the two scans over the families measured. */
constexpr uint64_t ScanRaceMarginNum = 3, ScanRaceMarginDen = 2;

struct ScanRace {
    uint8_t Phase;
    uint64_t Probe;
    uint64_t From;         /* units when the phase or window began, after its build */
    uint64_t RepairsFrom;  /* the blocked scan's repair units then */
    uint32_t FromStep;     /* steps placed then */
    uint64_t Window;       /* units of the next window, doubling; UINT64_MAX: never asked */
    uint64_t RateUnits[2]; /* each scan's last window or probe (0 bounded, 1 blocked): units, */
    uint32_t RateSteps[2]; /* and positions placed for them */
};

/* Whether the scan Of (1 the blocked one) spent more than Num / Den times the other's last
   rate a position: Spent units for Steps positions. */
inline bool ScanRaceDearer(const ScanRace* Race, int Of, uint64_t Spent, uint64_t Steps, uint64_t Num,
                           uint64_t Den) {
    return Den * Spent * Race->RateSteps[1 - Of] > Num * Race->RateUnits[1 - Of] * Steps;
}

/* Whether the blocked scan runs the next step, after Placed positions at Units, Repairs of
   them the blocked scan's repairs. */
inline bool ScanRaceBlocked(ScanRace* Race, uint32_t Placed, uint64_t Units, uint64_t Repairs) {
    const uint64_t Spent = Units - Race->From;
    const uint64_t Steps = Placed - Race->FromStep;
    const int Blocked = Race->Phase == RACE_BLOCKED;
    if (Spent < (Race->Phase == RACE_PROBE_BOUNDED ? Race->Probe : Race->Window))
        return Blocked; /* within its window or probe, no question asked */
    const uint64_t Repaired = Repairs - Race->RepairsFrom;
    Race->RateUnits[Blocked] = Spent;
    Race->RateSteps[Blocked] = uint32_t(Steps);
    Race->From = Units;
    Race->RepairsFrom = Repairs;
    Race->FromStep = Placed;
    switch (Race->Phase) {
    case RACE_BLOCKED:
        Race->Window *= 2; /* doubling: at most one probe for each doubling of the work */
        if (2 * Repaired <= Spent) return true; /* its repairs no more than its steps: nothing to save */
        Race->Phase = RACE_PROBE_BOUNDED; /* repairs the most of its work: probe the bounded scan */
        return false;
    case RACE_PROBE_BOUNDED:
        /* The blocked scan dearer a position by more than the margin: the bounded scan goes on. */
        Race->Phase = ScanRaceDearer(Race, 1, Race->RateUnits[1], Race->RateSteps[1], ScanRaceMarginNum,
                                     ScanRaceMarginDen)
                          ? RACE_BOUNDED
                          : RACE_BLOCKED;
        return Race->Phase == RACE_BLOCKED;
    default:
        Race->Window *= 2;
        if (!ScanRaceDearer(Race, 0, Spent, Steps, 2, 1)) return false; /* still the better */
        Race->Phase = RACE_BLOCKED; /* twice the blocked scan's last rate: it takes over again */
        return true;
    }
}

/* The selection sort, exactly: for each position I from 0 to Count-2, the candidate starts
   as the key at I and every later position J in turn replaces it where ScanReplaces says so;
   then, if the candidate stands at P != I, the keys at I and P are exchanged in every array
   and Exchange(I, P) is called. After each step, Stop(I) may end the scan: the positions
   after I are then left for the caller. Area holds ScanAreaBytesFor(Count, Shape) bytes,
   8-byte aligned; Vector: summaries searched with SSE2. Any Count from 2 to 65,535, over
   any keys (a whole array's or a part's). Returns the first position not placed (Count when
   the scan ran to the end). Makes no allocation. A step's candidate outside [I, Count) is
   refused, neither exchanged nor passed to Exchange: the scan returns I with
   Report->Faulted set, every array as the steps before it left them. */
template <class ExchangeFn, class StopFn>
uint32_t ScanSortUntil(ScanKeys* Keys, void* Area, const ScanShape& Shape, bool Vector, ScanReport* Report,
                       ExchangeFn&& Exchange, StopFn&& Stop) {
    std::memset(Report, 0, sizeof *Report);
    ScanCounters* Counted = &Report->Counted;
    const uint32_t Count = Keys->Count;
    Report->HandedOver = Count;
    BlockWork Blocks;
    UnitWork Units;
    ScanRace Race = {};
    Race.Probe = Shape.Probe;
    Race.Phase = Shape.Mode == SCAN_BOUNDED_ALONE ? RACE_BOUNDED : RACE_BLOCKED;
    uint64_t Repairs = 0; /* the blocked scan's repair units */
    Race.Window = Shape.Mode == SCAN_RACE ? Shape.Probe : UINT64_MAX; /* alone, a scan is never asked */
    bool Blocked = Race.Phase == RACE_BLOCKED;
    bool Built = false;
    for (uint32_t I = 0; I + 1 < Count; ++I) {
        /* Phase 1, the scan the race chose built for the keys as they stand, where it is not
           already: its build counted, and the phase's units counted from after it. */
        if (!Built) {
            const ScanCounters Before = *Counted;
            if (Blocked) {
                BindBlockWorkFor(&Blocks, Area, Count, Shape.Shift, Shape.GroupShift, Counted);
                Blocks.Vector = Vector;
                BlockBuild(Keys, &Blocks);
            } else {
                BindUnitWorkFor(&Units, Area, Count, Shape.UnitLevel, Counted);
                Units.Vector = Vector;
                UnitBuild(Keys, &Units, I);
            }
            Report->Units += ScanUnitsBetween(Before, *Counted, Blocked);
            Report->Switches += I > 0;
            Report->HandedOver = Blocked ? Count : I; /* the bounded scan from here, unless it hands back */
            Race.From = Report->Units;
            Race.RepairsFrom = Repairs;
            Race.FromStep = I;
            Built = true;
        }
        /* Phase 2, one step: where the candidate ends, and the exchange. */
        const ScanCounters Before = *Counted;
        const uint32_t P = Blocked ? BlockBestFrom(Keys, &Blocks, I) : UnitBestFrom(Keys, &Units, I);
        if (P != I) {
            /* Views that agree with the keys put the candidate at I or later; anything else
               (P below I wraps round) would write outside the arrays: the scan stops. */
            if (P - (I + 1) >= Count - (I + 1)) {
                Report->Faulted = true;
                return I;
            }
            ScanSwapKeys(Keys, I, P);
            ++Counted->Exchanges;
            Exchange(I, P);
        }
        Report->Placed = I + 1;
        if (Stop(I)) {
            Report->Units += ScanUnitsBetween(Before, *Counted, Blocked);
            return I + 1;
        }
        /* Phase 3, the repair of what the exchange changed. */
        if (P != I) {
            if (Blocked) {
                const ScanCounters Stepped = *Counted;
                BlockRepair(Keys, &Blocks, I, P);
                Repairs += ScanUnitsBetween(Stepped, *Counted, true);
            } else {
                UnitRepair(Keys, &Units, I, P);
            }
        }
        Report->Units += ScanUnitsBetween(Before, *Counted, Blocked);
        /* Phase 4, the race's word on the next step. */
        const bool Next = ScanRaceBlocked(&Race, I + 1, Report->Units, Repairs);
        if (Next != Blocked) {
            Blocked = Next;
            Built = false;
        }
    }
    Report->Placed = Count;
    return Count;
}

#endif
