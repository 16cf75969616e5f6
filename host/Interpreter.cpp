/* The interpreter stand-in: string store, services entry, result callback, argument
   records, enumeration, counters and faults. */
#include "Interpreter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "AllocatorHook.h"
#include "ArrayView.h"

namespace host {

namespace {

std::string Lowered(const std::string& Text) {
    std::string Out = Text;
    for (char& C : Out) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Out;
}

std::string Quoted(const char* Text) {
    if (!Text) return "(null)";
    return std::string("\"") + Text + "\"";
}

}  // namespace

size_t ElementCount(const uint16_t WDim[5], uint8_t CDims) {
    resultants2 View;
    std::memset(&View, 0, sizeof View);
    std::memcpy(View.wDim, WDim, sizeof View.wDim);
    View.cDims = CDims;
    return static_cast<size_t>(ArrayElementCount(&View));
}

std::string StoreFullText(size_t Bytes) {
    return "the string store is full: no room for " + std::to_string(Bytes) + " more bytes";
}

bool ArrayFits(const uint16_t WDim[5], uint8_t CDims) {
    size_t Count = WDim[0];
    const unsigned Dims = CDims < 5 ? CDims : 5;
    for (unsigned d = 1; d < Dims && Count <= MaxArrayElements; ++d) Count *= WDim[d];
    return Count <= MaxArrayElements;
}

int32_t Result::MessageNumber() const {
    if (!IsError()) return -1;
    int32_t Number = 0;
    size_t i = 0;
    for (; i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])); ++i)
        Number = Number * 10 + (Text[i] - '0');
    return i > 0 ? Number : -1;
}

/* ---- arrays ---- */

HostArray::HostArray(Interpreter& Owner, std::initializer_list<uint16_t> Dims)
    : HostArray(Owner, std::vector<uint16_t>(Dims)) {}

HostArray::HostArray(Interpreter& OwnerIn, const std::vector<uint16_t>& Dims) : Owner(OwnerIn) {
    CDims = static_cast<uint8_t>(Dims.size());
    for (size_t d = 0; d < Dims.size() && d < 5; ++d) WDim[d] = Dims[d];
    arrayvariable Empty;
    std::memset(&Empty, 0, sizeof Empty);
    Elements.assign(ElementCount(WDim, CDims), Empty);
}

/* Each setter writes the whole element: the kind's field and zero in every other byte, as
   the interpreter does, so that nothing of an earlier value is left for the extender to read
   (ArrayToList prints the long field of an element without value). */
HostArray& HostArray::SetLong(size_t Index, int32_t Value) {
    SetNone(Index);
    Elements[Index].Ainittype = WIL_LONG;
    Elements[Index].Ax = Value;
    return *this;
}

HostArray& HostArray::SetFloat(size_t Index, double Value) {
    SetNone(Index);
    Elements[Index].Ainittype = WIL_FLOAT;
    Elements[Index].Aflt = Value;
    return *this;
}

HostArray& HostArray::SetString(size_t Index, const std::string& Text) {
    SetNone(Index);
    Elements[Index].Ainittype = WIL_STRING;
    Elements[Index].Astrptr = Owner.MakeString(Text);
    return *this;
}

HostArray& HostArray::SetStored(size_t Index, uint32_t Handle) {
    SetNone(Index);
    Elements[Index].Ainittype = WIL_STRING;
    Elements[Index].Astrptr = Handle;
    return *this;
}

HostArray& HostArray::SetNone(size_t Index) {
    std::memset(&Elements[Index], 0, sizeof Elements[Index]);
    return *this;
}

std::string HostArray::TextAt(size_t Index) const {
    const std::string* Text = Owner.StringOf(Elements[Index].Astrptr);
    return Text ? *Text : std::string();
}

