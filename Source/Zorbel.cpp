/* The extender's two exports, its function table and the request dispatcher: the one place
   that reads the interpreter's argument records and writes its result record. Each call of
   a script function gets one xCommonStruct, its arguments read and checked, one worker,
   one delivery of the result through the callback, and the release of its buffers. */
#include <cstring>

#include "ArgumentMask.h"
#include "ArrayView.h"
#include "Common.h"
#include "Compare.h"
#include "Dispatcher.h"
#include "FunctionNumbers.h"
#include "HostRecords.h"
#include "Platform.h"
#include "Resources.h"
#include "Scratch.h"
#include "Workers.h"
#include "ZorbelStrings.h"

#if defined(_WIN32)
#define ZORBEL_EXPORT /* the .def file names the exports */
#else
#define ZORBEL_EXPORT __attribute__((visibility("default")))
#endif

namespace {

/* ---- argument readers: the only code that reads the interpreter's argument records ---- */

/* The arguments of one call: the records as the interpreter handed them over, and the
   descriptor of the array argument (argument 0 of every function that takes an array), read
   once, by the check, and zero when there is none. */
struct CallArgs {
    const vipervariable* Records;
    int32_t Count;
    resultants2 Array;
};

/* An array the workers can read: the array bit, at most five dimensions, and element
   storage whenever the sizes count an element (the first size always counts). */
bool IsReadableArray(const resultants2* Array) {
    if (!(Array->inittype & WIL_ARRAY) || Array->cDims > MaxDims) return false;
    return Array->lpBuffer != nullptr || ArrayElementCount(Array) == 0;
}

/* A record whose text is read: the string bit and a text. */
bool IsReadableString(const vipervariable* Record) {
    return (Record->inittype & WIL_STRING) && Record->lpstr != nullptr;
}

/* Whether record Index may be read as Kind; an array is read into Args->Array when it is
   argument 0. A long is read from x of any record; a value of any kind has its text read
   when it has the string bit. */
bool RecordFits(ArgKind Kind, int32_t Index, CallArgs* Args) {
    const vipervariable* Record = &Args->Records[Index];
    resultants2 Later;
    resultants2* Array = Index == 0 ? &Args->Array : &Later;
    switch (Kind) {
        case ARG_STRING: return IsReadableString(Record);
        case ARG_ARRAY: ReadArrayRecord(Record, Array); return IsReadableArray(Array);
        case ARG_ANY: return !(Record->inittype & WIL_STRING) || Record->lpstr != nullptr;
        default: return true;
    }
}

/* Takes Count records at Records (a missing list holds none) for a function whose row
   declares Mask and whose path reads the first AlwaysRead records whatever Count says.
   Returns false, having read no further, at the first record that is not of its declared
   kind, or when fewer than AlwaysRead are given. Only records below Count are looked at;
   the mask declares no argument beyond its sixteen slots, and no path reads one. */
bool TakeArguments(const vipervariable* Records, int32_t Count, int64_t Mask,
                   int32_t AlwaysRead, CallArgs* Args) {
    Args->Records = Records;
    Args->Count = Records ? Count : 0;
    std::memset(&Args->Array, 0, sizeof Args->Array);
    if (Args->Count < AlwaysRead) return false;
    for (int32_t i = 0; i < Args->Count && i < MaskSlots; ++i)
        if (!RecordFits(DeclaredKind(Mask, i), i, Args)) return false;
    return true;
}

/* x of argument Index, whatever its kind; Default when the call gives fewer records. */
int32_t OptionalLong(const CallArgs* Args, int32_t Index, int32_t Default) {
    return Index < Args->Count ? Args->Records[Index].x : Default;
}

/* The first byte of argument Index's text (0 for the empty text); Default when the call
   gives fewer records. The check has made sure that a given record has a text. */
char OptionalDelimiter(const CallArgs* Args, int32_t Index, char Default) {
    return Index < Args->Count ? Args->Records[Index].lpstr[0] : Default;
}

/* The text of argument Index, which the check has made sure is there. */
const char* StringArgument(const CallArgs* Args, int32_t Index) {
    return Args->Records[Index].lpstr;
}

/* Argument Index as a value of any kind, its kind decided from the type bits, tested
   string, float, long: a long keeps the record's bits; any other kind, and a missing
   record, is the long 0 of type 1. */
AnyValue AnyArgument(const CallArgs* Args, int32_t Index) {
    if (Index >= Args->Count) return {WIL_LONG, WIL_LONG, 0, 0.0, nullptr};
    const vipervariable* Record = &Args->Records[Index];
    const int32_t Bits = Record->inittype;
    if (Bits & WIL_STRING) return {WIL_STRING, WIL_STRING, 0, 0.0, Record->lpstr};
    if (Bits & WIL_FLOAT) return {WIL_FLOAT, WIL_FLOAT, 0, Record->flt, nullptr};
    if (Bits & WIL_LONG) return {WIL_LONG, Bits, Record->x, 0.0, nullptr};
    return {WIL_LONG, WIL_LONG, 0, 0.0, nullptr};
}

/* ArrayResize's sizes from argument First on: the low 16 bits of x, unsigned, a missing
   record counting as 0. */
void SizeList(const CallArgs* Args, int32_t First, uint16_t Sizes[MaxDims]) {
    for (int32_t d = 0; d < MaxDims; ++d)
        Sizes[d] = static_cast<uint16_t>(OptionalLong(Args, First + d, 0));
}

/* ---- the call's value: set here alone, and only when no error has been recorded ---- */

void GiveLong(xCommonStruct* Common, int32_t Value) {
    if (ErrorRecorded(Common)) return;
    Common->Type = RESULT_LONG;
    Common->Long = Value;
}

void GiveString(xCommonStruct* Common, char* Text) {
    if (ErrorRecorded(Common)) return;
    Common->Type = RESULT_STRING;
    Common->String = Text;
}

void GiveArray(xCommonStruct* Common, const resultants2* Array) {
    if (ErrorRecorded(Common)) return;
    Common->Type = RESULT_ARRAY;
    Common->Array = *Array;
}

/* ---- the function table and the paths ---- */

typedef void (*FunctionPath)(xCommonStruct* Common, const CallArgs* Args);

void VersionPath(xCommonStruct* Common, const CallArgs* Args);
void SortPath(xCommonStruct* Common, const CallArgs* Args);
void SortNoCasePath(xCommonStruct* Common, const CallArgs* Args);
void DuplicatePath(xCommonStruct* Common, const CallArgs* Args);
void ResizePath(xCommonStruct* Common, const CallArgs* Args);
void ArrayizeBytesPath(xCommonStruct* Common, const CallArgs* Args);
void ArrayToListPath(xCommonStruct* Common, const CallArgs* Args);

/* One row of the library's function table: what the interpreter is told (tableinfo.delim
   holds the function's name), the path that runs the function, and how many leading
   records the path reads whatever nArgCount says (ArrayResize counts a missing record as
   a size of 0 and needs none). */
struct CommandEntry {
    tableinfo Info;
    FunctionPath Path;
    int32_t AlwaysRead;
};

constexpr int32_t TABLE_END = -1;

/* The argument kinds of each row, named; ulMask is composed from them. */
constexpr int64_t VERSION_ARGS = ArgumentMask(ARG_LONG);
constexpr int64_t SORT_ARGS = ArgumentMask(ARG_ARRAY, ARG_LONG);
constexpr int64_t DUPLICATE_ARGS = ArgumentMask(ARG_ARRAY);
constexpr int64_t RESIZE_ARGS =
    ArgumentMask(ARG_ARRAY, ARG_ANY, ARG_LONG, ARG_LONG, ARG_LONG, ARG_LONG, ARG_LONG);
constexpr int64_t BYTES_ARGS = ArgumentMask(ARG_STRING);
constexpr int64_t LIST_ARGS = ArgumentMask(ARG_ARRAY, ARG_STRING);

constexpr CommandEntry CommandExtTable[] = {
    {{FN_ZORBELVERSION, ROW_FUNCTION, VERSION_ARGS, ArgumentCounts(1, 0), 0, "ZorbelVersion"}, VersionPath, 1},
    {{FN_ARRAYSORT, ROW_FUNCTION, SORT_ARGS, ArgumentCounts(1, 1), 0, "ArraySort"}, SortPath, 1},
    {{FN_ARRAYSORTNC, ROW_FUNCTION, SORT_ARGS, ArgumentCounts(1, 1), 0, "ArraySortNC"}, SortNoCasePath, 1},
    {{FN_ARRAYDUPLICATE, ROW_FUNCTION, DUPLICATE_ARGS, ArgumentCounts(1, 0), 0, "ArrayDuplicate"}, DuplicatePath, 1},
    {{FN_ARRAYRESIZE, ROW_FUNCTION, RESIZE_ARGS, ArgumentCounts(3, 4), 0, "ArrayResize"}, ResizePath, 0},
    {{FN_ARRAYIZEBYTES, ROW_FUNCTION, BYTES_ARGS, ArgumentCounts(1, 0), 0, "ArrayizeBytes"}, ArrayizeBytesPath, 1},
    {{FN_ARRAYTOLIST, ROW_FUNCTION, LIST_ARGS, ArgumentCounts(1, 1), 0, "ArrayToList"}, ArrayToListPath, 1},
    {{TABLE_END, 0, 0, 0, 0, ""}, nullptr, 0},
};
constexpr int32_t TableRows = sizeof CommandExtTable / sizeof CommandExtTable[0];

/* True when the rows before the terminator are the functions FN_FIRST to FN_LAST in order. */
constexpr bool RowsFollowTheNumbers() {
    for (int32_t i = 0; i < TableRows - 1; ++i)
        if (CommandExtTable[i].Info.ident != FN_FIRST + i) return false;
    return TableRows - 1 == FunctionCount && CommandExtTable[TableRows - 1].Info.ident == TABLE_END;
}
static_assert(RowsFollowTheNumbers(), "one row per function number, in order, then the terminator");

/* Request -1's answer: a fixed 7, which the interpreter is given whatever the table holds;
   it is not the number of functions. */
constexpr int32_t REQUEST_MINUS1_ANSWER = 7;

/* The row of function number Ident, or null when no function has that number. */
const CommandEntry* FindFunction(int32_t Ident) {
    for (const CommandEntry* Row = CommandExtTable; Row->Info.ident != TABLE_END; ++Row)
        if (Row->Info.ident == Ident) return Row;
    return nullptr;
}

/* Rows before the terminator whose type is Type, counted at each call. */
int32_t CountRowsOfType(int32_t Type) {
    int32_t Count = 0;
    for (const CommandEntry* Row = CommandExtTable; Row->Info.ident != TABLE_END; ++Row)
        if (Row->Info.type == Type) ++Count;
    return Count;
}

/* ZorbelVersion(0) the version number, (1) the functions, (2) the rows of the other kind;
   any other argument is error 101. */
void VersionPath(xCommonStruct* Common, const CallArgs* Args) {
    switch (OptionalLong(Args, 0, 0)) {
        case 0: GiveLong(Common, VersionNumber()); break;
        case 1: GiveLong(Common, CountRowsOfType(ROW_FUNCTION)); break;
        case 2: GiveLong(Common, CountRowsOfType(ROW_OTHER_KIND)); break;
        default: RecordError(Common, IDS_BAD_VERSION_ARG, ERRTYPE_SCRIPT); break;
    }
}

/* Both sorts give the long 1 unless the worker records an error. */
void RunSort(xCommonStruct* Common, const CallArgs* Args, bool NoCase) {
    const resultants2 Items = ItemsView(&Args->Array);
    ArraySorter(Common, &Items, OptionalLong(Args, 1, 0), NoCase);
    GiveLong(Common, 1);
}

void SortPath(xCommonStruct* Common, const CallArgs* Args) { RunSort(Common, Args, false); }
void SortNoCasePath(xCommonStruct* Common, const CallArgs* Args) { RunSort(Common, Args, true); }

void DuplicatePath(xCommonStruct* Common, const CallArgs* Args) {
    resultants2 Copy = {};
    ArrayDuplicate(Common, &Args->Array, &Copy);
    GiveArray(Common, &Copy);
}

/* ArrayResize(array, initial, size1 [, ... size5]). */
void ResizePath(xCommonStruct* Common, const CallArgs* Args) {
    uint16_t Sizes[MaxDims];
    SizeList(Args, 2, Sizes);
    const AnyValue Initial = AnyArgument(Args, 1);
    resultants2 New = {};
    ArrayResize(Common, &Args->Array, &Initial, Sizes, &New);
    GiveArray(Common, &New);
}

void ArrayizeBytesPath(xCommonStruct* Common, const CallArgs* Args) {
    resultants2 Bytes = {};
    ArrayizeBytes(Common, StringArgument(Args, 0), &Bytes);
    GiveArray(Common, &Bytes);
}

/* ArrayToList(array [, delimiter]): the tab when no delimiter is given. */
void ArrayToListPath(xCommonStruct* Common, const CallArgs* Args) {
    const resultants2 Items = ItemsView(&Args->Array);
    char* TheList = ArrayToList(Common, &Items, OptionalDelimiter(Args, 1, '\t'));
    GiveString(Common, TheList);
}

/* Request -2: fills Table with row Index, its name lower-cased and measured. Returns 1 for a
   function's row (even when Table is null), 0 for the terminator or an index outside it. */
int32_t EnumerateRow(tableinfo* Table, int32_t Index) {
    if (Index < 0 || Index >= TableRows) return 0;
    const tableinfo& Row = CommandExtTable[Index].Info;
    if (Row.ident == TABLE_END) return 0;
    /* delim holds the function's name, delivered lower-cased with its length in size. */
    if (!Table) return 1;
    Table->ident = Row.ident;
    Table->type = Row.type;
    Table->param1 = Row.param1;
    Table->ulMask = Row.ulMask;
    int16_t Length = 0;
    for (;; ++Length) {
        const unsigned char C = static_cast<unsigned char>(Row.delim[Length]);
        Table->delim[Length] = static_cast<char>(LowerTable[C]);
        if (C == 0) break;
    }
    Table->size = Length;
    return 1;
}

}  // namespace

