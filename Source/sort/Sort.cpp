/* ArraySort and ArraySortNC: reorders the slices of an array in place into exactly the
   order of the selection sort that keeps the first of equal keys, in five phases (see
   ArraySorterTraced at the end): fetch every key once, before anything moves; gather the
   facts and rank the keys into small integers (SortRank.h); plan by the facts (ChoosePlan,
   SortKeys.h); order by classes of equal keys where the keys are a total preorder
   (SortOrder.h), elsewhere by the scan over the ranks (SortScan.h), which finishes by
   classes once it may; move each slice once. Only 16-bit position arrays move while the
   order is found. A traced call also fills a SortTrace (SortPlan.h). */
#include <cstring>
#include <utility>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "SortFinish.h"
#include "SortKeys.h"
#include "SortLayout.h"
#include "SortOrder.h"
#include "SortPlan.h"
#include "SortRank.h"
#include "SortScan.h"
#include "SortViews.h"
#include "Workers.h"
#include "ZorbelStrings.h"

namespace {

/* The work of one call, all in one scratch buffer: the ranking's areas, then one region
   used in turn by the radix sorts, by the scan's views and work or the replay's position
   arrays, and by the copy of the storage the slices move through; then one slice.
   Invariants from TakeWork to the end of the call:
   1. the ranking's arrays are indexed by key number, the position the key had at the start,
      and only read once the keys are ranked, except KeyAt, indexed by position (the key
      standing there); the scan's views are its own copies in the region, indexed by
      position (SortViews.h);
   2. the region holds one use at a time, each bound from its start, none past RegionBytes;
   3. the element storage is untouched until MoveSlices, which moves each slice once. */
struct SortWork {
    SortRanking Ranking;
    unsigned char* Region;
    unsigned char* Slice;   /* one slice: the spare place of the moves by cycles */
    unsigned char* Storage; /* the interpreter's element storage */
    uint32_t Stride;        /* bytes of one slice */
    uint32_t Count;         /* slices */
    SortTrace* Trace;       /* null unless the caller asked for a trace */
    bool Faulted;           /* a scan refused a step (ScanReport::Faulted): nothing may move */
};

/* The shared region is lent to one use at a time (RegionUse, SortPlan.h), each binding its
   areas from the region's start once the use before it is done. The bytes each use needs
   for Count keys, a multiple of 8, are one function apiece, below; RegionBytes is the
   largest of them, so no use can outgrow the region while each stays within its own
   bytes, which the tests check on every path through the ends a traced call records. A
   use that lies elsewhere, over areas of the ranking that nothing reads any more, notes
   its end from that area's start (NoteAreaEnd); its bytes function gives that area's
   bytes and its paths entry is 0, so that RegionBytes leaves it out. */

/* The radix sorts' two sets of pairs (20 bytes a key: both sets' keys, then their items). */
uint32_t RankingRegionBytes(uint32_t Count) { return LaidBytes<SortRanking, LayRankScratch>(Count); }

/* The replay's spare entries and positions (4 bytes a key). */
uint32_t ClassesRegionBytes(uint32_t Count) { return LaidBytes<SortClasses, LayClassWork>(Count); }

/* The ranking's text areas (the texts, their lengths and core lengths, 12 bytes a key),
   which nothing reads once the values are ranked: the scan's work lies over them where it
   fits (from 580 keys on, and at most sizes from 360), else in the region after the scan's
   keys. */
uint32_t TextAreasBytes(uint32_t Count) {
    return Count * static_cast<uint32_t>(sizeof(const char*) + 2 * sizeof(uint32_t));
}

bool ScanWorkInTextAreas(uint32_t Count) { return ScanAreaBytes(Count) <= TextAreasBytes(Count); }

uint32_t ScanRegionBytes(uint32_t Count);

/* The scan's work where it lies over the text areas (the text areas' bytes; 0 elsewhere). */
uint32_t ScanWorkAreaBytes(uint32_t Count) { return ScanWorkInTextAreas(Count) ? TextAreasBytes(Count) : 0; }

uint32_t FinishRegionBytes(uint32_t Count);

/* The copy of the element records of one-record slices (20 bytes a key) lies where the
   call has written already, as far as it can: where every key is a text and the texts were
   ranked by their distinct texts (which writes no radix pairs), over the ranking's areas
   before its tail (the texts, their lengths, the values' ranks, Lex, Core and KeyAt: 20
   bytes a key, all but the values' ranks written by the fetch of a text, none read once
   the order is found but KeyAt, which first goes to Order); else from the start of the
   tail (Order, the kinds and the joins, which nothing reads once the exchanges are counted)
   on into the region, where the radix sorts write their pairs. Its area is the smaller of
   the two: the ranking's areas before the tail, or that tail and the whole region (the
   copy fits in the region alone, whose ranking use is 20 bytes a key). */
uint32_t RegionBytes(uint32_t Count);

uint32_t CopyAreaBytes(uint32_t Count) {
    const uint32_t BeforeTail = RankAreasBytes(Count) - RankTailBytes(Count);
    const uint32_t FromTail = RankTailBytes(Count) + RegionBytes(Count);
    return BeforeTail < FromTail ? BeforeTail : FromTail;
}

/* A cluster's own scan takes the region as the other uses size it: where its layout does
   not fit there, the plan takes the scan of the whole array instead (ClusterScanFits). */
uint32_t ClusterScanRegionBytes(uint32_t Count) { return RegionBytes(Count); }

using RegionBytesFn = uint32_t (*)(uint32_t Count);

/* Each use: its bytes, the paths whose region it sizes (0: it does not size the region),
   and whether it lies in the region (else over the ranking's text areas). */
struct RegionUseOf {
    RegionBytesFn Bytes;
    uint8_t Paths;
    bool InRegion;
};
constexpr uint8_t Both = (1u << SORT_PATH_CLASSES) | (1u << SORT_PATH_SCAN);
constexpr RegionUseOf RegionUses[REGION_USES] = {
    {RankingRegionBytes, Both, true},
    {ClassesRegionBytes, 1u << SORT_PATH_CLASSES, true},
    {ScanRegionBytes, 1u << SORT_PATH_SCAN, true},
    {FinishRegionBytes, 1u << SORT_PATH_SCAN, true},
    {CopyAreaBytes, 0, false},
    {ScanWorkAreaBytes, 0, false},
    {ClusterScanRegionBytes, 0, true},
    {TextAreasBytes, 0, false},
};

constexpr uint32_t Larger(uint32_t A, uint32_t B) { return A > B ? A : B; }

/* Bytes of the region the uses of Path (SORT_PATH_CLASSES or SORT_PATH_SCAN) need for
   Count keys. */
uint32_t PathRegionBytes(uint32_t Path, uint32_t Count) {
    uint32_t Bytes = 0;
    for (uint32_t Use = 0; Use < REGION_USES; ++Use)
        if (RegionUses[Use].Paths >> Path & 1u) Bytes = Larger(Bytes, RegionUses[Use].Bytes(Count));
    return Bytes;
}

/* Bytes of the shared region for Count keys: the largest of all its uses, on any path, as
   the buffer is taken before the plan is known. */
uint32_t RegionBytes(uint32_t Count) {
    return Larger(PathRegionBytes(SORT_PATH_CLASSES, Count), PathRegionBytes(SORT_PATH_SCAN, Count));
}

/* Notes, for a traced call, that Use bound its areas from Start up to End. */
void NoteAreaEnd(SortWork* Work, uint8_t Use, const void* Start, const void* End) {
    if (!Work->Trace) return;
    const uint32_t Used = static_cast<uint32_t>(static_cast<const unsigned char*>(End) -
                                                static_cast<const unsigned char*>(Start));
    if (Used > Work->Trace->RegionUsed[Use]) Work->Trace->RegionUsed[Use] = Used;
}

/* The same for a use of the region, which starts at the region's start. */
void NoteRegionEnd(SortWork* Work, uint8_t Use, const void* End) { NoteAreaEnd(Work, Use, Work->Region, End); }

/* Notes, for a traced call, where the scan stopped placing keys itself (First). */
void NoteScanEnd(SortWork* Work, uint32_t First, const ScanReport* Report) {
    if (!Work->Trace) return;
    Work->Trace->ScanEnd = First;
    Work->Trace->FinishedByClasses = First + 1 < Work->Count;
    Work->Trace->Scan.KeyTests = Report->Counted.KeyTests;
    Work->Trace->Scan.SummaryTests = Report->Counted.SummaryTests;
    Work->Trace->Scan.Repairs = Report->Counted.ChainEntries;
    Work->Trace->Scan.BoundedFrom = Report->HandedOver;
}

/* The most element records whose storage a 32-bit address space can hold. */
constexpr uint64_t MaxRecords = UINT32_MAX / sizeof(arrayvariable);

/* Bytes of the buffer for an array of wDim[0] slices, from its sizes alone: the areas, then
   one slice (44 bytes a key and one slice while the scan's work stays within 10 bytes a
   key). 0 when the array's storage could not exist in a 32-bit address space or the buffer would
   be larger than a long can count: no address is computed from such sizes. */
uint32_t WorkBytes(const resultants2* Array) {
    const uint64_t Records = ArrayElementCount(Array);
    if (Records > MaxRecords) return 0;
    const uint32_t Count = Array->wDim[0];
    const uint64_t SliceBytes = Records / Count * sizeof(arrayvariable);
    const uint64_t Bytes = static_cast<uint64_t>(RankAreasBytes(Count)) + RegionBytes(Count) + SliceBytes;
    return Bytes <= MaxBufferBytes ? static_cast<uint32_t>(Bytes) : 0;
}

/* A byte no use of the region leaves in the slice after it: a traced call fills the slice
   with it and checks it is still there when the slices are about to move. */
constexpr unsigned char SliceFill = 0xA5;

/* The buffer's figures, for a traced call, and the fill of its slice. */
void TraceWork(SortWork* Work, uint32_t Bytes) {
    SortTrace* Trace = Work->Trace;
    if (!Trace) return;
    Trace->Stride = Work->Stride;
    Trace->BufferBytes = Bytes;
    Trace->RegionBytes = RegionBytes(Work->Count);
    for (uint32_t Use = 0; Use < REGION_USES; ++Use) {
        Trace->RegionAllowed[Use] = RegionUses[Use].Bytes(Work->Count);
        Trace->InRegion[Use] = RegionUses[Use].InRegion;
    }
    std::memset(Work->Slice, SliceFill, Work->Stride);
}

/* Takes the call's one scratch buffer of Bytes for an array whose second slice starts at
   Second, and binds the ranking's areas in it, and the radix sorts' pairs as the region's
   first use. On failure the error is recorded (913). */
bool TakeWork(xCommonStruct* Common, const resultants2* Array, const arrayvariable* Second,
              uint32_t Bytes, SortWork* Work) {
    Work->Count = Array->wDim[0];
    Work->Storage = reinterpret_cast<unsigned char*>(Array->lpBuffer);
    Work->Stride =
        static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(Second) - Work->Storage);
    unsigned char* Buffer = static_cast<unsigned char*>(GetBuffer(Common, static_cast<int32_t>(Bytes)));
    if (!Buffer) return false;
    BindRankAreas(&Work->Ranking, Buffer, Work->Count, Work->Storage, Work->Stride);
    Work->Region = Buffer + RankAreasBytes(Work->Count);
    AreaLayout L = LayOut(Work->Region);
    LayRankScratch(&Work->Ranking, &L, Work->Count);
    NoteRegionEnd(Work, REGION_RANKING, Work->Region + LayEnd(&L));
    Work->Slice = Work->Region + RegionBytes(Work->Count);
    TraceWork(Work, Bytes);
    return true;
}