vipervariable HostArray::Record() {
    vipervariable Record;
    std::memset(&Record, 0, sizeof Record);
    resultants2 View;
    std::memset(&View, 0, sizeof View);
    for (int d = 0; d < 5; ++d) View.wDim[d] = WDim[d];
    View.cDims = CDims;
    View.cFlags = CFlags;
    View.lpBuffer = Elements.empty() ? nullptr : Elements.data();
    WriteArrayRecord(&View, &Record);
    return Record;
}

/* ---- the interpreter ---- */

Interpreter::Interpreter(const Extender& LibraryIn) : Library(LibraryIn) {
    std::memset(&Viper, 0, sizeof Viper);
    Viper.dwSize = sizeof Viper;
    Viper.lpfnDllServices = &Interpreter::Services;
    Viper.hBatData = this;
}

/* A new handle for Text, or 0 when the store would pass its limit or the process has no
   memory for the text: the host refuses, it does not die. */
uint32_t Interpreter::MakeString(const std::string& Text) {
    const size_t Cost = Text.size() + 1 + StringOverhead;
    if (StoreUsed > StoreLimit || Cost > StoreLimit - StoreUsed || Store.size() >= UINT32_MAX - FirstHandle) return 0;
    try {
        Store.push_back(Text);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    StoreUsed += Cost;
    return FirstHandle + static_cast<uint32_t>(Store.size() - 1);
}

size_t Interpreter::StoreRoom() const {
    const size_t Fixed = 1 + StringOverhead;
    return StoreLeft() > Fixed ? StoreLeft() - Fixed : 0;
}

const std::string* Interpreter::StringOf(uint32_t Handle) const {
    if (Handle < FirstHandle || Handle - FirstHandle >= Store.size()) return nullptr;
    return &Store[Handle - FirstHandle];
}

char* Interpreter::KeepText(const std::string& Text) {
    std::unique_ptr<char[]> Copy(new char[Text.size() + 1]);
    std::memcpy(Copy.get(), Text.c_str(), Text.size() + 1);
    Kept.push_back(std::move(Copy));
    return Kept.back().get();
}

vipervariable Interpreter::Long(int32_t Value) {
    vipervariable Record;
    std::memset(&Record, 0, sizeof Record);
    Record.inittype = WIL_LONG;
    Record.x = Value;
    return Record;
}

vipervariable Interpreter::Float(double Value) {
    vipervariable Record;
    std::memset(&Record, 0, sizeof Record);
    Record.inittype = WIL_FLOAT;
    Record.flt = Value;
    return Record;
}

vipervariable Interpreter::StoredString(uint32_t Handle) const {
    vipervariable Record;
    std::memset(&Record, 0, sizeof Record);
    Record.inittype = WIL_STRING;
    const std::string* Text = StringOf(Handle);
    Record.lpstr = Text ? const_cast<char*>(Text->c_str()) : nullptr;
    return Record;
}

vipervariable Interpreter::String(const std::string& Text) {
    vipervariable Record;
    std::memset(&Record, 0, sizeof Record);
    Record.inittype = WIL_STRING;
    Record.lpstr = KeepText(Text);
    return Record;
}

/* Request 0x29: the address of the text behind Handle, 0 for a planned fault or a handle
   the store never gave out. */
int32_t Interpreter::FetchRequest(uint32_t Handle) {
    ++Count.Fetches;
    const std::string* Text = StringOf(Handle);
    const bool Fail = FetchFailAt > 0 && --FetchFailAt == 0;
    Say([&] {
        return "fetch handle " + std::to_string(Handle) + " -> " +
               (Fail || !Text ? std::string("(fails)") : Quoted(Text->c_str()));
    });
    if (Fail || !Text) return 0;
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(Text->c_str()));
}

/* Request 0x2A: a new handle for Text, 0 when a planned fault, the store's limit or the
   process's memory refuses it. */
int32_t Interpreter::StoreRequest(const char* Text) {
    ++Count.Stores;
    const bool Fail = StoreFailAt > 0 && --StoreFailAt == 0;
    const uint32_t New = Fail || !Text ? 0 : MakeString(Text);
    Say([&] {
        return "store " + Quoted(Text) + " -> " + (New ? "handle " + std::to_string(New) : std::string("(fails)"));
    });
    return static_cast<int32_t>(New);
}

