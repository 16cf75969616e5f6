/* libFuzzer target: ArraySort or ArraySortNC through the export on an array decoded from the
   input, whose element storage must come out byte for byte as the selection sort leaves it.
   The slices' keys are drawn from an alphabet of up to 64 keys of every kind in a pattern
   the input picks (runs of equal keys, interleaved keys, sorted, reversed and organ-pipe
   orders, one odd key among many, or key by key), on up to a few thousand slices with sizes
   near multiples of 16 (mixes that the library sorts by its n^2 scan up to about 320).
   Arrays of up to OracleSlices slices are also sorted by the literal
   oracle (tests/kit/SortOracle.h); every array by the table replay (tests/kit/SortReplay.h).
   The host must see one text request per string key and nothing else; a failed fetch or
   allocation must leave the array as it was. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "Interpreter.h"
#include "LinkedLibrary.h"
#include "SortExpected.h"
#include "SortKeyDecoder.h"
#include "SortOracle.h"
#include "portable/PortableMemory.h"

namespace {

bool SameBytes(const std::vector<arrayvariable>& A, const std::vector<arrayvariable>& B) {
    return A.size() == B.size() && (A.empty() || !std::memcmp(A.data(), B.data(), A.size() * sizeof A[0]));
}

constexpr size_t MaxSlices = 2051;      /* 2048 and a few */
constexpr size_t MaxRecords = 16384;    /* all slices together */
constexpr size_t MaxScanSlices = 323;   /* keys the library sorts by its n^2 scan: 5 x 64 and a few */
constexpr size_t MaxAlphabet = 64;

/* What the input asks for. */
struct SortCase {
    int32_t Ident = 11;
    sortkit::Direction Direction = sortkit::Absent;
    uint8_t Fault = 0;   /* 0 none, 1 the K-th fetch fails, 2 the first allocation, 3 a lost text */
    uint8_t FaultK = 0;
    std::vector<uint16_t> Dims;
    std::vector<fuzz::KeySpec> Alphabet;
    std::vector<uint16_t> KeyOf; /* alphabet number of each slice's key */
};

sortkit::Direction DecodeDirection(fuzz::Input& In, uint8_t Mode) {
    switch (Mode) {
        case 0: return sortkit::Absent;
        case 1: return sortkit::Given(0);
        case 2: return sortkit::Given(In.U8() & 1 ? 1 : -1);
        default: return sortkit::Given(In.AnyLong());
    }
}

/* Slices: up to 191 as the byte says, else near a multiple of 16 (16 to 2048, -3 to +3). */
size_t DecodeSlices(fuzz::Input& In) {
    const uint8_t Byte = In.U8();
    if (Byte < 192) return Byte;
    const size_t Blocks = 1 + In.U8() % 128;
    const int Offset = In.U8() % 7 - 3;
    return std::min<size_t>(MaxSlices, static_cast<size_t>(static_cast<int>(16 * Blocks) + Offset));
}

/* Dimensions: mostly one, else up to five with small later sizes (0 now and then); cDims 0
   asks for a record without dimensions. Later sizes shrink until the records fit. */
std::vector<uint16_t> DecodeDims(fuzz::Input& In, size_t Slices, uint8_t Shape) {
    const size_t DimsCount = Shape < 4 ? 1 : Shape == 4 ? 2 : Shape == 5 ? 3 : 5;
    std::vector<uint16_t> Dims = {static_cast<uint16_t>(Slices)};
    for (size_t d = 1; d < DimsCount; ++d) {
        const uint8_t Byte = In.U8();
        Dims.push_back(static_cast<uint16_t>(Byte % 16 == 15 ? 0 : 1 + Byte % 4));
    }
    /* ElementCount reads all five sizes of a descriptor: count over a padded copy. */
    auto Records = [&Dims] {
        uint16_t WDim[5] = {0, 0, 0, 0, 0};
        std::copy(Dims.begin(), Dims.end(), WDim);
        return host::ElementCount(WDim, static_cast<uint8_t>(Dims.size()));
    };
    for (size_t d = 1; d < Dims.size(); ++d)
        while (Records() > MaxRecords && Dims[d] > 1) Dims[d] /= 2;
    return Dims;
}

