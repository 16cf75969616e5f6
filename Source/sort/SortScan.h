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
   mixes; its facts answer in one query what the blocked scan's steps search on few values
   or runs of one kind), and only running one tells what it costs on the keys at hand. So
   the scan that runs is watched over windows of doubling units (the first Probe units
   beyond the blocked scan's build), and at a window's end the other scan may be probed:
   built from the keys as they stand, it runs Probe / 2 units beyond its build and goes on
   where the scan it was probed against cost more than the margin times as much a
   position; otherwise that scan is built again and goes on. A probe is asked only where
   the work left is worth it (ScanRaceWorth), and then where the running scan costs more
   than the margin over the other's last measure or over its own when it was chosen, where
   the blocked scan's repairs are the most of its window, or at the blocked scan's first
   window where the keys run in lines. Each choice is the cheaper scan's on the positions
   just measured, within the margin; there is at most one probe for each doubling of the
   work, each a build of each scan and Probe / 2 units, and none adds more than a sixth of
   the work left (docs/sort.md, "The race"). */
enum : uint8_t { RACE_BLOCKED, RACE_PROBE_BOUNDED, RACE_BOUNDED, RACE_PROBE_BLOCKED };

/* The margins of a probe's choice, as fractions, by the scan it would leave (0 the
   bounded scan, 1 the blocked one where the keys run in lines, 2 the blocked one where they
   do not): the blocked scan is left where it costs 4/3 times as much a position on keys in
   lines (the bounded scan's facts answer there, and its unit costs about the blocked
   scan's time), 3/2 times as much on others (a unit of the bounded scan costs more of the
   blocked scan's time on dense mixes); the bounded scan where it costs 5/4 times as much,
   the drift of a position's cost between neighbouring windows, so that a probe does not
   take over on that drift alone. A scan dearer by 5/4 than when a probe chose it has that
   probe asked again. */
constexpr uint64_t ScanRaceMarginNum[3] = {5, 4, 3}, ScanRaceMarginDen[3] = {4, 3, 2};

/* The keys run in lines where fewer than one position in ScanRaceLines holds a key of
   another line than the key before it (ScanLineOf). */
constexpr uint32_t ScanRaceLines = 8;

/* A key's line for the race: its class, longs and numbers one line, split cores not told
   apart from other texts. */
inline uint8_t ScanLineOf(uint8_t Class) {
    return static_cast<uint8_t>((Class & SCAN_IS_FLOAT ? (Class & ~SCAN_IS_FLOAT) | SCAN_IS_LONG : Class) &
                                ~SCAN_IS_SPLIT);
}

/* How many times a losing probe's cost the work left must be for a probe to be asked. */
constexpr uint64_t ScanRaceWorth = 6;

struct ScanRace {
    uint8_t Phase;
    uint32_t Count;        /* the keys */
    uint64_t Probe;        /* the first window's units; a probe runs half of them */
    uint64_t From;         /* units when the phase or window began, after its build */
    uint32_t FromStep;     /* steps placed then */
    uint64_t RepairsFrom;  /* the blocked scan's repair units then */
    bool Lines;            /* the keys run in lines: fewer than one in ScanRaceLines changes line */
    uint64_t Window;       /* units of the next window, doubling; UINT64_MAX: never asked */
    uint64_t RateUnits[2]; /* each scan's last window or probe (0 bounded, 1 blocked): units, */
    uint32_t RateSteps[2]; /* and positions placed for them (0: never measured) */
    uint64_t ChosenUnits;  /* the running scan's measure when a probe chose it: units, */
    uint32_t ChosenSteps;  /* and positions (0: no probe yet) */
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
    const bool Probing = Race->Phase == RACE_PROBE_BOUNDED || Race->Phase == RACE_PROBE_BLOCKED;
    const int Blocked = Race->Phase == RACE_BLOCKED || Race->Phase == RACE_PROBE_BLOCKED;
    if (Spent < (Probing ? Race->Probe / 2 : Race->Window))
        return Blocked; /* within its window or probe, no question asked */
    Race->RateUnits[Blocked] = Spent;
    Race->RateSteps[Blocked] = uint32_t(Steps);
    Race->From = Units;
    Race->FromStep = Placed;
    if (Probing) {
        Race->RepairsFrom = Repairs;
        /* The scan probed against dearer a position by more than the margin: the probed
           scan goes on; otherwise the other is built again. The measure of the one that
           goes on is kept as the cost it was chosen at. */
        const int Other = 1 - Blocked;
        const int Margin = Other && !Race->Lines ? 2 : Other;
        const bool Keep = ScanRaceDearer(Race, Other, Race->RateUnits[Other], Race->RateSteps[Other],
                                         ScanRaceMarginNum[Margin], ScanRaceMarginDen[Margin]);
        const int Next = Keep ? Blocked : Other;
        Race->ChosenUnits = Race->RateUnits[Next];
        Race->ChosenSteps = Race->RateSteps[Next];
        Race->Phase = Next ? RACE_BLOCKED : RACE_BOUNDED;
        return Next == 1;
    }
    Race->Window *= 2; /* doubling: at most one probe for each doubling of the work */
    /* A probe that loses costs about two builds and its own units, some 2 Probe: asked only
       where the work left, at this window's rate, is ScanRaceWorth times that, so that no
       probe adds more than a sixth of the rest. */
    if (Spent * (Race->Count - Placed) < ScanRaceWorth * 2 * Race->Probe * Steps) return Blocked;
    /* Why the other scan is probed: the running one dearer a position than the other's
       last measure by the margin (the probe would take over if that measure held), or
       dearer by the margin than when a probe chose it (the costs have moved since); the
       blocked scan's repairs the most of its window (what the bounded scan saves); or its
       first window, where the keys run in lines whose units the bounded scan's facts
       answer in one query (Race->Lines). Else no question. */
    const bool Moved = Race->ChosenSteps && ScanRaceMarginDen[0] * Spent * Race->ChosenSteps >
                                                ScanRaceMarginNum[0] * Race->ChosenUnits * Steps;
    const int Margin = Blocked && !Race->Lines ? 2 : Blocked;
    const bool Dearer = Race->RateSteps[1 - Blocked] &&
                        ScanRaceDearer(Race, Blocked, Spent, Steps, ScanRaceMarginNum[Margin], ScanRaceMarginDen[Margin]);
    const bool Saves = Blocked && (2 * (Repairs - Race->RepairsFrom) > Spent || (!Race->RateSteps[0] && Race->Lines));
    Race->RepairsFrom = Repairs;
    if (!Moved && !Dearer && !Saves) return Blocked;
    Race->Phase = Blocked ? RACE_PROBE_BOUNDED : RACE_PROBE_BLOCKED;
    return !Blocked;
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
    Race.Count = Count;
    Race.Phase = Shape.Mode == SCAN_BOUNDED_ALONE ? RACE_BOUNDED : RACE_BLOCKED;
    Race.Window = Shape.Mode == SCAN_RACE ? Shape.Probe : UINT64_MAX; /* alone, a scan is never asked */
    uint32_t Changes = 0; /* positions whose key is of another line than the key before */
    for (uint32_t P = 1; P < Count; ++P) Changes += ScanLineOf(Keys->Class[P]) != ScanLineOf(Keys->Class[P - 1]);
    Race.Lines = uint64_t(Changes) * ScanRaceLines < Count;
    uint64_t Repairs = 0; /* the blocked scan's repair units */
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
                UnitBuild(Keys, &Units);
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
