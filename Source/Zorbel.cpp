/* The extender's two exports, its function table and the request dispatcher: the boundary
   where the interpreter's argument records become worker parameters. Each call of a script
   function gets one xCommonStruct, one result callback, and the release of its buffers. */
#include <cstring>

#include "ArrayAccess.h"
#include "Common.h"
#include "Compare.h"
#include "Dispatcher.h"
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

/* The arguments of one call, as the interpreter handed them over. */
struct CallArgs {
    const vipervariable* Records;
    int32_t Count;
};

typedef void (*FunctionPath)(xCommonStruct* Common, const CallArgs* Args);

void VersionPath(xCommonStruct* Common, const CallArgs* Args);
void SortPath(xCommonStruct* Common, const CallArgs* Args);
void SortNoCasePath(xCommonStruct* Common, const CallArgs* Args);
void DuplicatePath(xCommonStruct* Common, const CallArgs* Args);
void ResizePath(xCommonStruct* Common, const CallArgs* Args);
void ArrayizeBytesPath(xCommonStruct* Common, const CallArgs* Args);
void ArrayToListPath(xCommonStruct* Common, const CallArgs* Args);

/* One row of the library's function table: what the interpreter is told, the path that
   runs the function, and how many leading records the path reads whatever nArgCount says
   (ArrayResize counts a missing record as a size of 0 and needs none). */
struct CommandEntry {
    tableinfo Info;
    FunctionPath Path;
    int32_t AlwaysRead;
};

constexpr int32_t TABLE_END = -1;
/* Row kinds whose counts ZorbelVersion reports for arguments 1 and 2; their meaning is the
   interpreter's. */
constexpr int32_t ROW_TYPE_FUNCTION = 2;
constexpr int32_t ROW_TYPE_THREE = 3;

const CommandEntry CommandExtTable[] = {
    {{10, 2, 0x00, 0x0001, 0, "ZorbelVersion"}, VersionPath, 1},
    {{11, 2, 0x03, 0x0101, 0, "ArraySort"}, SortPath, 1},
    {{12, 2, 0x03, 0x0101, 0, "ArraySortNC"}, SortNoCasePath, 1},
    {{13, 2, 0x03, 0x0001, 0, "ArrayDuplicate"}, DuplicatePath, 1},
    {{14, 2, 0xF3, 0x0403, 0, "ArrayResize"}, ResizePath, 0},
    {{15, 2, 0x01, 0x0001, 0, "ArrayizeBytes"}, ArrayizeBytesPath, 1},
    {{16, 2, 0x13, 0x0101, 0, "ArrayToList"}, ArrayToListPath, 1},
    {{TABLE_END, 0, 0, 0, 0, ""}, nullptr, 0},
};
constexpr int32_t TableRows = sizeof CommandExtTable / sizeof CommandExtTable[0];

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

/* Sorting and joining step through the first dimension; an array without dimensions has
   none, so they see it as a one-dimensional array of no elements. */
void ItemsArgument(const vipervariable* Record, resultants2* Array) {
    ReadArrayRecord(Record, Array);
    if (Array->cDims == 0) {
        Array->cDims = 1;
        Array->wDim[0] = 0;
    }
}

/* Kinds of argument a row declares in ulMask, four bits per argument, the first lowest. */
enum : unsigned { ARG_LONG = 0x0, ARG_STRING = 0x1, ARG_ARRAY = 0x3, ARG_ANY = 0xF };
constexpr int32_t MaskSlots = 16;

/* The kind declared for argument Index, 0 to MaskSlots - 1. */
unsigned DeclaredKind(const tableinfo* Row, int32_t Index) {
    const uint64_t Mask = static_cast<uint64_t>(Row->ulMask);
    return static_cast<unsigned>(Mask >> (4 * Index)) & 0xFu;
}

/* An array record the workers can read: the array bit, at most five dimensions, and
   element storage whenever the sizes count an element (the first size always counts). */
bool IsReadableArray(const vipervariable* Record) {
    resultants2 Array;
    ReadArrayRecord(Record, &Array);
    if (!(Array.inittype & WIL_ARRAY) || Array.cDims > MaxDims) return false;
    return Array.lpBuffer != nullptr || ArrayElementCount(&Array) == 0;
}

/* A record whose text is read: the string bit and a text. */
bool IsReadableString(const vipervariable* Record) {
    return (Record->inittype & WIL_STRING) && Record->lpstr != nullptr;
}

/* Whether Record may be read as Kind. A long is read from x of any record; a value of any
   kind has its text read when it has the string bit. */
bool RecordFits(unsigned Kind, const vipervariable* Record) {
    switch (Kind) {
        case ARG_STRING: return IsReadableString(Record);
        case ARG_ARRAY: return IsReadableArray(Record);
        case ARG_ANY: return !(Record->inittype & WIL_STRING) || Record->lpstr != nullptr;
        default: return true;
    }
}

