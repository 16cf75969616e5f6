/* libFuzzer target: ArrayDuplicate, ArrayResize, ArrayizeBytes or ArrayToList through the
   export on arguments decoded from the input (arrays of 0 to 5 dimensions with elements of
   every kind, odd type bits and texts the host has lost; initial values of every kind; sizes
   of any value; texts of any bytes, up to past 65535), with a fetch, store or allocation
   fault now and then. The result must be the one the plain transcriptions of
   tests/kit/Reference.h give: the error, or every element's kind and value, strings with new
   handles of their own and the same texts, the fill values, the list text, and exactly as
   many fetches and stores. The arguments must be left as they were. */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "FunctionNumbers.h"
#include "FuzzInput.h"
#include "Interpreter.h"
#include "LinkedLibrary.h"
#include "SortKeyDecoder.h"
#include "kit/Reference.h"
#include "portable/PortableMemory.h"

namespace {

constexpr size_t MaxElements = 1024;
/* Bytes a call may take: about 13,000 new elements; the longest split takes 1.3 MB. */
uint32_t MemoryLimit(int32_t Ident) { return Ident == FN_ARRAYIZEBYTES ? 2u << 20 : 256u << 10; }
constexpr uint32_t LostHandle = 0xFFFFFFF0u; /* a handle the host gives no text for */

/* A text of the input's bytes, none of them zero. */
std::string Text(fuzz::Input& In, size_t Length) {
    std::string T;
    for (size_t i = 0; i < Length; ++i) T += fuzz::TextByte(In.U8());
    return T;
}

arrayvariable DecodeElement(fuzz::Input& In, host::Interpreter& Host, size_t Index) {
    static const int32_t StringBits[] = {0x03, -1, 0x22, 0x23, 0x102, 0x02};
    arrayvariable E;
    const uint8_t Kind = In.U8();
    E.Aflt = Kind & 0x80 ? fuzz::SpecialFloat(In) : Index + 0.5;
    E.Ax = Kind & 0x40 ? In.AnyLong() : static_cast<int32_t>(Index * 3 + 1);
    E.Astrptr = 0xB0000000u + static_cast<uint32_t>(Index);
    switch (Kind % 6) {
        case 0: E.Ainittype = static_cast<int32_t>(In.U8() & ~0x23) | (Kind & 0x20 ? WIL_ARRAY : 0); break;
        case 1: E.Ainittype = WIL_LONG; E.Ax = fuzz::SpecialLong(In); break;
        case 2: E.Ainittype = In.U8() & 1 ? 0x21 : WIL_FLOAT; E.Aflt = fuzz::SpecialFloat(In); break;
        case 3: E.Ainittype = WIL_STRING; E.Astrptr = Host.MakeString(Text(In, In.U8() % 8)); break;
        case 4:
            E.Ainittype = StringBits[In.U8() % 6];
            E.Astrptr = Host.MakeString(Text(In, In.U8() % 4));
            break;
        default: E.Ainittype = WIL_STRING; E.Astrptr = LostHandle; break;
    }
    return E;
}

/* An array of up to MaxElements, the later sizes halved until it fits. */
reference::Array DecodeArray(fuzz::Input& In, host::Interpreter& Host) {
    reference::Array A;
    A.CDims = In.U8() % 6;
    A.WDim[0] = In.U8() % 64;
    for (int d = 1; d < 5; ++d) A.WDim[d] = In.U8() % 6;
    for (int d = 1; d < 5; ++d)
        while (reference::Count(A.WDim, A.CDims) > MaxElements) A.WDim[d] /= 2;
    A.CFlags = In.U8();
    const size_t N = static_cast<size_t>(reference::Count(A.WDim, A.CDims));
    for (size_t i = 0; i < N; ++i) A.Elements.push_back(DecodeElement(In, Host, i));
    return A;
}

vipervariable ArrayRecord(reference::Array& A) {
    vipervariable Record;
    resultants2 View;
    std::memset(&View, 0, sizeof View);
    std::memcpy(View.wDim, A.WDim, sizeof View.wDim);
    View.cDims = A.CDims;
    View.cFlags = A.CFlags;
    View.inittype = WIL_ARRAY;
    View.lpBuffer = A.Elements.empty() ? nullptr : A.Elements.data();
    std::memcpy(&Record, &View, sizeof Record);
    return Record;
}

/* The initial value of a resize: a long with any type bits but the string's, a float, a
   text, or an array record. */
vipervariable DecodeInitial(fuzz::Input& In, host::Interpreter& Host) {
    const uint8_t Kind = In.U8();
    switch (Kind % 4) {
        case 0: {
            vipervariable V = host::Interpreter::Long(fuzz::SpecialLong(In));
            if (Kind & 0x80) V.inittype = static_cast<int32_t>(In.U8() & ~WIL_STRING) | WIL_LONG;
            return V;
        }
        case 1: {
            vipervariable V = host::Interpreter::Float(fuzz::SpecialFloat(In));
            if (Kind & 0x80) V.inittype |= WIL_LONG;
            return V;
        }
        case 2: return Host.String(Text(In, In.U8() % 6));
        default: {
            vipervariable V = host::Interpreter::Long(In.AnyLong());
            V.inittype = WIL_ARRAY | (Kind & 0x80 ? 0x40 : 0);
            return V;
        }
    }
}

/* A size: mostly small, now and then any long (its low 16 bits count). */
int32_t DecodeSize(fuzz::Input& In) {
    const uint8_t Byte = In.U8();
    return Byte < 0xF0 ? Byte % 9 : In.AnyLong();
}

/* The text of ArrayizeBytes: up to 249 input bytes; up to 4095 letters with input bytes
   among them (250 to 253); or just past the most an array dimension holds (254, 255: 65536
   and a few, refused before anything is made). A split of 65535 bytes makes 65535 strings,
   which would set the rate; the end-to-end tests have it. */
std::string DecodeBytesText(fuzz::Input& In) {
    const uint8_t Length = In.U8();
    if (Length < 250) return Text(In, Length);
    std::string T(Length < 254 ? In.U16() % 4096 : 65536 + In.U8() % 12, 'a');
    for (size_t i = 0; i < T.size(); i += 97) T[i] = fuzz::TextByte(In.U8());
    return T;
}

struct Call {
    int32_t Ident = FN_ARRAYDUPLICATE;
    uint8_t Fault = 0;
    int K = 0;
    std::vector<vipervariable> Args;
    reference::Array Source; /* the array argument, where there is one */
};

bool TextOf(const host::Interpreter& Host, uint32_t Handle, std::string* Out) {
    const std::string* T = Host.StringOf(Handle);
    if (T) *Out = T->c_str();
    return T != nullptr;
}

/* The reference outcome of the call, with the host's faults of the plan. */
reference::Outcome Expect(const Call& C, reference::Host& H) {
    switch (C.Ident) {
        case FN_ARRAYDUPLICATE: return reference::Duplicate(C.Source, H);
        case FN_ARRAYRESIZE: return reference::Resize(C.Source, C.Args, MemoryLimit(C.Ident), H);
        case FN_ARRAYIZEBYTES: return reference::ArrayizeBytes(C.Args[0].lpstr, MemoryLimit(C.Ident), H);
        default: return reference::ArrayToList(C.Source, C.Args.size() > 1 ? C.Args[1].lpstr : nullptr, H);
    }
}

/* One element of the result against its rule. New handles must be above every handle the
   store held before the call, and no two alike. */
bool ElementFits(const reference::Element& Want, const host::Result& R, size_t i, uint32_t FirstNew,
                 std::set<uint32_t>* Handles) {
    const arrayvariable& Got = R.Elements[i];
    switch (Want.Is) {
        case reference::Element::Same: return !std::memcmp(&Got, &Want.Record, sizeof Got);
        case reference::Element::Filled:
            if (Got.Ainittype != Want.Record.Ainittype) return false;
            return Want.Record.Ainittype & WIL_FLOAT ? !std::memcmp(&Got.Aflt, &Want.Record.Aflt, sizeof Got.Aflt)
                                                     : Got.Ax == Want.Record.Ax;
        case reference::Element::NewString:
            if (std::memcmp(&Got, &Want.Record, 12)) return false; /* Aflt and Ax kept */
            [[fallthrough]];
        default:
            return Got.Ainittype == WIL_STRING && Got.Astrptr >= FirstNew && Handles->insert(Got.Astrptr).second &&
                   R.ElementTextKnown[i] && R.ElementTexts[i] == Want.Text;
    }
}

void CheckResult(const reference::Outcome& Want, const host::Result& R, const Call& C, uint32_t FirstNew) {
    if (Want.Message) {
        if (R.Code != Want.Code || R.MessageNumber() != Want.Message)
            std::fprintf(stderr, "function %d: want error %d (code %d), got code %d: %s\n", static_cast<int>(C.Ident),
                         static_cast<int>(Want.Message), static_cast<int>(Want.Code), static_cast<int>(R.Code), R.Text.c_str());
        FUZZ_REQUIRE(R.Code == Want.Code && R.MessageNumber() == Want.Message);
        return;
    }
    FUZZ_REQUIRE(R.Code == 0);
    if (C.Ident == FN_ARRAYTOLIST) {
        if (R.Text != Want.Text)
            std::fprintf(stderr, "ArrayToList: want \"%s\", got \"%s\"\n", Want.Text.c_str(), R.Text.c_str());
        FUZZ_REQUIRE(R.Type() == WIL_STRING && R.Text == Want.Text);
        return;
    }
    FUZZ_REQUIRE(R.Type() == WIL_ARRAY);
    FUZZ_REQUIRE(!std::memcmp(R.WDim, Want.WDim, sizeof R.WDim) && R.CDims == Want.CDims && R.CFlags == Want.CFlags);
    FUZZ_REQUIRE(R.Elements.size() == Want.Elements.size());
    std::set<uint32_t> Handles;
    for (size_t i = 0; i < R.Elements.size(); ++i) {
        if (ElementFits(Want.Elements[i], R, i, FirstNew, &Handles)) continue;
        std::fprintf(stderr, "function %d: element %zu of %zu breaks its rule %d (type 0x%x, want 0x%x)\n",
                     static_cast<int>(C.Ident), i, R.Elements.size(), static_cast<int>(Want.Elements[i].Is),
                     static_cast<unsigned>(R.Elements[i].Ainittype), static_cast<unsigned>(Want.Elements[i].Record.Ainittype));
        FUZZ_REQUIRE(!"an element differs from the reference");
    }
}

/* What every call must leave: one result, no block kept, the argument records and the
   array's storage as they were, no request but fetches and stores. */
void CheckLeftAlone(const host::Result& R, const host::Interpreter& Host, const Call& C,
                    const std::vector<arrayvariable>& Before) {
    FUZZ_REQUIRE(R.Callbacks == 1);
    FUZZ_REQUIRE(host::Interpreter::BlocksOutstanding() == 0);
    FUZZ_REQUIRE(!Host.ArgsChanged);
    FUZZ_REQUIRE(Before.size() == C.Source.Elements.size() &&
                 (Before.empty() || !std::memcmp(Before.data(), C.Source.Elements.data(), Before.size() * sizeof Before[0])));
    FUZZ_REQUIRE(Host.Count.OtherRequests == 0 && Host.Count.NullTextArguments == 0);
}

/* Exactly the fetches and stores the transcription made. */
void CheckRequests(const host::Interpreter& Host, const reference::Host& H, const Call& C) {
    if (Host.Count.Fetches != H.Fetches || Host.Count.Stores != H.Stores)
        std::fprintf(stderr, "function %d: %d fetches and %d stores, want %d and %d\n", static_cast<int>(C.Ident),
                     Host.Count.Fetches, Host.Count.Stores, H.Fetches, H.Stores);
    FUZZ_REQUIRE(Host.Count.Fetches == H.Fetches && Host.Count.Stores == H.Stores);
}

Call Decode(fuzz::Input& In, host::Interpreter& Host) {
    Call C;
    const uint8_t Selector = In.U8();
    C.Ident = FN_ARRAYDUPLICATE + Selector % 4; /* the four array workers, 13 to 16 */
    C.Fault = (Selector >> 2) & 3;
    if (C.Fault) C.K = 1 + In.U8();
    if (C.Ident == FN_ARRAYIZEBYTES) {
        C.Args.push_back(Host.String(DecodeBytesText(In)));
        return C;
    }
    C.Source = DecodeArray(In, Host);
    C.Args.push_back(ArrayRecord(C.Source));
    if (C.Ident == FN_ARRAYRESIZE) {
        const uint8_t Sizes = In.U8() % 8; /* 7: the initial value missing too */
        if (Sizes < 7) C.Args.push_back(DecodeInitial(In, Host));
        for (uint8_t s = 0; s < Sizes && s < 6; ++s) C.Args.push_back(host::Interpreter::Long(DecodeSize(In)));
    }
    if (C.Ident == FN_ARRAYTOLIST && (Selector & 0x10)) C.Args.push_back(Host.String(Text(In, In.U8() % 3)));
    return C;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::Input In(Data, Size);
    host::Interpreter Host(fuzz::LinkedLibrary());
    Call C = Decode(In, Host);
    if (C.Ident != FN_ARRAYIZEBYTES) C.Args[0] = ArrayRecord(C.Source); /* the storage may have moved */
    const std::vector<arrayvariable> Before = C.Source.Elements;
    reference::Host H([&Host](uint32_t Handle, std::string* T) { return TextOf(Host, Handle, T); },
                      C.Fault == 1 ? C.K : 0, C.Fault == 2 ? C.K : 0);
    const reference::Outcome Want = Expect(C, H);
    const uint32_t FirstNew = host::FirstHandle + static_cast<uint32_t>(Host.StringCount());

    host::Interpreter::ResetAllocations();
    PortableSetAllocationLimit(MemoryLimit(C.Ident));
    if (C.Fault == 1) Host.FailFetchAt(C.K);
    if (C.Fault == 2) Host.FailStoreAt(C.K);
    if (C.Fault == 3) host::Interpreter::FailAllocationAt(C.K);
    const host::Result R = Host.Call(C.Ident, C.Args);
    Host.ClearFaults();

    CheckLeftAlone(R, Host, C, Before);
    /* an allocation fault may strike any of the call's blocks: 913, or no effect at all */
    if (C.Fault == 3 && R.Code == -3 && R.MessageNumber() == 913) return 0;
    CheckRequests(Host, H, C);
    CheckResult(Want, R, C, FirstNew);
    return 0;
}
