/* The interpreter stand-in: plays the Winbatch side of the extender interface for tests,
   benchmarks and tools. A string store behind services requests 0x29/0x2A, the result
   callback (which copies the result while it is valid), argument builders, enumeration of
   the function table, request counters, fault injection, and loading of the library. */
#ifndef ZORBEL_HOST_INTERPRETER_H
#define ZORBEL_HOST_INTERPRETER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "HostRecords.h"

namespace host {

/* The extender's two entry points, found as the interpreter finds them. */
struct Extender {
    WILEXTENDERQUERY Query = nullptr;
    WILEXTENDER2 Call = nullptr;
    void* Module = nullptr;
    std::string Path; /* the absolute path it was loaded from, UTF-8 */
};

/* Path made absolute: a relative one is taken from the current folder (GetFullPathNameW
   on Windows, which also resolves "." and ".."; the current folder joined to it elsewhere,
   leading "./" dropped). Path itself when the current folder cannot be had. */
std::string AbsolutePath(const std::string& Path);

/* Loads the library at Path, UTF-8, made absolute first (AbsolutePath), so that the file
   loaded is the file named and never one that the system's search finds first (Windows
   searches the program's folder before the current one; dlopen of a name without a slash
   searches the run path); on Windows the module's own file name is checked against it as
   well. LoadLibraryW and the decorated names on Windows, dlopen and dlsym elsewhere.
   Returns false with a reason in *Why when it cannot be loaded ("cannot load PATH: " with
   PATH absolute and the system's words: FormatMessage's text and the error number on
   Windows, dlerror's natively; for a folder, that it is one and the file wanted) or when
   either entry is missing. Out->Path is the absolute path. */
bool LoadExtender(const std::string& Path, Extender* Out, std::string* Why);

#if defined(_WIN32)
/* Path, UTF-8 as every path the host takes, as the wide text Windows names files by. */
std::wstring WidePath(const std::string& Path);
#endif

/* Unloads a library LoadExtender loaded (FreeLibrary or dlclose) and clears *Library.
   Returns false when the system refused. */
bool UnloadExtender(Extender* Library);

/* Zorbel34i.dll (Windows) or Zorbel34i.so (native) in the folder of the running program. */
std::string DefaultLibraryPath();

/* One row of the function table as the enumeration delivered it. */
struct FunctionInfo {
    int32_t Ident = 0;
    int32_t Type = 0;
    int64_t Mask = 0;
    int32_t Param1 = 0;
    int16_t Size = 0;
    std::string Name;
};

/* Everything the result callback was handed, copied during the callback. */
struct Result {
    int Callbacks = 0;          /* how often the callback ran: must be 1 per function call */
    int32_t Returned = 0;       /* WILExtender2's return value */
    int32_t Code = 0;           /* callback code: 0 value, else the error code */
    int32_t PassThrough = 0;
    bool SameViperStruct = false; /* the callback received our ViperStruct */
    vipervariable Record{};     /* lpViperReturn as it stood in the callback (pointers stale) */
    std::string Text;           /* string result or error message */
    uint32_t TextHandle = 0;    /* a string result as the host keeps it: its handle in the store */
    /* Array result: the descriptor and a copy of every element and string element text. */
    uint16_t WDim[5] = {0, 0, 0, 0, 0};
    uint8_t CDims = 0;
    uint8_t CFlags = 0;
    std::vector<arrayvariable> Elements;
    std::vector<std::string> ElementTexts; /* text of each string element, "" for others */
    std::vector<bool> ElementTextKnown;    /* false when a string element's handle is unknown */
    /* Why the host did not take the result ("" when it did): an array larger than the host
       holds (ArrayFits), a string result the store has no room for (StoreFullText), or no
       memory for the copy. Nothing else of the result is copied then. */
    std::string Refused;

