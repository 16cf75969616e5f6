/* ArrayToList: the texts of an array's items, the elements along its first dimension,
   joined into one text with a one-byte delimiter between each two. A string item's text is
   fetched from the interpreter once; numbers are written as "%d" and "%g" write them. */
#include <cstring>

#include "ArrayAccess.h"
#include "NumberText.h"
#include "Platform.h"
#include "Scratch.h"
#include "Workers.h"

namespace {

/* Room the estimate counts: a number item with its delimiter, and the terminating zero
   byte with one byte to spare. */
constexpr uint64_t NumberItemBytes = NumberTextLongest + 1;
constexpr uint64_t ListStartBytes = 2;

/* The items of an array: Count element records, the first at First, Stride records apart. */
struct ItemRun {
    const arrayvariable* First;
    uint32_t Stride;
    uint32_t Count;
};

/* A string item's text as the first pass fetched it, and its length; a null Text marks a
   number item. The interpreter keeps the text readable until the call returns. The second
   pass goes by these entries alone, so it writes exactly what the first pass counted. */
struct KeptText {
    const char* Text;
    uint32_t Length;
};

/* The items of Array: the elements (i, 0, 0, 0, 0) for i below the first size, a slice
   apart. None when a counted dimension after the first has size 0, for then the array has
   no element record; no element is read here. */
ItemRun ListItems(const resultants2* Array) {
    ItemRun Items = {Array->lpBuffer, 0, Array->wDim[0]};
    if (ArrayElementCount(Array) == 0) Items.Count = 0;
    if (Items.Count != 0) Items.Stride = static_cast<uint32_t>(SliceRecords(Array));
    return Items;
}

/* The table of kept texts, an entry per item, all marking numbers; null with the buffer's
   error (913, 915) recorded. */
KeptText* TakeKeptTable(xCommonStruct* Common, uint32_t Count) {
    KeptText* Kept = static_cast<KeptText*>(GetBufferOfItems(Common, Count, sizeof(KeptText)));
    if (Kept) std::memset(Kept, 0, Count * sizeof(KeptText));
    return Kept;
}

/* The first pass: fetches each string item's text once into *Kept (the table is taken at
   the first string item; without one every item is a number) and returns the bytes the
   text needs in *ListLength. Returns false after a failed buffer (913, 915) or fetch (103). */
bool MeasureItems(xCommonStruct* Common, const ItemRun* Items, KeptText** Kept,
                  uint64_t* ListLength) {
    *ListLength = ListStartBytes;
    for (uint32_t i = 0; i < Items->Count; ++i) {
        const arrayvariable* Item = Items->First + i * Items->Stride;
        if (ArrayItemType(Item) != ITEM_STRING) {
            *ListLength += NumberItemBytes;
            continue;
        }
        if (!*Kept && !(*Kept = TakeKeptTable(Common, Items->Count))) return false;
        const char* Text = GetArrayString(Common, Item);
        if (!Text) return false;
        (*Kept)[i] = {Text, static_cast<uint32_t>(lstrlenA(Text))};
        *ListLength += (*Kept)[i].Length + 1u;
    }
    return true;
}

/* Copies Length bytes of Text to Append; returns the position after them. */
char* AppendBytes(char* Append, const char* Text, uint32_t Length) {
    std::memcpy(Append, Text, Length);
    return Append + Length;
}

/* Writes a number item's text, "%g" for a float and "%d" of Ax for any other kind, within
   the NumberTextLongest bytes the first pass counted for it. */
char* AppendNumber(char* Append, const arrayvariable* Item) {
    return ArrayItemType(Item) == ITEM_FLOAT ? WriteFloatText(Append, Item->Aflt)
                                             : WriteLongText(Append, Item->Ax);
}

/* The second pass: each item's text followed by Delim (none when 0) into Buffer, which
   holds what the first pass counted; the delimiter after the last item is dropped and the
   text terminated. Writes no more than the first pass counted. */
void WriteItems(const ItemRun* Items, const KeptText* Kept, char Delim, char* Buffer) {
    char* Append = Buffer;
    for (uint32_t i = 0; i < Items->Count; ++i) {
        const arrayvariable* Item = Items->First + i * Items->Stride;
        if (Kept && Kept[i].Text)
            Append = AppendBytes(Append, Kept[i].Text, Kept[i].Length);
        else
            Append = AppendNumber(Append, Item);
        if (Delim != 0) *Append++ = Delim;
    }
    if (Delim != 0 && Append > Buffer) --Append;
    *Append = 0;
}

}  // namespace

/* Needs the array's sizes to describe its storage, an array without dimensions already
   seen as one of no items (ItemsView). Returns the joined text in a scratch
   buffer of the call (the empty text when there is no item), or null with the error
   recorded: 913/915 for a buffer, 913 also for a text larger than one buffer can hold,
   103 for a string item whose text the interpreter did not give. */
char* ArrayToList(xCommonStruct* Common, const resultants2* Items, char Delim) {
    const ItemRun Run = ListItems(Items);
    KeptText* Kept = nullptr;
    uint64_t ListLength = 0;
    if (!MeasureItems(Common, &Run, &Kept, &ListLength)) return nullptr;
    char* Buffer = static_cast<char*>(GetBufferOfItems(Common, ListLength, 1));
    if (!Buffer) return nullptr;
    WriteItems(&Run, Kept, Delim, Buffer);
    return Buffer;
}