/* The kind of key an element is, from the kind ArrayItemType reports. */
uint8_t KeyKindOf(const arrayvariable* Item) {
    switch (ArrayItemType(Item)) {
        case ITEM_LONG: return KEY_LONG;
        case ITEM_STRING: return KEY_STRING;
        case ITEM_FLOAT: return KEY_FLOAT;
        default: return KEY_NONE;
    }
}

/* Reads the key of every slice, fetching each string key's text once and noting its prefix
   and lengths as it is read, and gathers the facts; while no text has been met, the
   numbers' keys on the line of values too (GatherNumber), so that a call without texts
   reads its records once. Moves nothing, so a failed fetch (error 103 recorded) leaves the
   array as it was. */
bool FetchKeys(xCommonStruct* Common, SortWork* Work, KeyFacts* Facts) {
    SortRanking* R = &Work->Ranking;
    /* Invariant at each Key: the keys before it have their Kind, and as texts their Text,
       Length and CoreLength and their prefix words in Pairs[0] in position order (Texts of
       them); if none of them is a text, their numbers' packed keys in Pairs[1] in position
       order (NumbersGathered of them); *Facts holds exactly their facts. */
    for (uint32_t Key = 0; Key < Work->Count; ++Key) {
        const arrayvariable* Item =
            reinterpret_cast<const arrayvariable*>(Work->Storage + Key * Work->Stride);
        const uint8_t Kind = KeyKindOf(Item);
        KeyValue Value;
        Value.Float = Kind == KEY_FLOAT ? Item->Aflt : 0;
        if (Kind == KEY_LONG) Value.Long = Item->Ax;
        if (Kind == KEY_STRING) {
            if (!(Value.Text = GetArrayString(Common, Item))) return false;
            R->Text[Key] = Value.Text;
            GatherText(R, Key, Value.Text);
        } else if (!R->Texts) {
            GatherNumber(R, Key, Kind, Item);
        }
        R->Kind[Key] = Kind;
        NoteKey(Facts, Kind, Value);
    }
    R->NumbersGatheredWhole = R->Texts == 0;
    return true;
}

