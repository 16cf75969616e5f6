/* What one sort did, as a record its caller can read: the path ChoosePlan gave and why,
   the buffer and the bytes of it the path needs, what each use of the shared region bound,
   and how far the scan went. ArraySorter fills none; ArraySorterTraced fills one for the
   tests, the benchmark and wilrun's trace. Nothing here changes what the sort does. */
#ifndef ZORBEL_SORT_PLAN_H
#define ZORBEL_SORT_PLAN_H

#include <cstdint>

#include "Common.h"
#include "SortKeys.h"

/* The uses of the shared region, in the order a call makes them; each takes the region
   from its start, the one before it being done. The bytes of each are a named function in
   Sort.cpp, and RegionBytes is the largest of them. (A use laid over dead areas of the
   ranking instead is listed here too, and is not counted in RegionBytes.) */
enum RegionUse : uint8_t {
    REGION_RANKING = 0, /* the radix sorts' pairs, texts and values (both paths) */
    REGION_CLASSES,     /* the replay's position arrays (the fast path) */
    REGION_SCAN,        /* the scan's views and work areas */
    REGION_FINISH,      /* the finish by classes after the scan */
    REGION_COPY,        /* the copy of the storage that one-record slices move through */
    REGION_SCAN_WORK,   /* the scan's work, over the ranking's text areas where it fits */
    REGION_CLUSTER_SCAN, /* the fast path: a cluster's own scan, its keys after the replay's areas */
    REGION_CLUSTER_WORK, /* that scan's room and work, over the ranking's text areas where it fits */
    REGION_USES
};

/* Counters of the scan itself, filled where it counts them (zero where it does not). */
struct SortScanCounts {
    uint64_t KeyTests;     /* "does the key at K replace the candidate?" */
    uint64_t SummaryTests; /* the same asked of a summary of many keys */
    uint64_t Repairs;      /* chain entries the bounded scan computed (made stale by exchanges) */
    uint32_t BoundedFrom;  /* the step from which the bounded scan ran (Keys: it did not) */
};

/* One call, as ArraySorterTraced records it. Every field is 0 until the call gets that
   far: Path SORT_PATH_NONE when it had fewer than two slices or stopped on an error. */
struct SortTrace {
    uint8_t Path;   /* SORT_PATH_* */
    uint8_t Reason; /* PLAN_* */
    KeyFacts Facts; /* the facts ChoosePlan was given */
    uint32_t Keys;  /* slices, wDim[0] */
    uint32_t Stride;
    uint32_t BufferBytes; /* the call's one scratch buffer */
    uint32_t PathBytes;   /* of it, what this path uses: the ranking's areas, the largest of
                             the path's uses of the region and one slice */
    uint32_t RegionBytes;                 /* the shared region: the largest use of any path */
    uint32_t RegionAllowed[REGION_USES];  /* each use's bytes, as its function gives them */
    uint32_t RegionUsed[REGION_USES];     /* the end each use bound, from the start of its
                                             area (0: not used in this call) */
    bool InRegion[REGION_USES];           /* the use lies in the region (RegionBytes counts it) */
    bool SliceUntouched; /* the slice after the region held its fill until the slices moved */
    uint32_t ScanEnd;    /* the first position the scan did not place itself: where the finish
                            by classes took over, or Keys when it ran to the end; 0 on the
                            fast path */
    bool FinishedByClasses; /* the scan stopped early and classes placed the rest */
    uint32_t LastByLoop;    /* of those, the last positions, worst texts, that the selection
                               sort's own loop placed after the classes (0: none) */
    uint32_t Exchanges;     /* exchanges of the selection sort: Keys less the permutation's
                               cycles */
    uint32_t ClustersScanned; /* the fast path: clusters too large to replay, each ordered by
                                 the scan run on its keys alone */
    uint32_t ClusterScanKeys; /* the positions those scans took, all together */
    uint32_t ClusterScanPlaced; /* of their clusters' keys, those the scans placed before the
                                   keys left were a total preorder (classes placed the rest) */
    SortScanCounts Scan;
};

/* ArraySorter (Workers.h) that also fills *Trace (null: as ArraySorter, which calls this).
   The order, the requests and the errors are the same whether Trace is given or not. */
void ArraySorterTraced(xCommonStruct* Common, const resultants2* Array, int32_t Descending,
                       bool NoCase, SortTrace* Trace);

/* Names for the trace's readers (the library itself prints nothing). */
inline const char* SortPathName(uint8_t Path) {
    return Path == SORT_PATH_CLASSES ? "classes" : Path == SORT_PATH_SCAN ? "scan" : "none";
}

inline const char* PlanReasonText(uint8_t Reason) {
    switch (Reason) {
        case PLAN_NUMBERS_WITHOUT_NAN: return "numbers without NaN";
        case PLAN_TEXTS_IN_TOTAL_PREORDER: return "texts in total preorder";
        case PLAN_LONGS_BELOW_TEXTS: return "longs below texts that are not numeric";
        case PLAN_TEXTS_AGREE_WITH_VALUES: return "longs with texts that agree with their values";
        case PLAN_TEXTS_IN_SMALL_CLUSTERS: return "split texts in small clusters";
        case PLAN_TEXTS_IN_SCANNED_CLUSTERS: return "split texts in clusters, the large ones scanned alone";
        case PLAN_NAN_AMONG_NUMBERS: return "NaN among numbers";
        case PLAN_FLOAT_BESIDE_TEXTS: return "float beside texts";
        case PLAN_TEXTS_NOT_TOTAL_PREORDER: return "texts not a total preorder";
        case PLAN_NUMERIC_TEXTS_BESIDE_LONGS: return "numeric texts beside longs";
        default: return "no plan";
    }
}

#endif
