/* ArraySort and ArraySortNC: reorders the slices of an array in place into exactly the
   order of the selection sort that keeps the first of equal keys. Every string key is
   fetched once, before anything moves, and the keys are ranked into small integers
   (SortRank.h). Where the keys are a total preorder the order comes from classes of equal
   keys (SortOrder.h); elsewhere from the scan over the ranks (SortScan). Either way only
   16-bit position arrays move while the order is found; the slices move once at the end. */
#include <cstring>
#include <utility>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "SortKeys.h"
#include "SortOrder.h"
#include "SortRank.h"
#include "SortScan.h"
#include "SortViews.h"
#include "Workers.h"
#include "ZorbelStrings.h"

namespace {

/* The work of one call, all in one scratch buffer: the ranking's areas, then one region
   used in turn by the radix sorts, by the scan's views and work or the replay's position
   arrays, and by the copy of the storage the slices move through; then one slice. */
struct SortWork {
    SortRanking Ranking;
    unsigned char* Region;
    unsigned char* Slice;   /* one slice: the spare place of the moves by cycles */
    unsigned char* Storage; /* the interpreter's element storage */
    uint32_t Stride;        /* bytes of one slice */
    uint32_t Count;         /* slices */
};

constexpr uint32_t Larger(uint32_t A, uint32_t B) { return A > B ? A : B; }

/* Bytes the finish by classes takes of the region for Count keys: the places (4 a key), the
   replay's work (4), the positions finished, the keys standing there and the keys the replay
   puts there (2 each). */
uint32_t FinishBytes(uint32_t Count) {
    return (Count * (2 * sizeof(uint32_t) + 3 * sizeof(uint16_t)) + 7u) & ~7u;
}

/* Bytes of the ranking's text areas (the texts, their lengths and core lengths), which
   nothing reads once the values are ranked: the scan's work lies over them when it fits. */
uint32_t TextAreasBytes(uint32_t Count) {
    return Count * static_cast<uint32_t>(sizeof(const char*) + 2 * sizeof(uint32_t));
}

bool ScanWorkInTextAreas(uint32_t Count) { return ScanAreaBytes(Count) <= TextAreasBytes(Count); }

/* Bytes of the scan's areas in the region for Count keys: its keys, then its work unless
   that lies over the text areas (it does from a few hundred keys on). */
uint32_t ScanBytes(uint32_t Count) {
    const uint32_t Work = ScanWorkInTextAreas(Count) ? 0 : (ScanAreaBytes(Count) + 7u) & ~7u;
    return ScanViewBytes(Count) + Work;
}

/* Bytes of the shared region for Count keys: the largest of its uses. */
uint32_t RegionBytes(uint32_t Count) {
    const uint32_t Copy = (Count * static_cast<uint32_t>(sizeof(arrayvariable)) + 7u) & ~7u;
    const uint32_t Scan = Larger(ScanBytes(Count), FinishBytes(Count));
    return Larger(Larger(RankScratchBytes(Count), Scan), Larger(ClassWorkBytes(Count), Copy));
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

/* Takes the call's one scratch buffer of Bytes for an array whose second slice starts at
   Second, and binds the ranking's areas in it. On failure the error is recorded (913). */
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
    BindRankScratch(&Work->Ranking, Work->Region, Work->Count);
    Work->Slice = Work->Region + RegionBytes(Work->Count);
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
   and lengths as it is read, and gathers the facts. Moves nothing, so a failed fetch
   (error 103 recorded) leaves the array as it was. */
bool FetchKeys(xCommonStruct* Common, SortWork* Work, KeyFacts* Facts) {
    SortRanking* R = &Work->Ranking;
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
        }
        R->Kind[Key] = Kind;
        NoteKey(Facts, Kind, Value);
    }
    return true;
}

