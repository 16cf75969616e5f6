/* ArrayizeBytes: not built yet; answers as an unknown function until it is. */
#include "Workers.h"
#include "ZorbelStrings.h"

void ArrayizeBytes(xCommonStruct* Common, const char* TheString) {
    (void)TheString;
    RecordError(Common, IDS_UNKNOWN_FUNCTION, ERRTYPE_SCRIPT);
}