/* What the scan calls after each exchange and after each step, one type for both of the
   sort's scans (the whole array's and a cluster's), so that the scan's code is in the DLL
   once: the exchange mirrored in KeyAt, through Positions where the scan runs over some
   positions only (null: its position p is p), keeping PositionOf where given; the stop
   asked of Stop with its Context. */
struct ScanHooks {
    uint16_t* KeyAt;
    const uint16_t* Positions;
    uint16_t* PositionOf;
    bool (*Stop)(void* Context, uint32_t I);
    void* Context;
};

struct ScanExchangeHook {
    const ScanHooks* H;
    void operator()(uint32_t I, uint32_t P) const {
        const uint32_t To = H->Positions ? H->Positions[I] : I, From = H->Positions ? H->Positions[P] : P;
        std::swap(H->KeyAt[To], H->KeyAt[From]);
        if (!H->PositionOf) return;
        H->PositionOf[H->KeyAt[To]] = static_cast<uint16_t>(To);
        H->PositionOf[H->KeyAt[From]] = static_cast<uint16_t>(From);
    }
};

struct ScanStopHook {
    const ScanHooks* H;
    bool operator()(uint32_t I) const { return H->Stop(H->Context, I); }
};

/* The scan (SortScan.h) over Keys with its work in Area: the first position it did not
   place. A step it refused (its views at odds with the keys) marks the call faulted. */
uint32_t RunScan(SortWork* Work, ScanKeys* Keys, void* Area, ScanReport* Report, const ScanHooks* H) {
    const uint32_t First = ScanSortUntil(Keys, Area, ScanShapeOf(Keys->Count), ScanCpuHasSse2(), Report,
                                         ScanExchangeHook{H}, ScanStopHook{H});
    if (Report->Faulted) Work->Faulted = true;
    return First;
}

/* The clusters. A cluster of at most ClusterLoopMost keys goes by the replay's own loop
   (ReplayCluster, SortOrder.h): its k^2 tests are at most 64 k, so all such clusters cost at
   most 64 n. A larger one goes by that loop too while all clusters' squares stay within 64 n
   (TextsInSmallClusters); else by the scan run on its keys alone (ScanCluster), about
   k^1.5 log k tests. */
constexpr uint32_t ClusterLoopMost = 64;

/* The positions a cluster's scan takes, at most: its k positions and those of its k keys. */
uint32_t ClusterScanKeysMost(uint32_t Count, uint32_t Cluster) { return Cluster < Count / 2 ? 2 * Cluster : Count; }

/* The areas of a cluster's scan: its keys (SortViews.h), a mark per core id while its split
   marks are found, and the scan's work. */
struct ClusterScanAreas {
    ScanKeys Keys;
    uint16_t* Marks;
    unsigned char* Work;
};

/* Lays a cluster's scan of Keys positions for Count keys: over the region (Region, from its
   start), after the replay's Spare and PositionOf, which hold its state, its keys; over the
   ranking's text areas (Texts), which nothing reads once the classes are made, the marks and
   then the scan's work where it fits there, else the work in the region after its keys. */
void LayClusterScan(ClusterScanAreas* A, AreaLayout* Region, AreaLayout* Texts, uint32_t Count, uint32_t Keys) {
    SortClasses Replay;
    LayClassWork(&Replay, Region, Count); /* the replay's own, in use */
    LayEnd(Region);
    LayScanViews(&A->Keys, Region, Keys);
    LayEnd(Region);
    A->Marks = LayArray<uint16_t>(Texts, Count);
    const uint32_t Work = ScanAreaBytes(Keys);
    AreaLayout* WorkIn = Work <= TextAreasBytes(Count) ? Texts : Region;
    if (WorkIn == Texts) *Texts = LayOut(Texts->Base); /* the marks are done by then */
    A->Work = reinterpret_cast<unsigned char*>(LayArray<uint64_t>(WorkIn, (Work + 7) / 8));
}