    bool IsError() const { return Code != 0; }
    int32_t Type() const { return Record.inittype; }
    int32_t Long() const { return Record.x; }
    /* The message number at the start of an error text, -1 when there is none. */
    int32_t MessageNumber() const;
};

/* Counts of what the library asked of the host. */
struct Counters {
    int Fetches = 0;        /* request 0x29, failed ones included */
    int Stores = 0;         /* request 0x2A, failed ones included */
    int OtherRequests = 0;  /* any other request code */
    int NullTextArguments = 0; /* requests that passed a null text pointer */
};

class Interpreter;

/* The most elements an array the host holds may have: 4,194,304 (80 MB of element records).
   Arrays enter the host in two places, and both hold to it: a script's ArrDimension, and an
   array result, which the result callback refuses when it is larger. */
constexpr size_t MaxArrayElements = size_t(1) << 22;

/* The largest size of one dimension: the descriptor holds each size in 16 bits. */
constexpr size_t MaxDimensionSize = 65535;

/* True when an array with these sizes has at most MaxArrayElements elements. */
bool ArrayFits(const uint16_t WDim[5], uint8_t CDims);

/* What the string store holds at most, as the interpreter's string memory would: each string
   counts its text, its terminating zero and StringOverhead bytes of bookkeeping. A request
   0x2A beyond it fails (the extender turns that into error 104), as does one the process has
   no memory for. */
constexpr size_t DefaultStoreLimit = size_t(512) << 20;
constexpr size_t StringOverhead = 32;

/* "the string store is full: no room for N more bytes", for a text of N bytes it refused. */
std::string StoreFullText(size_t Bytes);

/* An array the interpreter owns: its descriptor and element storage. Strings are put in
   the interpreter's store and their handles written into the elements. */
class HostArray {
public:
    HostArray(Interpreter& Owner, std::initializer_list<uint16_t> Dims);
    HostArray(Interpreter& Owner, const std::vector<uint16_t>& Dims);

    size_t Count() const { return Elements.size(); }
    arrayvariable& operator[](size_t Index) { return Elements[Index]; }
    const arrayvariable& operator[](size_t Index) const { return Elements[Index]; }
    /* Each setter writes the whole element, zero beyond the kind's field; SetNone leaves
       all 20 bytes zero. */
    HostArray& SetLong(size_t Index, int32_t Value);
    HostArray& SetFloat(size_t Index, double Value);
    HostArray& SetString(size_t Index, const std::string& Text);
    /* A string element on a string the store holds already (its Handle): no copy. */
    HostArray& SetStored(size_t Index, uint32_t Handle);
    HostArray& SetNone(size_t Index);
    /* The text behind a string element's handle ("" when unknown). */
    std::string TextAt(size_t Index) const;
    /* The argument record that passes this array: inittype 0x100, the descriptor, lpBuffer. */
    vipervariable Record();

    uint16_t WDim[5] = {0, 0, 0, 0, 0};
    uint8_t CDims = 0;
    uint8_t CFlags = 0;
    std::vector<arrayvariable> Elements;

private:
    Interpreter& Owner;
};

class Interpreter {
public:
    explicit Interpreter(const Extender& Library);
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    /* The string store. MakeString is the host's own and counts as no request; it returns
       0, no handle, when the store is full or there is no memory for the text. */
    uint32_t MakeString(const std::string& Text);
    void SetStoreLimit(size_t Bytes) { StoreLimit = Bytes; }
    size_t StoreBytes() const { return StoreUsed; }
    /* The bytes the store has left, and the longest text it still takes (0 when none). */
    size_t StoreLeft() const { return StoreUsed < StoreLimit ? StoreLimit - StoreUsed : 0; }
    size_t StoreRoom() const;
    const std::string* StringOf(uint32_t Handle) const;
    size_t StringCount() const { return Store.size(); }
    /* A text that stays valid as long as the interpreter: for string argument records. */
    char* KeepText(const std::string& Text);

