/* ArraySort and ArraySortNC: reorders the slices of an array in place into exactly the
   order of the selection sort that keeps the first of equal keys. Every string key is
   fetched once, before anything moves; the order is then found by sorting the keys into
   classes of equal keys where the keys present allow it (SortOrder.h), and by the scan
   itself where they don't. */
#include <cstring>
#include <utility>

#include "ArrayAccess.h"
#include "Scratch.h"
#include "SortKeys.h"
#include "SortOrder.h"
#include "Workers.h"
#include "ZorbelStrings.h"

namespace {

/* The work areas of one call, all in one scratch buffer, and the array they serve. */
struct SortWork {
    SortKeys Keys;
    SortClasses Classes;
    uint8_t Replace[3];
    unsigned char* Slice;   /* one slice: the middle place of every exchange */
    unsigned char* Storage; /* the interpreter's element storage */
    uint32_t Stride;        /* bytes of one slice */
    uint32_t Count;         /* slices */
};

/* Bytes of the work areas a key needs: its value, its kind and its places in the classes. */
constexpr uint32_t WorkBytesPerKey = sizeof(KeyValue) + sizeof(uint8_t) + SortClassesBytesPerKey;

/* The most element records whose storage a 32-bit address space can hold. */
constexpr uint64_t MaxRecords = UINT32_MAX / sizeof(arrayvariable);

/* Bytes of the buffer for an array of wDim[0] slices, from its sizes alone: the areas, then
   one slice. 0 when the array's storage could not exist in a 32-bit address space or the
   buffer would be larger than a long can count: no address is computed from such sizes. */
uint32_t WorkBytes(const resultants2* Array) {
    const uint64_t Records = ArrayElementCount(Array);
    if (Records > MaxRecords) return 0;
    const uint64_t SliceBytes = Records / Array->wDim[0] * sizeof(arrayvariable);
    const uint64_t Bytes = static_cast<uint64_t>(WorkBytesPerKey) * Array->wDim[0] + SliceBytes;
    return Bytes <= MaxBufferBytes ? static_cast<uint32_t>(Bytes) : 0;
}

/* Lays the areas out in Buffer, the eight-byte values first and the slice last. */
void LayOut(SortWork* Work, unsigned char* Buffer) {
    const uint32_t Count = Work->Count;
    SortClasses* Classes = &Work->Classes;
    Work->Keys.Value = reinterpret_cast<KeyValue*>(Buffer);
    Classes->Order = reinterpret_cast<uint16_t*>(Work->Keys.Value + Count);
    Classes->Spare = Classes->Order + Count;
    Classes->PositionOf = Classes->Spare + Count;
    Classes->KeyAt = Classes->PositionOf + Count;
    Work->Keys.Kind = reinterpret_cast<uint8_t*>(Classes->KeyAt + Count);
    Work->Slice = Work->Keys.Kind + Count;
    Classes->Count = Count;
    Classes->Replace = Work->Replace;
}

/* Takes the call's one scratch buffer of Bytes for an array whose second slice starts at
   Second. On failure the error is recorded (913). */
bool TakeWork(xCommonStruct* Common, const resultants2* Array, const arrayvariable* Second,
              uint32_t Bytes, SortWork* Work) {
    Work->Count = Array->wDim[0];
    Work->Storage = reinterpret_cast<unsigned char*>(Array->lpBuffer);
    Work->Stride =
        static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(Second) - Work->Storage);
    void* Buffer = GetBuffer(Common, static_cast<int32_t>(Bytes));
    if (!Buffer) return false;
    LayOut(Work, static_cast<unsigned char*>(Buffer));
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

/* Reads the key of every slice, fetching each string key's text once, and gathers the
   facts. Moves nothing, so a failed fetch (error 103 recorded) leaves the array as it was. */
bool FetchKeys(xCommonStruct* Common, SortWork* Work, KeyFacts* Facts) {
    for (uint32_t Key = 0; Key < Work->Count; ++Key) {
        const arrayvariable* Item =
            reinterpret_cast<const arrayvariable*>(Work->Storage + Key * Work->Stride);
        const uint8_t Kind = KeyKindOf(Item);
        KeyValue& Value = Work->Keys.Value[Key];
        Value.Float = 0;
        if (Kind == KEY_LONG) Value.Long = Item->Ax;
        if (Kind == KEY_FLOAT) Value.Float = Item->Aflt;
        if (Kind == KEY_STRING && !(Value.Text = GetArrayString(Common, Item))) return false;
        Work->Keys.Kind[Key] = Kind;
        NoteKey(Facts, Kind, Value);
    }
    return true;
}

/* Exchanges the slices at positions I and P whole, through the buffer's slice: the slice
   at P into it, slice I over P, then it over slice I. */
void ExchangeSlices(SortWork* Work, uint32_t I, uint32_t P) {
    unsigned char* AtI = Work->Storage + I * Work->Stride;
    unsigned char* AtP = Work->Storage + P * Work->Stride;
    std::memcpy(Work->Slice, AtP, Work->Stride);
    std::memcpy(AtP, AtI, Work->Stride);
    std::memcpy(AtI, Work->Slice, Work->Stride);
}

/* By classes of equal keys: keys keep the numbers of their first positions. */
void SortByClasses(SortWork* Work) {
    ClassSort(
        &Work->Classes, [Work](uint32_t A, uint32_t B) { return CompareKeys(&Work->Keys, A, B); },
        [Work](uint32_t I, uint32_t P) { ExchangeSlices(Work, I, P); });
}

/* The scan: keys are numbered by position, so each exchange carries them along. */
void SortByScan(SortWork* Work) {
    ScanSort(
        Work->Count, Work->Replace,
        [Work](uint32_t A, uint32_t B) { return CompareKeys(&Work->Keys, A, B); },
        [Work](uint32_t I, uint32_t P) {
            ExchangeSlices(Work, I, P);
            std::swap(Work->Keys.Value[I], Work->Keys.Value[P]);
            std::swap(Work->Keys.Kind[I], Work->Keys.Kind[P]);
        });
}

}  // namespace

/* Sorts the slices along the first subscript by their first elements. A record without
   dimensions, fewer than two slices, or a later size of 0: nothing to do, no buffer taken.
   Sizes whose storage could not exist in a 32-bit address space give 913 before any
   address is computed from them. On an error (913, or 103 for a missing text) the array is
   as it was: nothing moves before every key has been read. */
void ArraySorter(xCommonStruct* Common, const resultants2* Array, int32_t Descending, bool NoCase) {
    if (CountedDims(Array) == 0 || Array->wDim[0] < 2) return;
    const uint32_t Bytes = WorkBytes(Array);
    if (Bytes == 0) {
        RecordError(Common, IDS_NO_MEMORY, ERRTYPE_SERVICE);
        return;
    }
    const arrayvariable* Second = ArrayElement(Array, 1, 0, 0, 0, 0);
    if (!Second) return;
    SortWork Work;
    if (!TakeWork(Common, Array, Second, Bytes, &Work)) return;
    Work.Keys.NoCase = NoCase;
    SetReplacement(Work.Replace, Descending);
    KeyFacts Facts = {};
    if (!FetchKeys(Common, &Work, &Facts)) return;
    if (KeysInTotalPreorder(&Facts))
        SortByClasses(&Work);
    else
        SortByScan(&Work);
}