/* Whether a cluster's scan of Keys positions fits the region and the text areas of Count
   keys. ScanAreaBytes does not fall as the keys grow (the tests check it), so a scan that fits
   at Keys fits at fewer. */
bool ClusterScanFits(uint32_t Count, uint32_t Keys) {
    ClusterScanAreas A;
    AreaLayout Region = LayOut(nullptr), Texts = LayOut(nullptr);
    LayClusterScan(&A, &Region, &Texts, Count, Keys);
    return LayEnd(&Region) <= RegionBytes(Count) && LayEnd(&Texts) <= TextAreasBytes(Count);
}

/* The scan's steps for positions First to End - 1, Order[First..End) a cluster in
   increasing positions and every better key placed, by the scan run on the cluster alone
   (docs/sort.md, "A cluster's own scan"):
   - Every key standing at First or later that is not of the cluster is worse than every key
     of the cluster, so the chain of step I reaches the first key of the cluster after I
     whatever lies between, and from there moves only among the cluster's keys. So the
     steps depend only on the keys at S: the positions First..End - 1 and those of the
     cluster's keys, in position order, each other key there one that every key of the
     cluster replaces and that replaces none (FillClusterViews).
   - The step's exchange is between I and the chain's end, both in S, so S is closed under
     the exchanges: keys outside S stay where they stand.
   - S's first End - First positions are First..End - 1 (every one of S is First or later).
   So the scan of S alone, stopped once it has placed End - First positions, makes the
   steps' exchanges, each mapped back through S. Order[First..End) lists the cluster in
   lexicographic order and keeps it so; Positions (S) lies in the replay's Spare. */
void ScanCluster(SortWork* Work, SortClasses* Classes, uint32_t First, uint32_t End, int32_t Descending) {
    SortRanking* R = &Work->Ranking;
    const uint16_t* Cluster = Classes->Order + First;
    const uint32_t Size = End - First;
    uint16_t* Positions = Classes->Spare;
    uint16_t Lo = 0xFFFF, Hi = 0;
    uint32_t Taken = 0;
    /* S, over the text areas (free, and not yet the scan's): where the cluster is large
       against the positions left, by a mark a position and one sweep of them (at most 8
       positions a key); else by its positions sorted, merged with First..End - 1. */
    if (8 * Size >= Work->Count - First) {
        uint8_t* Marked = reinterpret_cast<uint8_t*>(R->Text);
        for (uint32_t p = First; p < Work->Count; ++p) Marked[p] = p < End;
        for (uint32_t i = 0; i < Size; ++i) Marked[Classes->PositionOf[Cluster[i]]] = 1;
        NoteAreaEnd(Work, REGION_CLUSTER_WORK, R->Text, Marked + Work->Count);
        for (uint32_t p = First; p < Work->Count; ++p)
            if (Marked[p]) Positions[Taken++] = static_cast<uint16_t>(p);
    } else {
        uint16_t* Sorted = reinterpret_cast<uint16_t*>(R->Text);
        for (uint32_t i = 0; i < Size; ++i) Sorted[i] = Classes->PositionOf[Cluster[i]];
        NoteAreaEnd(Work, REGION_CLUSTER_WORK, R->Text, Sorted + 2 * Size);
        MergeSortItems(Sorted, Sorted + Size, Size, [](uint16_t A, uint16_t B) { return A < B; });
        for (uint32_t p = First, i = 0; p < End || i < Size;) { /* two increasing lists merged */
            const uint32_t Next = i < Size ? Sorted[i] : Work->Count;
            const uint32_t At = p < End && p <= Next ? p : Next;
            if (At == p) ++p;
            if (At == Next) ++i;
            Positions[Taken++] = static_cast<uint16_t>(At);
        }
    }
    for (uint32_t i = 0; i < Size; ++i) {
        const uint16_t Lex = R->Lex[Cluster[i]];
        if (Lex < Lo) Lo = Lex;
        if (Lex > Hi) Hi = Lex;
    }
    ClusterScanAreas A;
    AreaLayout Region = LayOut(Work->Region), Texts = LayOut(R->Text);
    LayClusterScan(&A, &Region, &Texts, Work->Count, Taken);
    NoteRegionEnd(Work, REGION_CLUSTER_SCAN, Work->Region + LayEnd(&Region));
    NoteAreaEnd(Work, REGION_CLUSTER_WORK, R->Text, A.Marks + Work->Count);
    NoteAreaEnd(Work, REGION_CLUSTER_WORK, R->Text, reinterpret_cast<const unsigned char*>(R->Text) + LayEnd(&Texts));
    FillClusterViews(&A.Keys, R, Positions, Classes->KeyAt, Lo, Hi, Descending, A.Marks);
    uint16_t* PositionOf = Classes->PositionOf;
    /* The scan stops once the cluster is placed, or its keys left are a total preorder: at
       most one text of a split core among them, whose core then has no other text left. */
    struct ClusterLeft {
        const ScanKeys* Keys;
        uint32_t Size;
        uint32_t SplitTexts; /* texts of split cores among the cluster's keys not yet placed */
        static bool Stop(void* Context, uint32_t I) {
            ClusterLeft* C = static_cast<ClusterLeft*>(Context);
            C->SplitTexts -= (C->Keys->Class[I] & SCAN_IS_SPLIT) != 0;
            return I + 1 >= C->Size || C->SplitTexts <= 1;
        }
    } Left0 = {&A.Keys, Size, 0};
    for (uint32_t q = 0; q < Taken; ++q) Left0.SplitTexts += (A.Keys.Class[q] & SCAN_IS_SPLIT) != 0;
    ScanKeys* Keys = &A.Keys;
    const ScanHooks Hooks = {Classes->KeyAt, Positions, PositionOf, ClusterLeft::Stop, &Left0};
    ScanReport Report;
    const uint32_t Placed = RunScan(Work, Keys, A.Work, &Report, &Hooks);
    if (Work->Trace) {
        ++Work->Trace->ClustersScanned;
        Work->Trace->ClusterScanKeys += Taken;
        Work->Trace->ClusterScanPlaced += Placed;
    }
    if (Placed >= Size || Work->Faulted) return;
    /* The rest by classes: the cluster's keys left, a total preorder and each better than
       every other key left, go class by class (a core's texts; a core's texts are together in
       lexicographic order once no text of another core lies between them), each class in the
       order of the positions it holds, as in ReplayClasses. Their list, from the cluster's in
       lexicographic order (reversed for a descending sort), lies over the scan's keys, which
       are done with. */
    uint16_t* Left = Keys->Rank[0];
    uint16_t* Spare = Keys->Rank[1];
    uint32_t Count = 0;
    for (uint32_t i = 0; i < Size; ++i) {
        const uint16_t Key = Cluster[Descending ? Size - 1 - i : i];
        if (PositionOf[Key] >= First + Placed) Left[Count++] = Key;
    }
    auto StandsEarlier = [PositionOf](uint16_t A, uint16_t B) { return PositionOf[A] < PositionOf[B]; };
    uint32_t At = First + Placed;
    for (uint32_t From = 0, To; From < Count; From = To) {
        for (To = From + 1; To < Count && R->Core[Left[To]] == R->Core[Left[From]]; ++To) {
        }
        MergeSortItems(Left + From, Spare, To - From, StandsEarlier);
        for (uint32_t i = From; i < To; ++i) PlaceKey(Classes, Left[i], At++);
    }
}

