/* The per-call working record that the dispatcher keeps on its stack and hands, first, to
   every worker and helper; the one way to record an error in it, and the test of whether
   one has been recorded. The call's value is set by the dispatcher alone (Zorbel.cpp). */
#ifndef ZORBEL_COMMON_H
#define ZORBEL_COMMON_H

#include <cstdint>

#include "HostRecords.h"

/* The most scratch buffers one call can hold. */
constexpr int32_t ToFreeMAX = 8;

/* Result kinds, in xCommonStruct.Type. */
enum : int32_t {
    RESULT_ARRAY = 'A',
    RESULT_ERROR = 'E',
    RESULT_FLOAT = 'F',
    RESULT_LONG = 'L',
    RESULT_STRING = 'S',
};

/* Codes the result callback receives with an error. */
enum : int32_t {
    ERRTYPE_SCRIPT = -1,  /* wrong use by the script */
    ERRTYPE_SERVICE = -3, /* memory or the interpreter's services failed; internal errors */
};

struct xCommonStruct {
    int32_t Type;
    int32_t Long;
    double Float;
    char* String;
    int32_t ErrorType;
    resultants2 Array;
    DLLSERVICES lpfnDllServices;
    void* hBatData;
    int32_t ToFreeTop;
    void* ToFree[ToFreeMAX];
};

/* Makes the call's result the error with message number Message and callback code
   ErrorType, replacing any error recorded before it. */
inline void RecordError(xCommonStruct* Common, int32_t Message, int32_t ErrorType) {
    Common->Type = RESULT_ERROR;
    Common->Long = Message;
    Common->ErrorType = ErrorType;
}

/* Whether an error has been recorded in this call: the call then delivers it, whatever
   value its worker made. */
inline bool ErrorRecorded(const xCommonStruct* Common) { return Common->Type == RESULT_ERROR; }

#endif