/* The alphabet number of slice i of N for a pattern over A keys. */
uint16_t PatternKey(uint8_t Pattern, size_t i, size_t N, size_t A, uint32_t P, sortkit::Random& R) {
    const size_t Up = i * A / N, Down = (N - 1 - i) * A / N;
    switch (Pattern % 8) {
        case 0: return static_cast<uint16_t>(i % A);                      /* key by key */
        case 1: return static_cast<uint16_t>(i / (1 + P % 64) % A);       /* runs of equal keys */
        case 2: return static_cast<uint16_t>(i * (1 + P % 31) % A);       /* interleaved */
        case 3: return static_cast<uint16_t>(Up);                         /* sorted */
        case 4: return static_cast<uint16_t>(Down);                       /* reversed */
        case 5: return static_cast<uint16_t>(2 * i < N ? std::min(A - 1, 2 * Up) : std::min(A - 1, 2 * Down)); /* organ pipe */
        case 6: return static_cast<uint16_t>(R.Below(static_cast<uint32_t>(A)));
        default: /* one odd key, the alphabet's last, among the others */
            return static_cast<uint16_t>(A > 1 && i == P % N ? A - 1 : (A > 1 ? i * (1 + P % 7) % (A - 1) : 0));
    }
}

/* Fills C.KeyOf: a pattern, then some keys changed at random, or every key from the input. */
void DecodeKeys(fuzz::Input& In, SortCase* C, size_t N) {
    const uint8_t Pattern = In.U8();
    const uint32_t P = In.U16();
    sortkit::Random R{In.U32()};
    const size_t A = C->Alphabet.size();
    C->KeyOf.resize(N);
    if (Pattern >= 0xF0) {
        for (size_t i = 0; i < N; ++i) C->KeyOf[i] = static_cast<uint16_t>(In.U8() % A);
        return;
    }
    for (size_t i = 0; i < N; ++i) C->KeyOf[i] = PatternKey(Pattern, i, N, A, P, R);
    const size_t Changes = Pattern & 0x80 ? In.U8() % 8 : 0;
    for (size_t c = 0; c < Changes && N; ++c) C->KeyOf[R.Below(static_cast<uint32_t>(N))] = static_cast<uint16_t>(R.Below(static_cast<uint32_t>(A)));
}

SortCase Decode(fuzz::Input& In) {
    SortCase C;
    const uint8_t Flags = In.U8();
    C.Ident = Flags & 1 ? 12 : 11;
    C.Direction = DecodeDirection(In, (Flags >> 1) & 3);
    C.Fault = (Flags >> 3) & 3;
    if (C.Fault) C.FaultK = In.U8();
    const uint8_t Shape = Flags >> 5;
    const size_t A = 1 + In.U8() % MaxAlphabet;
    for (size_t a = 0; a < A; ++a) C.Alphabet.push_back(fuzz::DecodeKey(In));
    if (In.U8() & 1) fuzz::OrderAlphabet(&C.Alphabet, C.Ident == 12);
    size_t N = DecodeSlices(In);
    if (N > MaxScanSlices && (fuzz::TakesTheScan(C.Alphabet) || !fuzz::AlphabetInPreorder(C.Alphabet, C.Ident == 12))) N = MaxScanSlices - N % 64;
    C.Dims = DecodeDims(In, N, Shape);
    DecodeKeys(In, &C, N);
    if (Shape == 7) C.Dims.clear(); /* no dimensions at all: nothing to sort */
    return C;
}

/* The host array of the case: slice i starts with its key; every other field and element
   gets bytes of its own, so that any record out of place shows. */
host::HostArray Build(host::Interpreter& Host, const SortCase& C, size_t* StringKeys) {
    std::vector<uint16_t> Dims = C.Dims.empty() ? std::vector<uint16_t>{static_cast<uint16_t>(C.KeyOf.size())} : C.Dims;
    host::HostArray A(Host, Dims);
    const size_t Stride = A.Count() / std::max<size_t>(1, Dims[0]);
    *StringKeys = 0;
    for (size_t e = 0; e < A.Count(); ++e) {
        sortkit::Put(A, e, sortkit::Long(static_cast<int32_t>(e)));
        A[e].Ainittype = static_cast<int32_t>(e % 3 == 0 ? WIL_LONG : e % 3 == 1 ? WIL_FLOAT : 0);
    }
    for (size_t i = 0; Stride && i < C.KeyOf.size(); ++i) {
        const fuzz::KeySpec& K = C.Alphabet[C.KeyOf[i]];
        arrayvariable& E = A[i * Stride];
        E.Ainittype = K.Type;
        if (oracle::ItemType(E) == 1) E.Ax = K.Ax;
        if (oracle::ItemType(E) == 0x20) E.Aflt = K.Aflt;
        if (K.Type & WIL_STRING) {
            E.Astrptr = Host.MakeString(K.Text);
            ++*StringKeys;
        }
    }
    if (C.Dims.empty()) A.CDims = 0;
    return A;
}

