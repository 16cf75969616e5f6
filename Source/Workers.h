/* The workers behind the script functions. Each receives the call's xCommonStruct first and
   its arguments as the dispatcher read them. A worker that makes a value gives it through
   its last parameter (ArrayToList returns its text); a failure is an error recorded in
   Common (Common.h), and the dispatcher then delivers that error instead of the value. */
#ifndef ZORBEL_WORKERS_H
#define ZORBEL_WORKERS_H

#include <cstdint>

#include "ArrayView.h"
#include "Common.h"

/* ArraySort / ArraySortNC: reorders the slices of the array in place; no value. */
void ArraySorter(xCommonStruct* Common, const resultants2* Array, int32_t Descending, bool NoCase);

/* ArrayDuplicate: a copy of Source in *Copy whose string elements have handles of their own. */
void ArrayDuplicate(xCommonStruct* Common, const resultants2* Source, resultants2* Copy);

/* A value of any kind, as a worker uses it: Kind WIL_STRING, WIL_FLOAT or WIL_LONG, and
   the fields of that kind; a long is written with the type bits TypeBits. */
struct AnyValue {
    int32_t Kind;
    int32_t TypeBits;
    int32_t Long;
    double Float;
    const char* Text;
};

/* ArrayResize: a copy of Old in *New re-dimensioned to Sizes (a 0 ends the dimensions),
   every element the copy does not fill set to Initial. */
void ArrayResize(xCommonStruct* Common, const resultants2* Old, const AnyValue* Initial,
                 const uint16_t Sizes[MaxDims], resultants2* New);

/* ArrayizeBytes: an array in *Bytes of one-byte strings, one for each byte of Text. */
void ArrayizeBytes(xCommonStruct* Common, const char* Text, resultants2* Bytes);

/* ArrayToList: the items' texts joined by Delim (0: none), in a scratch buffer of the call;
   null after an error has been recorded. */
char* ArrayToList(xCommonStruct* Common, const resultants2* Items, char Delim);

#endif
