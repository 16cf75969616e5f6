/* ArraySort and ArraySortNC: not built yet. Until the sort exists the function answers as
   an unknown function rather than pretend to have sorted. */
#include "Workers.h"
#include "ZorbelStrings.h"

void ArraySorter(xCommonStruct* Common, resultants2* Array, int32_t Descending, int32_t NoCase) {
    (void)Array;
    (void)Descending;
    (void)NoCase;
    RecordError(Common, IDS_UNKNOWN_FUNCTION, ERRTYPE_SCRIPT);
}