    /* Argument records. */
    static vipervariable Long(int32_t Value);
    static vipervariable Float(double Value);
    vipervariable String(const std::string& Text);
    /* A string argument on the text of a stored string, without a copy. */
    vipervariable StoredString(uint32_t Handle) const;

    /* Calls function number Ident (its full 32-bit slot) with Args. The result record is
       preset to a 0xA5 fill; *Args is checked for changes (ArgsChanged). */
    Result Call(int32_t Ident, std::vector<vipervariable>& Args);
    Result Call(int32_t Ident, std::vector<vipervariable>&& Args);
    /* Calls the first function whose name matches Name, ignoring case. */
    Result Call(const std::string& Name, std::vector<vipervariable>& Args);
    bool ArgsChanged = false;

    /* The function table through request -2, index 0 upwards until the library answers 0. */
    std::vector<FunctionInfo> Functions();
    /* Ident of the function named Name (case-insensitive), or -1. */
    int32_t FindFunction(const std::string& Name);

    /* Counters since the last ResetCounters. */
    Counters Count;
    void ResetCounters() { Count = Counters(); }

    /* Faults, counted from now: the k-th fetch, store or scratch allocation fails (1 = the
       next one; 0 = none). Allocation faults are planned in both builds (AllocatorHook.h);
       returns whether they can be. */
    void FailFetchAt(int K) { FetchFailAt = K; }
    void FailStoreAt(int K) { StoreFailAt = K; }
    static bool FailAllocationAt(int K);
    /* Scratch allocations larger than Bytes fail, as on a machine without memory to spare
       (0: no ceiling); cleared by ResetAllocations. */
    static void SetAllocationLimit(uint32_t Bytes);
    /* Scratch blocks the library took and did not give back, and blocks taken, since the
       last ResetAllocations. */
    static int BlocksOutstanding();
    static int AllocationCount();
    /* The bytes asked for by the latest scratch allocation that was given a block, since
       the last ResetAllocations (0: none). */
    static uint32_t LastAllocationBytes();
    static void ResetAllocations();
    void ClearFaults();

    /* Called for every request the library makes and for the result callback. */
    std::function<void(const std::string&)> Trace;

    ViperStruct Viper;   /* what the library receives; hBatData points to this object */
    Extender Library;

    /* Entry points the library calls (public for the ViperStruct). */
    static int32_t ZORBEL_CDECL Services(void* hBatData, uint32_t Code, const char* Text1,
                                          const char* Text2, int32_t Number, uint32_t Handle);
    static int32_t ZORBEL_STDCALL ResultCallback(int32_t Code, int32_t PassThrough,
                                                 ViperStruct* Viper, vipervariable* Return);

private:
    std::deque<std::string> Store;              /* handle h is Store[h - FirstHandle] */
    std::deque<std::unique_ptr<char[]>> Kept;   /* texts of string argument records */
    size_t StoreUsed = 0;                       /* bytes counted against StoreLimit */
    size_t StoreLimit = DefaultStoreLimit;
    int FetchFailAt = 0;
    int StoreFailAt = 0;
    Result* Pending = nullptr;                  /* the result of the call in progress */

    void CopyResult(int32_t Code, int32_t PassThrough, ViperStruct* Viper,
                    const vipervariable* Return);
    void CopyArrayResult(Result& R, const vipervariable* Return);
    void StoreResultText(Result& R);
    int32_t FetchRequest(uint32_t Handle);
    int32_t StoreRequest(const char* Text);
    /* Hands the line that MakeLine builds to Trace; builds nothing when nobody traces, so
       that counting requests costs no more than the requests. */
    template <typename LineMaker>
    void Say(LineMaker&& MakeLine) {
        if (Trace) Trace(MakeLine());
    }
};

/* First handle the store gives out: small numbers and 0 are never valid handles. */
constexpr uint32_t FirstHandle = 0x1000;

/* Elements of an array whose descriptor has these sizes: the first size always counts. */
size_t ElementCount(const uint16_t WDim[5], uint8_t CDims);

}  // namespace host

#endif
