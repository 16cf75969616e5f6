/* ArrayToList: not built yet; answers as an unknown function until it is. */
#include "Workers.h"
#include "ZorbelStrings.h"

char* ArrayToList(xCommonStruct* Common, resultants2* ArrIn, char Delim) {
    (void)ArrIn;
    (void)Delim;
    RecordError(Common, IDS_UNKNOWN_FUNCTION, ERRTYPE_SCRIPT);
    return nullptr;
}
