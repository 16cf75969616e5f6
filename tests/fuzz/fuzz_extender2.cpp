/* libFuzzer target: one call of WILExtender2 decoded from the input. A function number
   (mostly 10 to 16, sometimes a special request or any number at all), an optional fault of
   the host, and argument records of every kind: longs, floats, texts of any bytes, arrays
   of 0 to 255 dimensions whose storage holds exactly the elements their sizes count, and
   records with arbitrary type bits. The host side always keeps what a record claims, so
   whatever fires is the library's own fault. */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "FunctionNumbers.h"
#include "FuzzInput.h"
#include "Interpreter.h"
#include "LinkedLibrary.h"
#include "portable/PortableMemory.h"

namespace {

/* The most elements an array argument holds, and the most memory a call may take. A sort
   takes fewer: some mixes of keys cost it n^2 comparisons, and fuzz_sort_oracle checks its
   order on arrays of thousands. 256 KB holds about 13,000 new elements: a resize with a
   text for its initial value makes a string for each, so larger ones meet 913. */
constexpr size_t MaxElements = 3000;
constexpr size_t MaxSortElements = 320;
constexpr uint32_t MemoryLimit = 256u << 10;

/* The interpreter's side of one call: the store, and element storage of exact size. */
struct Call {
    Call() : Host(fuzz::LinkedLibrary()) {}
    host::Interpreter Host;
    std::deque<std::vector<arrayvariable>> Storage;
};

/* A short text of the input's bytes in the store, or a handle the store doesn't know. */
void DecodeElement(fuzz::Input& In, Call& C, arrayvariable* E) {
    std::memset(E, 0, sizeof *E);
    const uint8_t Kind = In.U8();
    switch (Kind % 6) {
        case 0: E->Ax = In.AnyLong(); break; /* no value */
        case 1: E->Ainittype = WIL_LONG; E->Ax = In.AnyLong(); break;
        case 2: E->Ainittype = WIL_FLOAT; E->Aflt = Kind & 0x80 ? In.F64() : static_cast<int8_t>(In.U8()) / 4.0; break;
        case 3:
            E->Ainittype = WIL_STRING | (Kind & 0x40 ? WIL_LONG : 0);
            E->Astrptr = C.Host.MakeString(In.Bytes(In.U8() % 16));
            break;
        case 4: E->Ainittype = WIL_STRING; E->Astrptr = In.U8() & 1 ? 0 : 0xFFFFFFFFu; break;
        default:
            E->Ainittype = In.I32();
            E->Ax = In.AnyLong();
            E->Astrptr = C.Host.MakeString(In.Bytes(In.U8() % 4));
            break;
    }
}

/* Halves the largest counted size until the array holds at most Most elements. */
void CapSizes(uint16_t W[5], uint8_t CDims, size_t Most) {
    const unsigned Counted = std::max(1u, std::min<unsigned>(CDims, 5));
    while (host::ElementCount(W, CDims) > Most) {
        unsigned Largest = 0;
        for (unsigned d = 1; d < Counted; ++d)
            if (W[d] > W[Largest]) Largest = d;
        W[Largest] /= 2;
    }
}

vipervariable DecodeArray(fuzz::Input& In, Call& C, uint8_t Kind, size_t Most) {
    const uint8_t Dims = In.U8();
    resultants2 View;
    std::memset(&View, 0, sizeof View);
    View.cDims = Dims < 192 ? Dims % 6 : Dims;
    for (int d = 0; d < 5; ++d) View.wDim[d] = Kind & 0x40 ? In.U16() : In.U8() % 8;
    CapSizes(View.wDim, View.cDims, Most);
    View.cFlags = In.U8();
    View.inittype = WIL_ARRAY | (Kind & 0x80 ? In.U8() & (WIL_LONG | WIL_FLOAT | 0x40) : 0);
    const size_t Count = host::ElementCount(View.wDim, View.cDims);
    C.Storage.emplace_back(Count);
    std::vector<arrayvariable>& Elements = C.Storage.back();
    for (arrayvariable& E : Elements) DecodeElement(In, C, &E);
    View.lpBuffer = Count || !(In.U8() & 1) ? Elements.data() : nullptr;
    vipervariable Record;
    std::memcpy(&Record, &View, sizeof Record);
    return Record;
}

/* A text of the input's bytes; 253 asks for no text at all. Where the call may have a long
   text (ArrayizeBytes: the others would have the host copy it into every element), 254
   asks for one just past 65535 bytes (refused before anything is made) and 255 for up to
   2047 bytes of the input. A split of 65535 bytes makes 65535 strings, which would set
   the rate; the end-to-end tests have it. */
vipervariable DecodeText(fuzz::Input& In, Call& C, bool LongText) {
    size_t Length = In.U8();
    vipervariable Record = host::Interpreter::Long(0);
    Record.inittype = WIL_STRING;
    if (Length == 253) {
        Record.lpstr = nullptr;
        return Record;
    }
    std::string Text;
    if (Length == 254 && LongText) {
        Text.resize(65536 + In.U8());
        for (size_t i = 0; i < Text.size(); ++i) Text[i] = static_cast<char>('a' + i % 26);
    } else {
        Text = In.Bytes(Length == 255 && LongText ? In.U16() % 2048 : Length);
    }
    Record.lpstr = C.Host.KeepText(Text);
    return Record;
}

/* Any type bits. A record that claims an array without being built as one claims no
   elements when it carries a text pointer, so that the claim stays true. */
vipervariable DecodeRaw(fuzz::Input& In, Call& C) {
    vipervariable Record;
    Record.flt = In.F64();
    Record.x = In.AnyLong();
    Record.inittype = In.I32();
    Record.lpstr = In.U8() & 1 ? C.Host.KeepText(In.Bytes(In.U8() % 8)) : nullptr;
    return Record;
}

void KeepClaimsTrue(vipervariable* Record) {
    if (!(Record->inittype & WIL_ARRAY) || !Record->lpstr) return;
    resultants2 View;
    std::memcpy(&View, Record, sizeof *Record);
    View.wDim[0] = 0;
    std::memcpy(Record, &View, sizeof *Record);
}

vipervariable DecodeRecord(fuzz::Input& In, Call& C, bool LongText, size_t MostElements) {
    const uint8_t Kind = In.U8();
    vipervariable Record;
    switch (Kind % 6) {
        case 0: Record = host::Interpreter::Long(In.AnyLong()); break;
        case 1: Record = host::Interpreter::Float(In.F64()); break;
        case 2: Record = DecodeText(In, C, LongText); break;
        case 3: return DecodeArray(In, C, Kind, MostElements);
        case 4: Record = host::Interpreter::Long(In.U16()); break; /* a size */
        default: Record = DecodeRaw(In, C); break;
    }
    if (Kind & 0x80 && Kind % 6 < 2) Record.inittype |= In.U8() & (WIL_STRING | WIL_FLOAT | WIL_LONG) ? WIL_STRING : WIL_ARRAY;
    KeepClaimsTrue(&Record);
    return Record;
}

/* The elements of every array as they were, to tell them from after the call. */
bool SameElements(std::vector<arrayvariable> A, std::vector<arrayvariable> B, bool AnyOrder) {
    if (A.size() != B.size()) return false;
    if (A.empty()) return true;
    auto Less = [](const arrayvariable& X, const arrayvariable& Y) { return std::memcmp(&X, &Y, sizeof X) < 0; };
    if (AnyOrder) {
        std::sort(A.begin(), A.end(), Less);
        std::sort(B.begin(), B.end(), Less);
    }
    return std::memcmp(A.data(), B.data(), A.size() * sizeof A[0]) == 0;
}

bool KnownMessage(int32_t Number) {
    for (int32_t Known : {100, 101, 102, 103, 104, 105, 913, 915})
        if (Number == Known) return true;
    return false;
}

/* Requests -3, -2 and -1 get no ViperStruct, callback or result record. */
void SpecialRequest(fuzz::Input& In, int32_t Ident) {
    std::unique_ptr<tableinfo> Row(In.U8() & 1 ? new tableinfo : nullptr);
    if (Row) std::memset(Row.get(), 0xA5, sizeof *Row);
    const int32_t Index = In.U8() & 1 ? static_cast<int8_t>(In.U8()) : In.I32();
    const int32_t Answer = WILExtender2(nullptr, nullptr, 0, Ident, nullptr, nullptr, nullptr,
                                        reinterpret_cast<vipervariable*>(Row.get()), Index, nullptr);
    const int16_t Low = static_cast<int16_t>(Ident);
    FUZZ_REQUIRE(Answer == (Low == -3 ? 1 : Low == -1 ? 7 : (Index >= 0 && Index < FunctionCount)));
    if (Row && Answer == 1 && Low == -2)
        FUZZ_REQUIRE(Row->size >= 0 && Row->size < 31 && Row->delim[Row->size] == 0);
}

void FunctionCall(fuzz::Input& In, int32_t Ident) {
    Call C;
    const uint8_t Fault = In.U8();
    const int K = Fault & 3 ? In.U8() + 1 : 0;
    const int Count = In.U8() % 9;
    std::vector<vipervariable> Args;
    const int16_t Function = static_cast<int16_t>(Ident);
    const bool LongText = Function == FN_ARRAYIZEBYTES;
    const size_t MostElements = Function == FN_ARRAYSORT || Function == FN_ARRAYSORTNC ? MaxSortElements : MaxElements;
    for (int i = 0; i < Count; ++i) Args.push_back(DecodeRecord(In, C, LongText, MostElements));
    Args.shrink_to_fit();
    const std::deque<std::vector<arrayvariable>> Before = C.Storage;

    host::Interpreter::ResetAllocations();
    PortableSetAllocationLimit(MemoryLimit);
    if ((Fault & 3) == 1) C.Host.FailFetchAt(K);
    if ((Fault & 3) == 2) C.Host.FailStoreAt(K);
    if ((Fault & 3) == 3) host::Interpreter::FailAllocationAt(K);
    const host::Result R = C.Host.Call(Ident, Args);
    C.Host.ClearFaults();

    FUZZ_REQUIRE(R.Callbacks == 1);
    FUZZ_REQUIRE(host::Interpreter::BlocksOutstanding() == 0);
    FUZZ_REQUIRE(!C.Host.ArgsChanged);
    FUZZ_REQUIRE(R.Returned >= 0 && R.Returned <= 8);
    FUZZ_REQUIRE(C.Host.Count.NullTextArguments == 0 && C.Host.Count.OtherRequests == 0);
    if (R.IsError()) FUZZ_REQUIRE((R.Code == -1 || R.Code == -3) && KnownMessage(R.MessageNumber()));
    const int16_t Low = static_cast<int16_t>(Ident);
    for (size_t a = 0; a < Before.size(); ++a)
        FUZZ_REQUIRE(SameElements(Before[a], C.Storage[a], Low == FN_ARRAYSORT || Low == FN_ARRAYSORTNC));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::Input In(Data, Size);
    const uint8_t Selector = In.U8();
    int32_t Ident = FN_FIRST + Selector % FunctionCount;
    if (Selector >= 224 && Selector < 240) {
        Ident = -3 + Selector % 3;
        if (Selector & 8) Ident = static_cast<int32_t>(static_cast<uint32_t>(In.U16()) << 16 | (Ident & 0xFFFF));
    }
    if (Selector >= 240) Ident = Selector & 1 ? In.I32() : static_cast<int16_t>(In.U16());
    const int16_t Low = static_cast<int16_t>(Ident);
    if (Low >= -3 && Low <= -1)
        SpecialRequest(In, Ident);
    else
        FunctionCall(In, Ident);
    return 0;
}