/* By classes of equal keys, the keys being a total preorder, or that but for clusters of
   texts: each by the replay's loop, or by its own scan where it is large and the clusters
   together too large for the loop (ClusterLoopMost). */
void SortByClasses(SortWork* Work, const KeyFacts* Facts, int32_t Descending) {
    SortRanking* R = &Work->Ranking;
    OrderClasses(R, Descending, Facts->Long || Facts->Float, Facts->Float);
    SortClasses Classes;
    AreaLayout L = LayOut(Work->Region);
    LayClassWork(&Classes, &L, Work->Count);
    NoteRegionEnd(Work, REGION_CLASSES, Work->Region + LayEnd(&L));
    Classes.Order = R->Order;
    Classes.Joins = R->Joins;
    Classes.KeyAt = R->KeyAt;
    auto Replaces = [R, Descending](uint16_t C, uint16_t J) { return TextReplaces(R, C, J, Descending); };
    const bool Loop = Facts->TextsInSmallClusters;
    ReplayClasses(&Classes, [Work, Descending, Loop, &Replaces](SortClasses* C, uint32_t First, uint32_t End) {
        if (Work->Faulted) return; /* a cluster's scan refused a step: the order is void */
        if (Loop || End - First <= ClusterLoopMost) ReplayCluster(C, First, End, Replaces);
        else ScanCluster(Work, C, First, End, Descending);
    });
}

/* The finish by classes of the positions from one on: the place of each key on one line,
   the positions taken, and for the keys taken the replay's spare entries and positions, the
   keys the replay puts at each and the keys standing there (each array laid for every key,
   14 bytes a key). */
struct FinishAreas {
    uint32_t* Place;
    uint16_t* Where;
    uint16_t* Spare;
    uint16_t* PositionOf;
    uint16_t* KeyAt;
    uint16_t* Standing;
};

void LayFinishAreas(FinishAreas* F, AreaLayout* L, uint32_t Count) {
    F->Place = LayArray<uint32_t>(L, Count);
    F->Where = LayArray<uint16_t>(L, Count);
    F->Spare = LayArray<uint16_t>(L, Count);
    F->PositionOf = LayArray<uint16_t>(L, Count);
    F->KeyAt = LayArray<uint16_t>(L, Count);
    F->Standing = LayArray<uint16_t>(L, Count);
}

uint32_t FinishRegionBytes(uint32_t Count) { return LaidBytes<FinishAreas, LayFinishAreas>(Count); }

/* Finishes the selection sort on the positions from First on whose keys Taken takes, their
   keys a total preorder by their places (a key's place on one line, equal places one class;
   texts of one core are one class too), but for the keys placed at PlaceAfterLine, which
   are a cluster of texts after every class (SortFinish.h, rule 5), by classes (SortOrder.h)
   in the region. Why that is the scan's order: the steps from First on compare and exchange
   only keys standing at First or later, and (FinishFor) the positions taken exchange only
   among themselves, so those steps are the selection sort of that part alone, started from
   the keys as they stand; and that is the replay's order on such keys. The scan's areas
   are no longer needed, so the region holds the work. */
/* The keys a finish by classes takes (FinishPart), and their places on one line: by
   PlaceOnLine, but for the worst texts of rule 5 (their Lex in the sort's direction
   WorstFrom or more; 0xFFFF: none, as no Lex is that high), at PlaceAfterLine. */
enum class FinishPart : uint8_t { Every, AllButNaNs, FloatsNotNaN, Texts };

struct FinishTaken {
    FinishPart Part;
    uint16_t WorstFrom;
};

bool FinishTakes(const SortRanking* R, const FinishTaken& T, uint16_t Key) {
    const bool NaN = R->Kind[Key] == KEY_FLOAT && R->ValueRank[Key] == NoRank;
    switch (T.Part) {
        case FinishPart::AllButNaNs: return !NaN;
        case FinishPart::FloatsNotNaN: return R->Kind[Key] == KEY_FLOAT && !NaN;
        case FinishPart::Texts: return R->Kind[Key] == KEY_STRING;
        default: return true;
    }
}