/* The texts the result points to live in this frame or in scratch buffers: valid until
   return. */
void Deliver(xCommonStruct* Common, RESULTCALLBACK lpfnResult, int32_t lPassThrough,
             ViperStruct* lpViperStruct, vipervariable* lpViperReturn) {
    char ErrorText[128];
    char ProgrammingErrorText[128];
    int32_t Code = 0;
    switch (Common->Type) {
        case RESULT_ARRAY:
            WriteArrayRecord(&Common->Array, lpViperReturn);
            break;
        case RESULT_LONG:
            lpViperReturn->inittype = WIL_LONG;
            lpViperReturn->x = Common->Long;
            break;
        case RESULT_STRING:
            lpViperReturn->inittype = WIL_STRING;
            lpViperReturn->lpstr = Common->String;
            break;
        case RESULT_FLOAT:
            lpViperReturn->inittype = WIL_FLOAT;
            lpViperReturn->flt = Common->Float;
            break;
        case RESULT_ERROR:
            LoadLibraryString(static_cast<uint32_t>(Common->Long), ErrorText, sizeof ErrorText);
            lpViperReturn->inittype = WIL_STRING;
            lpViperReturn->lpstr = ErrorText;
            Code = Common->ErrorType;
            break;
        default:
            LoadLibraryString(IDS_PROGRAMMING_ERROR, ProgrammingErrorText,
                              sizeof ProgrammingErrorText);
            lpViperReturn->inittype = WIL_STRING;
            lpViperReturn->lpstr = ProgrammingErrorText;
            Code = ERRTYPE_SERVICE;
            break;
    }
    lpfnResult(Code, lPassThrough, lpViperStruct, lpViperReturn);
}