/* By classes of equal keys, the keys being a total preorder. */
void SortByClasses(SortWork* Work, const KeyFacts* Facts, int32_t Descending) {
    SortRanking* R = &Work->Ranking;
    OrderClasses(R, Descending, Facts->Long || Facts->Float, Facts->Float);
    SortClasses Classes;
    BindClassWork(&Classes, Work->Region, Work->Count);
    Classes.Order = R->Order;
    Classes.Joins = R->Joins;
    Classes.KeyAt = R->KeyAt;
    ReplayClasses(&Classes);
}

/* The keys not yet placed, counted by what they are: what tells whether the rest of a scan
   is a total preorder, or falls apart into parts that are. */
struct Disturbers {
    uint32_t Nones, NotANumber, Floats, Texts, Longs, NumericTexts;
    bool TextsInTotalPreorder;
};

/* Adds (By 1) or takes away (By -1 as unsigned) key Key. */
void CountDisturber(Disturbers* D, const SortRanking* R, uint16_t Key, uint32_t By) {
    const bool Valued = R->ValueRank[Key] != NoRank;
    switch (R->Kind[Key]) {
        case KEY_NONE: D->Nones += By; break;
        case KEY_FLOAT:
            D->Floats += By;
            if (!Valued) D->NotANumber += By;
            break;
        case KEY_LONG: D->Longs += By; break;
        default:
            D->Texts += By;
            if (Valued) D->NumericTexts += By;
    }
}

/* Whether the keys left, less their NaNs where WithoutNaN, are a total preorder:
   KeysInTotalPreorder on their facts. The texts' agreement with their values is not kept
   for a part of them, so it counts as not known (numeric texts beside longs then disturb,
   as they do in general). */
bool RestInTotalPreorder(const Disturbers* D, bool WithoutNaN) {
    KeyFacts Rest = {};
    Rest.Long = D->Longs != 0;
    Rest.Float = D->Floats - (WithoutNaN ? D->NotANumber : 0) != 0;
    Rest.NotANumber = !WithoutNaN && D->NotANumber != 0;
    Rest.String = D->Texts != 0;
    Rest.NumericText = D->NumericTexts != 0;
    Rest.TextsInTotalPreorder = D->TextsInTotalPreorder;
    return KeysInTotalPreorder(&Rest);
}

/* How the rest of a scan can be finished by classes, from what is left. With no key
   without value left, a NaN never moves again: nothing replaces it (only a key without
   value ranks below it) and it replaces nothing, so the others are sorted around it. With
   no long left either, floats and texts never replace each other: each position keeps the
   kind it holds, and the floats and the texts are two selection sorts of their own. */
enum class Finish { None, All, AllButNaN, FloatsAndTexts };

Finish FinishFor(const Disturbers* D) {
    if (RestInTotalPreorder(D, false)) return Finish::All;
    if (D->Nones) return Finish::None;
    if (RestInTotalPreorder(D, true)) return Finish::AllButNaN;
    if (!D->Longs && (D->TextsInTotalPreorder || !D->Texts)) return Finish::FloatsAndTexts;
    return Finish::None;
}

/* The place of key Key on one line when the keys finished together are a total preorder:
   keys without value, then the numbers by value, then the texts in lexicographic order;
   mirrored for a descending sort, so that the best class comes first. */
uint32_t PlaceOnLine(const SortRanking* R, uint16_t Key, int32_t Descending) {
    uint32_t Place = 0;
    if (R->Kind[Key] == KEY_STRING) Place = 1 + R->DistinctValues + R->Lex[Key];
    else if (R->Kind[Key] != KEY_NONE) Place = 1u + R->ValueRank[Key];
    return Descending ? UINT32_MAX - Place : Place;
}

/* Finishes the selection sort on the positions from First on whose keys Take accepts, their
   keys a total preorder, by classes (SortOrder.h) in the region. Why that is the scan's
   order: the steps from First on compare and exchange only keys standing at First or
   later, and (FinishFor) the positions taken exchange only among themselves, so those steps
   are the selection sort of that part alone, started from the keys as they stand; and on
   keys that are a total preorder the selection sort's order is the replay's (its candidate
   ends as the earliest-standing key of the best class left). The scan's areas are no
   longer needed, so the region holds the work. */