/* Requests 0x29 and 0x2A; a planned fault answers 0. Every other code answers 0 as well.
   Nothing thrown may cross back into the extender: a host out of memory answers 0. */
int32_t ZORBEL_CDECL Interpreter::Services(void* hBatData, uint32_t Code, const char* Text1,
                                            const char* Text2, int32_t Number, uint32_t Handle) {
    Interpreter* Self = static_cast<Interpreter*>(hBatData);
    if (!Text1 || !Text2) ++Self->Count.NullTextArguments;
    const uint16_t Request = static_cast<uint16_t>(Code);
    (void)Number;
    try {
        if (Request == DLLSVC_MAKE_STRING) return Self->StoreRequest(Text1);
        if (Request == DLLSVC_GET_STRING) return Self->FetchRequest(Handle);
        ++Self->Count.OtherRequests;
        Self->Say([&] { return "request " + std::to_string(Request) + " (unknown) -> 0"; });
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

/* Returns 1 when the host took the result, 0 when it refused it (Result::Refused). */
int32_t ZORBEL_STDCALL Interpreter::ResultCallback(int32_t Code, int32_t PassThrough,
                                                   ViperStruct* Viper, vipervariable* Return) {
    Interpreter* Self = static_cast<Interpreter*>(Viper->hBatData);
    Self->CopyResult(Code, PassThrough, Viper, Return);
    return Self->Pending && !Self->Pending->Refused.empty() ? 0 : 1;
}

/* Copies what the record points to now: after the callback it is gone. A string result
   goes into the store as well, counted against its limit like every string the host keeps.
   An array larger than the host holds, a string the store has no room for, or a copy the
   process has no memory for, is refused instead: the result keeps its code and record, and
   Refused says why. */
void Interpreter::CopyResult(int32_t Code, int32_t PassThrough, ViperStruct* ViperIn,
                             const vipervariable* Return) {
    if (!Pending) return;
    Result& R = *Pending;
    ++R.Callbacks;
    R.Code = Code;
    R.PassThrough = PassThrough;
    R.SameViperStruct = ViperIn == &Viper;
    R.Record = *Return;
    try {
        if (Return->inittype == WIL_STRING && Return->lpstr) R.Text = Return->lpstr;
        if (Return->inittype == WIL_STRING && Code == 0) StoreResultText(R);
        if (Return->inittype == WIL_ARRAY) CopyArrayResult(R, Return);
    } catch (const std::bad_alloc&) {
        R.Text.clear();
        R.Elements.clear();
        R.ElementTexts.clear();
        R.ElementTextKnown.clear();
        R.Refused = "no memory to take the result";
    }
    Say([&] {
        return "result code " + std::to_string(Code) + ", type " + std::to_string(Return->inittype) +
               (Return->inittype == WIL_STRING ? ", " + Quoted(Return->lpstr) : std::string()) +
               (R.TextHandle ? " (kept as handle " + std::to_string(R.TextHandle) + ")" : std::string()) +
               (R.Refused.empty() ? std::string() : " (refused: " + R.Refused + ")");
    });
}

/* A string result kept in the store; refused, its text dropped, when the store has no
   room for it. */
void Interpreter::StoreResultText(Result& R) {
    R.TextHandle = MakeString(R.Text);
    if (R.TextHandle != 0) return;
    R.Refused = StoreFullText(R.Text.size());
    R.Text.clear();
}

/* The descriptor, every element and every string element's text; nothing but the
   descriptor when the array is larger than the host holds. */
void Interpreter::CopyArrayResult(Result& R, const vipervariable* Return) {
    resultants2 View;
    ReadArrayRecord(Return, &View);
    std::memcpy(R.WDim, View.wDim, sizeof R.WDim);
    R.CDims = View.cDims;
    R.CFlags = View.cFlags;
    if (!ArrayFits(View.wDim, View.cDims)) {
        R.Refused = std::to_string(ElementCount(View.wDim, View.cDims)) +
                    " elements, more than the " + std::to_string(MaxArrayElements) + " an array may hold";
        return;
    }
    const size_t N = ElementCount(View.wDim, View.cDims);
    R.Elements.assign(View.lpBuffer, View.lpBuffer + (View.lpBuffer ? N : 0));
    for (const arrayvariable& E : R.Elements) {
        const std::string* Text = (E.Ainittype & WIL_STRING) ? StringOf(E.Astrptr) : nullptr;
        R.ElementTexts.push_back(Text ? *Text : std::string());
        R.ElementTextKnown.push_back(Text != nullptr || !(E.Ainittype & WIL_STRING));
    }
}

Result Interpreter::Call(int32_t Ident, std::vector<vipervariable>&& Args) {
    std::vector<vipervariable> Own = std::move(Args);
    return Call(Ident, Own);
}

Result Interpreter::Call(int32_t Ident, std::vector<vipervariable>& Args) {
    Result R;
    vipervariable Return;
    std::memset(&Return, 0xA5, sizeof Return);
    const std::vector<vipervariable> Before = Args;
    int32_t Host = 0;
    Pending = &R;
    R.Returned = Library.Call(nullptr, nullptr, 0x5EED, Ident, &Interpreter::ResultCallback,
                              &Viper, &Host, Args.empty() ? nullptr : Args.data(),
                              static_cast<int32_t>(Args.size()), &Return);
    Pending = nullptr;
    ArgsChanged = !Before.empty() &&
                  std::memcmp(Before.data(), Args.data(), Before.size() * sizeof Args[0]) != 0;
    return R;
}

Result Interpreter::Call(const std::string& Name, std::vector<vipervariable>& Args) {
    return Call(FindFunction(Name), Args);
}

std::vector<FunctionInfo> Interpreter::Functions() {
    std::vector<FunctionInfo> Rows;
    for (int32_t Index = 0; Index < 64; ++Index) {
        tableinfo Row;
        std::memset(&Row, 0xA5, sizeof Row);
        int32_t Host = 0;
        vipervariable Return;
        std::memset(&Return, 0xA5, sizeof Return);
        const int32_t More = Library.Call(nullptr, nullptr, 0, -2, &Interpreter::ResultCallback,
                                          &Viper, &Host, reinterpret_cast<vipervariable*>(&Row),
                                          Index, &Return);
        if (More == 0) break;
        FunctionInfo Info;
        Info.Ident = Row.ident;
        Info.Type = Row.type;
        Info.Mask = Row.ulMask;
        Info.Param1 = Row.param1;
        Info.Size = Row.size;
        Info.Name.assign(Row.delim, strnlen(Row.delim, sizeof Row.delim)); /* delim: the name */
        Rows.push_back(Info);
    }
    return Rows;
}

int32_t Interpreter::FindFunction(const std::string& Name) {
    const std::string Wanted = Lowered(Name);
    for (const FunctionInfo& Info : Functions())
        if (Lowered(Info.Name) == Wanted) return Info.Ident;
    return -1;
}

bool Interpreter::FailAllocationAt(int K) {
    AllocatorFailAt(K);
    return true;
}

void Interpreter::SetAllocationLimit(uint32_t Bytes) { AllocatorSetLimit(Bytes); }
int Interpreter::BlocksOutstanding() { return AllocatorBlocksOutstanding(); }
int Interpreter::AllocationCount() { return AllocatorBlocksTaken(); }
uint32_t Interpreter::LastAllocationBytes() { return AllocatorLastBlockBytes(); }
void Interpreter::ResetAllocations() { AllocatorReset(); }

void Interpreter::ClearFaults() {
    FetchFailAt = StoreFailAt = 0;
    FailAllocationAt(0);
}

}  // namespace host