uint32_t FinishPlace(const SortRanking* R, const FinishTaken& T, uint16_t Key, int32_t Descending) {
    const bool Worst = R->Kind[Key] == KEY_STRING && DirectedLex(R, Key, Descending) >= T.WorstFrom;
    return Worst ? PlaceAfterLine : PlaceOnLine(R, Key, Descending);
}

void FinishByClasses(SortWork* Work, uint32_t First, int32_t Descending, const FinishTaken& Taken) {
    SortRanking* R = &Work->Ranking;
    FinishAreas F;
    AreaLayout L = LayOut(Work->Region);
    LayFinishAreas(&F, &L, Work->Count);
    NoteRegionEnd(Work, REGION_FINISH, Work->Region + LayEnd(&L));
    uint32_t Left = 0;
    for (uint32_t p = First; p < Work->Count; ++p) /* phase 1: the positions taken */
        if (FinishTakes(R, Taken, R->KeyAt[p])) F.Where[Left++] = static_cast<uint16_t>(p);
    if (Left < 2) return;
    SortClasses Classes;
    Classes.Count = Left;
    Classes.Order = R->Order;
    Classes.Joins = R->Joins;
    Classes.Spare = F.Spare;
    Classes.PositionOf = F.PositionOf;
    Classes.KeyAt = F.KeyAt;
    const uint16_t* Standing = F.Standing;
    const uint32_t* Place = F.Place;
    for (uint32_t q = 0; q < Left; ++q) { /* phase 2: their keys on one line, numbered by place */
        F.Standing[q] = R->KeyAt[F.Where[q]];
        F.Place[q] = FinishPlace(R, Taken, Standing[q], Descending);
        R->Order[q] = static_cast<uint16_t>(q);
    }
    MergeSortItems(R->Order, Classes.Spare, Left, [Place](uint16_t A, uint16_t B) { return Place[A] < Place[B]; });
    for (uint32_t i = 0; i < Left; ++i) { /* phase 3: the classes, texts of one core together */
        const uint16_t Q = R->Order[i ? i - 1 : 0], A = Standing[Q], B = Standing[R->Order[i]];
        const bool Texts = R->Kind[A] == KEY_STRING && R->Kind[B] == KEY_STRING;
        const bool OnePlace = Place[Q] == Place[R->Order[i]];
        const bool OneCore = Texts && R->Core[A] == R->Core[B];
        R->Joins[i] = !i ? 0 : OnePlace && Place[Q] == PlaceAfterLine ? (OneCore ? 1 : JoinsInCluster) : OnePlace || OneCore;
    }
    /* phase 4: the selection sort of the part, and its keys back */
    ReplayClasses(&Classes, [R, Standing, Descending](SortClasses* C, uint32_t From, uint32_t To) {
        auto Replaces = [R, Standing, Descending](uint16_t A, uint16_t B) {
            return TextReplaces(R, Standing[A], Standing[B], Descending);
        };
        ReplayCluster(C, From, To, Replaces);
    });
    for (uint32_t q = 0; q < Left; ++q) R->KeyAt[F.Where[q]] = Standing[Classes.KeyAt[q]];
}

/* The scan's keys (16 bytes a key), and its work after them unless the work lies over the
   ranking's text areas (ScanWorkInTextAreas). */
void LayScanRegion(ScanKeys* Keys, unsigned char** Area, AreaLayout* L, uint32_t Count) {
    LayScanViews(Keys, L, Count);
    LayEnd(L);
    if (!ScanWorkInTextAreas(Count))
        *Area = reinterpret_cast<unsigned char*>(LayArray<uint64_t>(L, (ScanAreaBytes(Count) + 7) / 8));
}

uint32_t ScanRegionBytes(uint32_t Count) {
    ScanKeys Keys;
    unsigned char* Area;
    AreaLayout L = LayOut(nullptr);
    LayScanRegion(&Keys, &Area, &L, Count);
    return LayEnd(&L);
}

/* By the scan over the ranked keys: each exchange it makes is recorded in KeyAt. Once the
   keys not yet placed are a total preorder, or fall apart into parts that are (FinishFor,
   SortFinish.h), the rest goes by classes. */