/* Whether the call gives every record its path reads unconditionally, and every record it
   gives is of the kind the row declares. Only records below Args->Count are looked at;
   the mask declares no argument beyond its sixteen slots, and no path reads one. */
bool ArgumentsFit(const CommandEntry* Entry, const CallArgs* Args) {
    if (Args->Count < Entry->AlwaysRead) return false;
    for (int32_t i = 0; i < Args->Count && i < MaskSlots; ++i)
        if (!RecordFits(DeclaredKind(&Entry->Info, i), &Args->Records[i])) return false;
    return true;
}

void VersionPath(xCommonStruct* Common, const CallArgs* Args) {
    switch (Args->Records[0].x) {
        case 0:
            Common->Type = RESULT_LONG;
            Common->Long = VersionNumber();
            break;
        case 1:
            Common->Type = RESULT_LONG;
            Common->Long = CountRowsOfType(ROW_TYPE_FUNCTION);
            break;
        case 2:
            Common->Type = RESULT_LONG;
            Common->Long = CountRowsOfType(ROW_TYPE_THREE);
            break;
        default:
            RecordError(Common, IDS_BAD_VERSION_ARG, ERRTYPE_SCRIPT);
            break;
    }
}

/* Both sorts return the long 1 unless the worker records an error. */
void RunSort(xCommonStruct* Common, const CallArgs* Args, int32_t NoCase) {
    Common->Type = RESULT_LONG;
    Common->Long = 1;
    const int32_t Descending = Args->Count > 1 ? Args->Records[1].x : 0;
    resultants2 Array;
    ItemsArgument(&Args->Records[0], &Array);
    ArraySorter(Common, &Array, Descending, NoCase);
}

void SortPath(xCommonStruct* Common, const CallArgs* Args) { RunSort(Common, Args, 0); }
void SortNoCasePath(xCommonStruct* Common, const CallArgs* Args) { RunSort(Common, Args, 1); }

void DuplicatePath(xCommonStruct* Common, const CallArgs* Args) {
    resultants2 Array;
    ReadArrayRecord(&Args->Records[0], &Array);
    ArrayDuplicate(Common, &Array);
}

void ResizePath(xCommonStruct* Common, const CallArgs* Args) {
    ArrayResize(Common, Args->Count, Args->Records);
}

void ArrayizeBytesPath(xCommonStruct* Common, const CallArgs* Args) {
    ArrayizeBytes(Common, Args->Records[0].lpstr);
}

void ArrayToListPath(xCommonStruct* Common, const CallArgs* Args) {
    const char Delim = Args->Count > 1 ? Args->Records[1].lpstr[0] : '\t';
    resultants2 Array;
    ItemsArgument(&Args->Records[0], &Array);
    char* TheList = ArrayToList(Common, &Array, Delim);
    if (TheList) {
        Common->Type = RESULT_STRING;
        Common->String = TheList;
    }
}

/* Request -2: fills Table with row Index, its name lower-cased and measured. Returns 1 for a
   function's row (even when Table is null), 0 for the terminator or an index outside it. */
int32_t EnumerateRow(tableinfo* Table, int32_t Index) {
    if (Index < 0 || Index >= TableRows) return 0;
    const tableinfo& Row = CommandExtTable[Index].Info;
    if (Row.ident == TABLE_END) return 0;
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
            std::memcpy(lpViperReturn, &Common->Array, 12);
            lpViperReturn->inittype = WIL_ARRAY;
            lpViperReturn->lpstr = reinterpret_cast<char*>(Common->Array.lpBuffer);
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

/* Special requests -3, -2 (table enumeration) and -1; function numbers 10 to 16; any other
   number is error 100. A function call delivers exactly one result through lpfnResult and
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
    if (Ident == -1) return 7;

    xCommonStruct Common;
    Common.lpfnDllServices = lpViperStruct->lpfnDllServices;
    Common.hBatData = lpViperStruct->hBatData;
    Common.ToFreeTop = 0;
    Common.ErrorType = ERRTYPE_SCRIPT;
    Common.Array.lpBuffer = nullptr;
    Common.Type = 0;

    /* A missing list of records holds none. */
    const CallArgs Args = {lpvvArg, lpvvArg ? nArgCount : 0};
    const CommandEntry* Entry = FindFunction(Ident);
    if (!Entry)
        RecordError(&Common, IDS_UNKNOWN_FUNCTION, ERRTYPE_SCRIPT);
    else if (!ArgumentsFit(Entry, &Args))
        RecordError(&Common, IDS_BAD_PARAMETER, ERRTYPE_SCRIPT);
    else
        Entry->Path(&Common, &Args);

    Deliver(&Common, lpfnResult, lPassThrough, lpViperStruct, lpViperReturn);
    return ReleaseBuffers(&Common);
}