/* The interpreter's two queries: 1, name and version number; 2, interface version 2. */
extern "C" ZORBEL_EXPORT int32_t ZORBEL_STDCALL WILExtenderQuery(int32_t nQuery, void* lpvInfo,
                                                                 int32_t nCount) {
    const int16_t Query = static_cast<int16_t>(nQuery);
    if (Query == 1) {
        if (lpvInfo && nCount > 0) {
            char Buffer[256];
            LoadLibraryString(IDS_EXTENDER_NAME, Buffer, sizeof Buffer);
            lstrcpynA(static_cast<char*>(lpvInfo), Buffer, nCount);
        }
        return VersionNumber();
    }
    if (Query == 2) {
        const int32_t* Versions = static_cast<const int32_t*>(lpvInfo);
        for (int32_t i = 0; Versions && i < nCount; ++i)
            if (Versions[i] == 2) return 2;
        return -1;
    }
    return 0;
}

/* Special requests -3, -2 (table enumeration) and -1; function numbers FN_FIRST to FN_LAST;
   any other number is error 100. A function call delivers exactly one result through lpfnResult and
   returns the number of scratch buffers released after it. */
extern "C" ZORBEL_EXPORT int32_t ZORBEL_STDCALL WILExtender2(
    void* hWnd, void* hInst, int32_t lPassThrough, int32_t nIdent, RESULTCALLBACK lpfnResult,
    ViperStruct* lpViperStruct, int32_t* lplHost, vipervariable* lpvvArg, int32_t nArgCount,
    vipervariable* lpViperReturn) {
    (void)hWnd;
    (void)hInst;
    (void)lplHost;
    const int16_t Ident = static_cast<int16_t>(nIdent);
    if (Ident == -3) return 1;
    if (Ident == -2) return EnumerateRow(reinterpret_cast<tableinfo*>(lpvvArg), nArgCount);
    if (Ident == -1) return REQUEST_MINUS1_ANSWER;

    xCommonStruct Common;
    Common.lpfnDllServices = lpViperStruct->lpfnDllServices;
    Common.hBatData = lpViperStruct->hBatData;
    Common.ToFreeTop = 0;
    Common.ErrorType = ERRTYPE_SCRIPT;
    Common.Array.lpBuffer = nullptr;
    Common.Type = 0;

    CallArgs Args;
    const CommandEntry* Entry = FindFunction(Ident);
    if (!Entry)
        RecordError(&Common, IDS_UNKNOWN_FUNCTION, ERRTYPE_SCRIPT);
    else if (!TakeArguments(lpvvArg, nArgCount, Entry->Info.ulMask, Entry->AlwaysRead, &Args))
        RecordError(&Common, IDS_BAD_PARAMETER, ERRTYPE_SCRIPT);
    else
        Entry->Path(&Common, &Args);

    Deliver(&Common, lpfnResult, lPassThrough, lpViperStruct, lpViperReturn);
    return ReleaseBuffers(&Common);
}