void SortByScan(SortWork* Work, const KeyFacts* Facts, int32_t Descending) {
    SortRanking* R = &Work->Ranking;
    /* The values on their line: the views need their ranks, the fast path never does. */
    RankValues(R, Facts->Float);
    /* Phase 1: the scan's own keys, position p holding key p, in the region; its work over
       the texts' areas, which nothing reads from here on, where it fits there (580 keys on). */
    ScanKeys Keys;
    unsigned char* Area = reinterpret_cast<unsigned char*>(R->Text);
    AreaLayout L = LayOut(Work->Region);
    LayScanRegion(&Keys, &Area, &L, Work->Count);
    NoteRegionEnd(Work, REGION_SCAN, Work->Region + LayEnd(&L));
    if (Area == reinterpret_cast<unsigned char*>(R->Text))
        NoteAreaEnd(Work, REGION_SCAN_WORK, Area, Area + ScanAreaBytes(Work->Count));
    FillScanViews(&Keys, R, Descending);
    /* The counts of the keys left start as the counts of them all. */
    Disturbers Rest = {};
    Rest.SplitTextsTried = UINT32_MAX; /* no count of the worst texts yet */
    Rest.TextsInTotalPreorder = Facts->TextsInTotalPreorder;
    for (uint32_t p = 0; p < Work->Count; ++p) {
        R->KeyAt[p] = static_cast<uint16_t>(p);
        CountDisturber(&Rest, R, static_cast<uint16_t>(p), Keys.Class[p], 1);
    }
    /* Phase 2: the scan, until a rule of the early finish holds for the rest; asked after
       each step, since a step takes away one key and that may be the last disturber. */
    struct ScanLeft {
        const SortRanking* R;
        const ScanKeys* Keys;
        Disturbers* Rest;
        int32_t Descending;
        Finish How;
        static bool Stop(void* Context, uint32_t I) {
            ScanLeft* S = static_cast<ScanLeft*>(Context);
            CountDisturber(S->Rest, S->R, S->R->KeyAt[I], S->Keys->Class[I], UINT32_MAX);
            S->How = FinishFor(S->Rest, S->Keys, I + 1, S->Descending);
            return S->How != Finish::None;
        }
    } Left = {R, &Keys, &Rest, Descending, Finish::None};
    const ScanHooks Hooks = {R->KeyAt, nullptr, nullptr, ScanLeft::Stop, &Left};
    ScanReport Report;
    const uint32_t First = RunScan(Work, &Keys, Area, &Report, &Hooks);
    const Finish How = Left.How;
    NoteScanEnd(Work, First, &Report);
    /* Ran to the end, or one key left, which is placed already: nothing to finish; or the
       scan refused a step: nothing is to be done with its order. */
    if (First + 1 >= Work->Count || Work->Faulted) return;
    /* Phase 3: the rest by classes, by the rule that held (SortFinish.h). */
    switch (How) {
        case Finish::All: /* every key left on one line: one selection sort by classes */
            FinishByClasses(Work, First, Descending, {FinishPart::Every, 0xFFFF});
            break;
        case Finish::AllButNaN: /* the NaNs stay where they stand */
            FinishByClasses(Work, First, Descending, {FinishPart::AllButNaNs, 0xFFFF});
            break;
        case Finish::FloatsAndTexts: /* two selection sorts that never meet */
            FinishByClasses(Work, First, Descending, {FinishPart::FloatsNotNaN, 0xFFFF});
            FinishByClasses(Work, First, Descending, {FinishPart::Texts, 0xFFFF});
            break;
        case Finish::WorstTextsLast: /* the worst texts a cluster after every class */
            FinishByClasses(Work, First, Descending, {FinishPart::Every, Rest.WorstFrom});
            if (Work->Trace) Work->Trace->LastByLoop = Rest.Worst;
            break;
        default: break; /* None: the scan stops before its end only where a rule holds */
    }
}

unsigned char* SliceAt(const SortWork* Work, uint32_t Position) {
    return Work->Storage + Position * Work->Stride;
}

/* How many steps of a cycle ahead the move by cycles asks for the slice it will read: a
   slice is a few cache lines the steps before have no use for, and the reads of one cycle
   go anywhere in the storage, so without the hint each step waits for memory alone. 32
   (against 6 and 16) took 2 and 13 % off rows of ten records at 4,096 keys, and 2 and 16 %
   at 65,535; 48 was within 3 % of it (abbench, caches evicted before each call). */
constexpr uint32_t MoveAhead = 32;

/* Moves the slices of larger-than-one-record arrays by the cycles of the permutation,
   through the one slice: each slice is read once and written once. With Prefetch, each
   step first asks the processor for the slice MoveAhead steps on in its cycle (only a
   hint: it reads and writes nothing). KeyAt is used up: each entry becomes its position
   once its slice is in place, and the entries ahead in a cycle are not yet changed. */
template <bool Prefetch>
__attribute__((always_inline)) inline void MoveByCycles(SortWork* Work) {
    uint16_t* KeyAt = Work->Ranking.KeyAt;
    const uint32_t Stride = Work->Stride;
    for (uint32_t Start = 0; Start < Work->Count; ++Start) {
        if (KeyAt[Start] == Start) continue;
        uint32_t Ahead = Start;
        if (Prefetch)
            for (uint32_t Step = 0; Step < MoveAhead; ++Step) Ahead = KeyAt[Ahead];
        std::memcpy(Work->Slice, SliceAt(Work, Start), Stride);
        for (uint32_t To = Start;;) {
            if (Prefetch) {
                /* A slice's lines are those of its first byte, every 64th after it and its
                   last byte. Ahead only follows KeyAt, so it is always a position of the
                   storage; come round to a placed one (KeyAt[x] = x) it stays there. */
                const unsigned char* Next = SliceAt(Work, Ahead);
                for (uint32_t Byte = 0; Byte < Stride; Byte += 64) __builtin_prefetch(Next + Byte);
                __builtin_prefetch(Next + Stride - 1);
                Ahead = KeyAt[Ahead];
            }
            const uint32_t From = KeyAt[To];
            KeyAt[To] = static_cast<uint16_t>(To);
            if (From == Start) {
                std::memcpy(SliceAt(Work, To), Work->Slice, Stride);
                break;
            }
            std::memcpy(SliceAt(Work, To), SliceAt(Work, From), Stride);
            To = From;
        }
    }
}

/* The same with the hints, which need SSE's prefetch instructions. */
__attribute__((target("sse"))) void MoveByCyclesPrefetching(SortWork* Work) { MoveByCycles<true>(Work); }

/* Moves every slice once to where KeyAt says: one-record slices from a copy of the storage
   (CopyAreaBytes: over the ranking's areas before its tail where every key is a text and
   the texts were ranked by their distinct texts, KeyAt first kept in Order; else from the
   tail on), each to its place in position order; larger ones by the cycles of the
   permutation through the one slice. KeyAt is used up. */
void MoveSlices(SortWork* Work) {
    SortRanking* R = &Work->Ranking;
    uint16_t* KeyAt = R->KeyAt;
    if (Work->Stride == sizeof(arrayvariable)) {
        unsigned char* Copy = reinterpret_cast<unsigned char*>(R->Order);
        if (R->Texts == Work->Count && R->RankedByDistinctTexts) {
            std::memcpy(R->Order, KeyAt, Work->Count * sizeof *KeyAt);
            KeyAt = R->Order;
            Copy = reinterpret_cast<unsigned char*>(R->Text);
        }
        std::memcpy(Copy, Work->Storage, Work->Count * sizeof(arrayvariable));
        NoteAreaEnd(Work, REGION_COPY, Copy, Copy + Work->Count * sizeof(arrayvariable));
        for (uint32_t p = 0; p < Work->Count; ++p)
            if (KeyAt[p] != p)
                std::memcpy(SliceAt(Work, p), Copy + KeyAt[p] * sizeof(arrayvariable), sizeof(arrayvariable));
        return;
    }
    if (ScanCpuHasSse2()) MoveByCyclesPrefetching(Work);
    else MoveByCycles<false>(Work);
}