template <class TakeFn>
void FinishByClasses(SortWork* Work, uint32_t First, int32_t Descending, TakeFn&& Take) {
    SortRanking* R = &Work->Ranking;
    uint32_t* Place = reinterpret_cast<uint32_t*>(Work->Region);
    uint16_t* Where = reinterpret_cast<uint16_t*>(Place + Work->Count);
    uint32_t Left = 0;
    for (uint32_t p = First; p < Work->Count; ++p) /* phase 1: the positions taken */
        if (Take(R->KeyAt[p])) Where[Left++] = static_cast<uint16_t>(p);
    if (Left < 2) return;
    SortClasses Classes;
    BindClassWork(&Classes, Where + Work->Count, Left);
    Classes.Order = R->Order;
    Classes.Joins = R->Joins;
    Classes.KeyAt = Classes.PositionOf + Left;
    uint16_t* Standing = Classes.KeyAt + Left;
    for (uint32_t q = 0; q < Left; ++q) { /* phase 2: their keys on one line, numbered by place */
        Standing[q] = R->KeyAt[Where[q]];
        Place[q] = PlaceOnLine(R, Standing[q], Descending);
        R->Order[q] = static_cast<uint16_t>(q);
    }
    MergeSortItems(R->Order, Classes.Spare, Left, [Place](uint16_t A, uint16_t B) { return Place[A] < Place[B]; });
    for (uint32_t i = 0; i < Left; ++i) { /* phase 3: the classes, texts of one core together */
        const uint16_t A = Standing[R->Order[i ? i - 1 : 0]], B = Standing[R->Order[i]];
        const bool Texts = R->Kind[A] == KEY_STRING && R->Kind[B] == KEY_STRING;
        R->Joins[i] = i && (Place[R->Order[i - 1]] == Place[R->Order[i]] || (Texts && R->Core[A] == R->Core[B]));
    }
    ReplayClasses(&Classes); /* phase 4: the selection sort of the part, and its keys back */
    for (uint32_t q = 0; q < Left; ++q) R->KeyAt[Where[q]] = Standing[Classes.KeyAt[q]];
}

/* By the scan over the ranked keys: each exchange it makes is recorded in KeyAt. Once the
   keys not yet placed are a total preorder, or fall apart into parts that are (FinishFor),
   the rest goes by classes. */
void SortByScan(SortWork* Work, const KeyFacts* Facts, int32_t Descending) {
    SortRanking* R = &Work->Ranking;
    RankValues(R, Facts->Float);
    ScanKeys Keys; /* phase 1: the scan's own keys, position p holding key p */
    BindScanViews(&Keys, R, Work->Region);
    FillScanViews(&Keys, R, Descending);
    unsigned char* TextAreas = reinterpret_cast<unsigned char*>(R->Text);
    unsigned char* Area = ScanWorkInTextAreas(Work->Count) ? TextAreas : Work->Region + ScanViewBytes(Work->Count);
    Disturbers Rest = {0, 0, 0, 0, 0, 0, Facts->TextsInTotalPreorder};
    for (uint32_t p = 0; p < Work->Count; ++p) {
        R->KeyAt[p] = static_cast<uint16_t>(p);
        CountDisturber(&Rest, R, static_cast<uint16_t>(p), 1);
    }
    uint16_t* KeyAt = R->KeyAt;
    Finish How = Finish::None;
    auto Stop = [R, &Rest, &How](uint32_t I) { /* phase 2: the scan, until the rest is easy */
        CountDisturber(&Rest, R, R->KeyAt[I], UINT32_MAX);
        How = FinishFor(&Rest);
        return How != Finish::None;
    };
    ScanReport Report;
    const uint32_t First = ScanSortUntil(
        &Keys, Area, ScanShapeOf(Work->Count), ScanCpuHasSse2(), ScanBudgetRate, &Report,
        [KeyAt](uint32_t I, uint32_t P) { std::swap(KeyAt[I], KeyAt[P]); }, Stop);
    if (First + 1 >= Work->Count) return;
    auto NotNaN = [R](uint16_t Key) { return R->Kind[Key] != KEY_FLOAT || R->ValueRank[Key] != NoRank; };
    switch (How) { /* phase 3: the rest by classes */
        case Finish::All: FinishByClasses(Work, First, Descending, [](uint16_t) { return true; }); break;
        case Finish::AllButNaN: FinishByClasses(Work, First, Descending, NotNaN); break;
        case Finish::FloatsAndTexts:
            FinishByClasses(Work, First, Descending, [R, NotNaN](uint16_t Key) { return R->Kind[Key] == KEY_FLOAT && NotNaN(Key); });
            FinishByClasses(Work, First, Descending, [R](uint16_t Key) { return R->Kind[Key] == KEY_STRING; });
            break;
        default: break;
    }
}

