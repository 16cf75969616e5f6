/* ArrayDuplicate: not built yet; answers as an unknown function until it is. */
#include "Workers.h"
#include "ZorbelStrings.h"

void ArrayDuplicate(xCommonStruct* Common, resultants2* ArrIn) {
    (void)ArrIn;
    RecordError(Common, IDS_UNKNOWN_FUNCTION, ERRTYPE_SCRIPT);
}
