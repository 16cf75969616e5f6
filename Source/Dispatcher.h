/* The dispatcher's delivery of a call's result, for the library's own tests: it reaches
   result kinds that no function path produces (a float, or no valid kind at all). Not part
   of the interface with the interpreter. */
#ifndef ZORBEL_DISPATCHER_H
#define ZORBEL_DISPATCHER_H

#include <cstdint>

#include "Common.h"

/* Fills lpViperReturn from Common by result kind and calls lpfnResult exactly once: 'A',
   'L', 'S' and 'F' with code 0, 'E' with the message Long and code ErrorType, any other
   kind with message 900 and code -3. Fields the kind doesn't name are left as they were. */
void Deliver(xCommonStruct* Common, RESULTCALLBACK lpfnResult, int32_t lPassThrough,
             ViperStruct* lpViperStruct, vipervariable* lpViperReturn);

#endif
