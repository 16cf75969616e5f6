/* The workers behind the script functions. Each takes the call's xCommonStruct first and
   reports through it: Type and the value fields, or an error (Common.h). */
#ifndef ZORBEL_WORKERS_H
#define ZORBEL_WORKERS_H

#include <cstdint>

#include "Common.h"

/* ArraySort / ArraySortNC: reorders the slices of the array in place. Leaves the result
   the dispatcher preset (the long 1) unless an error is recorded. */
void ArraySorter(xCommonStruct* Common, resultants2* Array, int32_t Descending, int32_t NoCase);

/* ArrayDuplicate: a copy in Common->Array whose string elements have handles of their own. */
void ArrayDuplicate(xCommonStruct* Common, resultants2* ArrIn);

/* ArrayResize: a re-dimensioned copy of record 0's array, new elements set from record 1,
   sizes from records 2 to 6 (a missing record counts as 0). */
void ArrayResize(xCommonStruct* Common, int32_t nArgCount, const vipervariable* lpvvArg);

/* ArrayizeBytes: an array of one-byte strings, one for each byte of TheString. */
void ArrayizeBytes(xCommonStruct* Common, const char* TheString);

/* ArrayToList: the items' texts joined by Delim (0: none), in a scratch buffer of the call;
   null after an error has been recorded. */
char* ArrayToList(xCommonStruct* Common, resultants2* ArrIn, char Delim);

#endif
