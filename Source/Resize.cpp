/* ArrayResize: not built yet; answers as an unknown function until it is. */
#include "Workers.h"
#include "ZorbelStrings.h"

void ArrayResize(xCommonStruct* Common, int32_t nArgCount, const vipervariable* lpvvArg) {
    (void)nArgCount;
    (void)lpvvArg;
    RecordError(Common, IDS_UNKNOWN_FUNCTION, ERRTYPE_SCRIPT);
}