/* The plan's figures, for a traced call. */
void NotePlan(SortWork* Work, const SortPlan& Plan, const KeyFacts& Facts) {
    SortTrace* Trace = Work->Trace;
    if (!Trace) return;
    Trace->Path = Plan.Path;
    Trace->Reason = Plan.Reason;
    Trace->Facts = Facts;
    Trace->PathBytes = RankAreasBytes(Work->Count) + PathRegionBytes(Plan.Path, Work->Count) + Work->Stride;
}

/* The exchanges the selection sort made, from KeyAt alone. Each exchange puts the key that
   belongs at I there for good: in the permutation still to be done it splits the cycle
   through I in two, I becoming a cycle of its own; and no exchange is made where the key
   at I already belongs there. The identity has Count cycles, so the exchanges are Count
   less the cycles of KeyAt. Joins, free once the order is found, marks the positions seen. */
uint32_t CountExchanges(SortRanking* R) {
    uint8_t* Seen = R->Joins;
    std::memset(Seen, 0, R->Count);
    uint32_t Cycles = 0;
    for (uint32_t Start = 0; Start < R->Count; ++Start) {
        if (Seen[Start]) continue;
        ++Cycles;
        for (uint32_t p = Start; !Seen[p]; p = R->KeyAt[p]) Seen[p] = 1;
    }
    return R->Count - Cycles;
}

/* The order's figures, for a traced call, before the slices move: the exchanges, and
   whether the slice after the region still holds its fill. */
void NoteOrder(SortWork* Work) {
    SortTrace* Trace = Work->Trace;
    if (!Trace) return;
    Trace->Exchanges = CountExchanges(&Work->Ranking);
    Trace->SliceUntouched = true;
    for (uint32_t b = 0; b < Work->Stride; ++b)
        if (Work->Slice[b] != SliceFill) Trace->SliceUntouched = false;
}

}  // namespace

/* Sorts the slices along the first subscript by their first elements, and fills *Trace
   when one is given. Fewer than two slices (the dispatcher presents a record without
   dimensions as one of none), or a later size of 0: nothing to do, no buffer taken.
   Sizes whose storage could not exist in a 32-bit address space give 913 before any
   address is computed from them. On an error (913, or 103 for a missing text; 900 where a
   scan refused a step, a fault of the library) the array is as it was: nothing moves before
   every key has been read and the order found. */
void ArraySorterTraced(xCommonStruct* Common, const resultants2* Array, int32_t Descending,
                       bool NoCase, SortTrace* Trace) {
    if (Trace) {
        std::memset(Trace, 0, sizeof *Trace);
        Trace->Keys = Array->wDim[0];
    }
    if (Array->wDim[0] < 2) return;
    const uint32_t Bytes = WorkBytes(Array);
    if (Bytes == 0) {
        RecordError(Common, IDS_NO_MEMORY, ERRTYPE_SERVICE);
        return;
    }
    const arrayvariable* Second = ArrayElement(Array, 1, 0, 0, 0, 0);
    if (!Second) return;
    SortWork Work;
    Work.Trace = Trace;
    Work.Faulted = false;
    if (!TakeWork(Common, Array, Second, Bytes, &Work)) return;
    Work.Ranking.NoCase = NoCase;

    /* Fetch: every key read once, each text asked of the interpreter once, its prefix and
       lengths noted. Nothing has moved yet, so a failed fetch leaves the array as it was. */
    KeyFacts Facts = {};
    if (!FetchKeys(Common, &Work, &Facts)) return;

    /* Facts: the texts in lexicographic order with their ranks and cores, and what only the
       ranked texts tell (a total preorder; agreement with their values). From here on no
       request is made and nothing can fail but the library itself (below). */
    if (Work.Ranking.Texts) RankTexts(&Work.Ranking);
    NoteRankedTexts(&Work.Ranking, &Facts);
    Facts.TextsInScannedClusters = Facts.String && !Facts.TextsInTotalPreorder && !Facts.TextsInSmallClusters &&
                                   ClusterScanFits(Work.Count, ClusterScanKeysMost(Work.Count, Facts.LargestCluster));

    /* Plan: classes where the comparison is a total preorder on the keys, else the scan. */
    const SortPlan Plan = ChoosePlan(&Facts);
    NotePlan(&Work, Plan, Facts);

    /* Order: either way the result is KeyAt, KeyAt[p] the key (numbered by its position at
       the start) that the selection sort leaves at p; only 16-bit arrays have moved. */
    if (Plan.Path == SORT_PATH_CLASSES)
        SortByClasses(&Work, &Facts, Descending);
    else
        SortByScan(&Work, &Facts, Descending);

    /* A scan that refused a step (its views at odds with the keys: a fault of the library,
       never of the script) leaves the array as it was, with the internal error. */
    if (Work.Faulted) {
        RecordError(Common, IDS_PROGRAMMING_ERROR, ERRTYPE_SERVICE);
        return;
    }

    /* Move: every slice once, to where KeyAt says. */
    NoteOrder(&Work);
    MoveSlices(&Work);
}

/* The worker the dispatcher calls: the same sort, untraced. */
void ArraySorter(xCommonStruct* Common, const resultants2* Array, int32_t Descending, bool NoCase) {
    ArraySorterTraced(Common, Array, Descending, NoCase, nullptr);
}