unsigned char* SliceAt(const SortWork* Work, uint32_t Position) {
    return Work->Storage + Position * Work->Stride;
}

/* Moves every slice once to where KeyAt says: one-record slices from a copy of the storage
   in the region, larger ones by the cycles of the permutation through the one slice.
   KeyAt is used up. */
void MoveSlices(SortWork* Work) {
    uint16_t* KeyAt = Work->Ranking.KeyAt;
    if (Work->Stride == sizeof(arrayvariable)) {
        std::memcpy(Work->Region, Work->Storage, Work->Count * sizeof(arrayvariable));
        for (uint32_t p = 0; p < Work->Count; ++p)
            if (KeyAt[p] != p)
                std::memcpy(SliceAt(Work, p), Work->Region + KeyAt[p] * sizeof(arrayvariable),
                            sizeof(arrayvariable));
        return;
    }
    for (uint32_t Start = 0; Start < Work->Count; ++Start) {
        if (KeyAt[Start] == Start) continue;
        std::memcpy(Work->Slice, SliceAt(Work, Start), Work->Stride);
        for (uint32_t To = Start;;) {
            const uint32_t From = KeyAt[To];
            KeyAt[To] = static_cast<uint16_t>(To);
            if (From == Start) {
                std::memcpy(SliceAt(Work, To), Work->Slice, Work->Stride);
                break;
            }
            std::memcpy(SliceAt(Work, To), SliceAt(Work, From), Work->Stride);
            To = From;
        }
    }
}

}  // namespace

/* Sorts the slices along the first subscript by their first elements. Fewer than two slices
   (the dispatcher presents a record without dimensions as one of none), or a later size of
   0: nothing to do, no buffer taken.
   Sizes whose storage could not exist in a 32-bit address space give 913 before any
   address is computed from them. On an error (913, or 103 for a missing text) the array is
   as it was: nothing moves before every key has been read. */
void ArraySorter(xCommonStruct* Common, const resultants2* Array, int32_t Descending, bool NoCase) {
    if (Array->wDim[0] < 2) return;
    const uint32_t Bytes = WorkBytes(Array);
    if (Bytes == 0) {
        RecordError(Common, IDS_NO_MEMORY, ERRTYPE_SERVICE);
        return;
    }
    const arrayvariable* Second = ArrayElement(Array, 1, 0, 0, 0, 0);
    if (!Second) return;
    SortWork Work;
    if (!TakeWork(Common, Array, Second, Bytes, &Work)) return;
    Work.Ranking.NoCase = NoCase;
    KeyFacts Facts = {};
    if (!FetchKeys(Common, &Work, &Facts)) return;
    if (Work.Ranking.Texts) RankTexts(&Work.Ranking);
    NoteRankedTexts(&Work.Ranking, &Facts);
    if (KeysInTotalPreorder(&Facts))
        SortByClasses(&Work, &Facts, Descending);
    else
        SortByScan(&Work, &Facts, Descending);
    MoveSlices(&Work);
}