void Report(const host::Interpreter& Host, const std::vector<arrayvariable>& Got,
            const std::vector<arrayvariable>& Want, const host::HostArray& A, const SortCase& C) {
    const std::string Difference = sortkit::StorageDifference(Host, Got, Want, oracle::ShapeOf(A.WDim, A.CDims));
    if (Difference.empty()) return;
    std::fprintf(stderr, "function %d, direction %s %d, %zu slices, cDims %u\n%s\n", static_cast<int>(C.Ident),
                 C.Direction.Given ? "given" : "absent", static_cast<int>(C.Direction.Value), C.KeyOf.size(),
                 static_cast<unsigned>(A.CDims), Difference.c_str());
    FUZZ_REQUIRE(!"the storage differs from the selection sort's");
}

/* Fault 3: string key number K (of StringKeys) gets a handle the host doesn't know. */
void LoseOneText(const SortCase& C, size_t StringKeys, host::HostArray* A) {
    const size_t Stride = A->Count() / A->WDim[0];
    for (size_t i = 0, K = C.FaultK % StringKeys; i < C.KeyOf.size(); ++i)
        if (((*A)[i * Stride].Ainittype & WIL_STRING) && K-- == 0) {
            (*A)[i * Stride].Astrptr = 0xFFFFFFF0u;
            return;
        }
}

/* What the case's fault must do: the fetch that fails (0: none planned within the keys),
   a text lost, an allocation failed; Sorts when the array has two slices or more. */
struct Expectation {
    bool Sorts;
    size_t FailingFetch;
    bool LostText;
    bool NoMemory;
};

/* An error must be the case's fault, after the fetches it allows, with the array as it was:
   no key moves before every key is read. */
void CheckError(const host::Result& R, const host::Interpreter& Host, const Expectation& E,
                size_t StringKeys, bool Untouched) {
    FUZZ_REQUIRE(R.Code == -3 && Untouched);
    const bool Known = (R.MessageNumber() == 103 && E.Sorts && (E.FailingFetch || E.LostText)) ||
                       (R.MessageNumber() == 913 && E.Sorts && E.NoMemory);
    FUZZ_REQUIRE(Known);
    const size_t Fetches = static_cast<size_t>(Host.Count.Fetches);
    if (E.FailingFetch) FUZZ_REQUIRE(Fetches == E.FailingFetch);
    if (E.LostText) FUZZ_REQUIRE(Fetches >= 1 && Fetches <= StringKeys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::Input In(Data, Size);
    const SortCase C = Decode(In);
    host::Interpreter Host(fuzz::LinkedLibrary());
    size_t StringKeys = 0;
    host::HostArray A = Build(Host, C, &StringKeys);
    const size_t PlannedFetch = 1 + C.FaultK % (StringKeys + 1);
    const Expectation E = {oracle::ShapeOf(A.WDim, A.CDims).N >= 2,
                           C.Fault == 1 && PlannedFetch <= StringKeys ? PlannedFetch : 0,
                           C.Fault == 3 && StringKeys > 0, C.Fault == 2};
    if (E.LostText) LoseOneText(C, StringKeys, &A);
    const std::vector<arrayvariable> Before = A.Elements;
    const std::vector<arrayvariable> Want =
        E.LostText ? Before : fuzz::ExpectedStorage(Host, C.Alphabet, C.KeyOf, A, C.Direction, C.Ident == 12);

    host::Interpreter::ResetAllocations();
    if (C.Fault == 1) Host.FailFetchAt(static_cast<int>(PlannedFetch));
    if (C.Fault == 2) host::Interpreter::FailAllocationAt(1);
    std::vector<vipervariable> Args = {A.Record()};
    if (C.Direction.Given) Args.push_back(host::Interpreter::Long(C.Direction.Value));
    const host::Result R = Host.Call(C.Ident, Args);
    Host.ClearFaults();

    FUZZ_REQUIRE(R.Callbacks == 1);
    FUZZ_REQUIRE(host::Interpreter::BlocksOutstanding() == 0);
    FUZZ_REQUIRE(!Host.ArgsChanged);
    FUZZ_REQUIRE(Host.Count.Stores == 0 && Host.Count.OtherRequests == 0 && Host.Count.NullTextArguments == 0);
    if (R.IsError()) {
        CheckError(R, Host, E, StringKeys, SameBytes(Before, A.Elements));
        return 0;
    }
    FUZZ_REQUIRE(!(E.Sorts && (E.FailingFetch || E.LostText || E.NoMemory)));
    FUZZ_REQUIRE(R.Type() == WIL_LONG && R.Long() == 1);
    FUZZ_REQUIRE(static_cast<size_t>(Host.Count.Fetches) == (E.Sorts ? StringKeys : 0));
    Report(Host, A.Elements, Want, A, C);
    return 0;
}
