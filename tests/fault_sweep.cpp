/* The fault sweep: every function over representative inputs, first clean, counting the
   text fetches, string stores and scratch allocations the call makes; then once for every
   k, with the k-th fetch, the k-th store or the k-th allocation failing. Every run must
   deliver exactly one result (the fault's own error, or the clean result when k lies past
   the last use), give back every scratch block, leave the source arrays, their texts and
   the argument records as they were, and leave a sorted array a permutation of its slices.
   Both builds (allocation faults through the host's allocator hook); CI also runs it under
   ASan. */
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

#include "TestHost.h"

using zorbeltest::Library;

namespace {

/* ---- inputs ---- */

typedef std::function<void(host::HostArray&, size_t)> Fill;

/* Eight kinds in turn: texts (one with trailing blanks, one numeric), longs, a float, NaN,
   an element without value and one with both the string and the long bit. */
void Mixed(host::HostArray& A, size_t i) {
    const std::string Tag = std::to_string(i);
    switch (i % 9) {
        case 0: A.SetString(i, "pear" + Tag); break;
        case 1: A.SetLong(i, static_cast<int32_t>(40 - i)); break;
        case 2: A.SetFloat(i, 2.5 - static_cast<double>(i)); break;
        case 3: A.SetNone(i); A[i].Ax = 77; break;
        case 4: A.SetString(i, "Apple" + Tag); A[i].Ainittype = WIL_STRING | WIL_LONG; break;
        case 5: A.SetString(i, std::to_string(100 - i)); break;
        case 6: A.SetLong(i, -static_cast<int32_t>(i)); break;
        case 7: A.SetString(i, "banana  "); break;
        default: A.SetFloat(i, std::nan("")); break;
    }
}
void Words(host::HostArray& A, size_t i) { A.SetString(i, "w" + std::to_string((i * 7919) % 1000)); }
void Longs(host::HostArray& A, size_t i) { A.SetLong(i, static_cast<int32_t>((i * 7919) % 1000)); }

/* The interpreter's side of one run: its arrays live as long as the run. */
struct HostSide {
    explicit HostSide(const host::Extender& Library) : Host(Library) {}
    host::Interpreter Host;
    std::deque<host::HostArray> Arrays;

    vipervariable Array(std::vector<uint16_t> Dims, const Fill& With, int CDims = -1) {
        Arrays.emplace_back(Host, Dims);
        host::HostArray& A = Arrays.back();
        for (size_t i = 0; i < A.Count(); ++i) With(A, i);
        if (CDims >= 0) A.CDims = static_cast<uint8_t>(CDims);
        A.CFlags = 3;
        A.Elements.shrink_to_fit();
        return A.Record();
    }
};

typedef std::vector<vipervariable> Records;

struct Scenario {
    std::string Name;
    int32_t Ident;
    std::function<Records(HostSide&)> Build;
};

using namespace zorbeltest;

Records Text(HostSide& R, const std::string& T) { return {R.Host.String(T)}; }
std::string Bytes(size_t N) {
    std::string T;
    for (size_t i = 0; i < N; ++i) T += static_cast<char>(1 + (i * 37) % 255);
    return T;
}

void AddSorts(std::vector<Scenario>& S) {
    for (int32_t Ident : {FN_ARRAYSORT, FN_ARRAYSORTNC}) {
        const std::string F = Ident == FN_ARRAYSORT ? "sort " : "sortnc ";
        S.push_back({F + "mixed 18", Ident, [](HostSide& R) { return Records{R.Array({18}, Mixed)}; }});
        S.push_back({F + "mixed 18 descending", Ident,
                     [](HostSide& R) { return Records{R.Array({18}, Mixed), host::Interpreter::Long(-1)}; }});
        S.push_back({F + "rows 5 x 3", Ident, [](HostSide& R) { return Records{R.Array({5, 3}, Mixed)}; }});
        S.push_back({F + "3 x 2 x 2", Ident, [](HostSide& R) { return Records{R.Array({3, 2, 2}, Words)}; }});
        S.push_back({F + "40 texts", Ident, [](HostSide& R) { return Records{R.Array({40}, Words)}; }});
        S.push_back({F + "one", Ident, [](HostSide& R) { return Records{R.Array({1}, Words)}; }});
        S.push_back({F + "empty", Ident, [](HostSide& R) { return Records{R.Array({0}, Words)}; }});
        S.push_back({F + "3 x 0", Ident, [](HostSide& R) { return Records{R.Array({3, 0}, Words)}; }});
        S.push_back({F + "no dimensions", Ident, [](HostSide& R) { return Records{R.Array({4}, Words, 0)}; }});
    }
}

void AddDuplicates(std::vector<Scenario>& S) {
    const int32_t D = FN_ARRAYDUPLICATE;
    S.push_back({"duplicate mixed 18", D, [](HostSide& R) { return Records{R.Array({18}, Mixed)}; }});
    S.push_back({"duplicate 4 x 5", D, [](HostSide& R) { return Records{R.Array({4, 5}, Mixed)}; }});
    S.push_back({"duplicate 2 x 3 x 2 x 1 x 2", D, [](HostSide& R) { return Records{R.Array({2, 3, 2, 1, 2}, Mixed)}; }});
    S.push_back({"duplicate 1500 texts", D, [](HostSide& R) { return Records{R.Array({1500}, Words)}; }});
    S.push_back({"duplicate 500 longs", D, [](HostSide& R) { return Records{R.Array({500}, Longs)}; }});
    S.push_back({"duplicate empty", D, [](HostSide& R) { return Records{R.Array({0}, Words)}; }});
    S.push_back({"duplicate 3 x 0", D, [](HostSide& R) { return Records{R.Array({3, 0}, Words)}; }});
    S.push_back({"duplicate no dimensions", D, [](HostSide& R) { return Records{R.Array({3}, Words, 0)}; }});
}

/* ArrayResize(array, initial, sizes...). */
Records Resize(vipervariable Old, vipervariable Initial, std::vector<int32_t> Sizes) {
    Records Args = {Old, Initial};
    for (int32_t Size : Sizes) Args.push_back(host::Interpreter::Long(Size));
    return Args;
}

void AddResizes(std::vector<Scenario>& S) {
    const int32_t Z = FN_ARRAYRESIZE;
    S.push_back({"resize 18 to 24, text", Z, [](HostSide& R) { return Resize(R.Array({18}, Mixed), R.Host.String("new"), {24}); }});
    S.push_back({"resize 18 to 5, long", Z, [](HostSide& R) { return Resize(R.Array({18}, Mixed), host::Interpreter::Long(9), {5}); }});
    S.push_back({"resize 4 x 5 to 3 x 7, text", Z, [](HostSide& R) { return Resize(R.Array({4, 5}, Mixed), R.Host.String(""), {3, 7}); }});
    S.push_back({"resize 6 to 6 x 3, float", Z, [](HostSide& R) { return Resize(R.Array({6}, Words), host::Interpreter::Float(0.5), {6, 3}); }});
    S.push_back({"resize 3 x 4 to 12, array", Z, [](HostSide& R) { return Resize(R.Array({3, 4}, Words), R.Array({2}, Longs), {12}); }});
    S.push_back({"resize 2 x 2 x 2 to 3 x 1 x 2 x 2 x 1, text", Z,
                 [](HostSide& R) { return Resize(R.Array({2, 2, 2}, Mixed), R.Host.String("i"), {3, 1, 2, 2, 1}); }});
    S.push_back({"resize 400 texts to 600, text", Z, [](HostSide& R) { return Resize(R.Array({400}, Words), R.Host.String("t"), {600}); }});
    S.push_back({"resize empty to 4, text", Z, [](HostSide& R) { return Resize(R.Array({0}, Words), R.Host.String("e"), {4}); }});
    S.push_back({"resize no dimensions to 3, text", Z, [](HostSide& R) { return Resize(R.Array({3}, Words, 0), R.Host.String("e"), {3}); }});
    S.push_back({"resize to 65535 x 65535", Z, [](HostSide& R) { return Resize(R.Array({3}, Words), R.Host.String("e"), {65535, 65535}); }});
    S.push_back({"resize to 65535 x 65535 x 2", Z, [](HostSide& R) { return Resize(R.Array({3}, Words), host::Interpreter::Long(1), {-1, -1, 2}); }});
    S.push_back({"resize to 0", Z, [](HostSide& R) { return Resize(R.Array({3}, Words), R.Host.String("e"), {0, 4}); }});
    S.push_back({"resize without sizes", Z, [](HostSide& R) { return Resize(R.Array({3}, Words), R.Host.String("e"), {}); }});
}

void AddBytesAndLists(std::vector<Scenario>& S) {
    const int32_t B = FN_ARRAYIZEBYTES, L = FN_ARRAYTOLIST;
    S.push_back({"arrayize abc", B, [](HostSide& R) { return Text(R, "abc"); }});
    S.push_back({"arrayize empty", B, [](HostSide& R) { return Text(R, ""); }});
    S.push_back({"arrayize high bytes", B, [](HostSide& R) { return Text(R, "\xE9\xFF\x80 x"); }});
    S.push_back({"arrayize 3000 bytes", B, [](HostSide& R) { return Text(R, Bytes(3000)); }});
    S.push_back({"list mixed 18, comma", L, [](HostSide& R) { return Records{R.Array({18}, Mixed), R.Host.String(", ")}; }});
    S.push_back({"list rows 5 x 3, tab", L, [](HostSide& R) { return Records{R.Array({5, 3}, Mixed)}; }});
    S.push_back({"list 600 texts, no delimiter", L, [](HostSide& R) { return Records{R.Array({600}, Words), R.Host.String("")}; }});
    S.push_back({"list empty", L, [](HostSide& R) { return Records{R.Array({0}, Words)}; }});
    S.push_back({"list 3 x 0", L, [](HostSide& R) { return Records{R.Array({3, 0}, Words)}; }});
    S.push_back({"list no dimensions", L, [](HostSide& R) { return Records{R.Array({3}, Words, 0)}; }});
    for (int32_t V : {0, 1, 2, 5})
        S.push_back({"version " + std::to_string(V), FN_ZORBELVERSION,
                     [V](HostSide&) { return Records{host::Interpreter::Long(V)}; }});
}

std::vector<Scenario> Scenarios() {
    std::vector<Scenario> S;
    AddSorts(S);
    AddDuplicates(S);
    AddResizes(S);
    AddBytesAndLists(S);
    return S;
}

/* ---- what a run leaves ---- */

/* One element of a delivered array as a run compares it: its type bits and the value of
   its kind (a string by its text, not its handle). */
struct ElementOutcome {
    int32_t Type;
    bool TextKnown;
    std::string Text;
    int32_t Long;
    double Float;

    bool operator==(const ElementOutcome& O) const {
        if (Type != O.Type) return false;
        if (Type & WIL_STRING) return TextKnown == O.TextKnown && Text == O.Text;
        if (Type & WIL_LONG) return Long == O.Long;
        if (Type & WIL_FLOAT) return Float == O.Float || (std::isnan(Float) && std::isnan(O.Float));
        return Long == O.Long;
    }
};

/* What a run delivered, field by field. Handles are left out (they differ with the faults
   before them); texts are put in. */
struct Outcome {
    int Callbacks;
    int32_t Code, Type, Long;
    std::string Text;
    std::vector<uint16_t> Dims;
    uint8_t CDims, CFlags;
    std::vector<ElementOutcome> Elements;

    bool operator==(const Outcome& O) const {
        return Callbacks == O.Callbacks && Code == O.Code && Type == O.Type && Long == O.Long &&
               Text == O.Text && Dims == O.Dims && CDims == O.CDims && CFlags == O.CFlags &&
               Elements == O.Elements;
    }
};

Outcome OutcomeOf(const host::Result& R) {
    Outcome O = {R.Callbacks, R.Code, R.Record.inittype, R.Record.x, R.Text, {}, 0, 0, {}};
    if (R.Record.inittype != WIL_ARRAY || R.IsError()) return O;
    O.Dims.assign(R.WDim, R.WDim + 5);
    O.CDims = R.CDims;
    O.CFlags = R.CFlags;
    for (size_t i = 0; i < R.Elements.size(); ++i) {
        const arrayvariable& E = R.Elements[i];
        O.Elements.push_back({E.Ainittype, R.ElementTextKnown[i], R.ElementTexts[i], E.Ax, E.Aflt});
    }
    return O;
}

/* The result in words, for failure messages: kind, code, text, and every element by kind
   and value. */
std::string Summary(const host::Result& R) {
    std::string Out = Describe(R);
    if (R.Record.inittype != WIL_ARRAY || R.IsError()) return Out;
    Out += ", dims";
    for (int d = 0; d < 5; ++d) Out += " " + std::to_string(R.WDim[d]);
    Out += " / " + std::to_string(R.CDims) + ", flags " + std::to_string(R.CFlags) + ":";
    for (size_t i = 0; i < R.Elements.size(); ++i) {
        const arrayvariable& E = R.Elements[i];
        Out += " [" + std::to_string(E.Ainittype) + " ";
        if (E.Ainittype & WIL_STRING)
            Out += R.ElementTextKnown[i] ? "\"" + R.ElementTexts[i] + "\"" : "(unknown handle)";
        else if (E.Ainittype & WIL_LONG)
            Out += std::to_string(E.Ax);
        else if (E.Ainittype & WIL_FLOAT)
            Out += std::isnan(E.Aflt) ? std::string("nan") : std::to_string(E.Aflt);
        else
            Out += std::to_string(E.Ax);
        Out += "]";
    }
    return Out;
}

/* The arrays and their texts before the call, to compare with after it. */
struct Snapshot {
    std::vector<std::vector<arrayvariable>> Elements;
    std::vector<std::vector<std::string>> Texts;
};

Snapshot Take(const HostSide& R) {
    Snapshot S;
    for (const host::HostArray& A : R.Arrays) {
        S.Elements.push_back(A.Elements);
        std::vector<std::string> T;
        for (size_t i = 0; i < A.Count(); ++i) T.push_back(A.TextAt(i));
        S.Texts.push_back(T);
    }
    return S;
}

/* The slices of an array along its first dimension, as byte strings, in sorted order. */
std::vector<std::string> SortedSlices(const std::vector<arrayvariable>& Elements, const host::HostArray& A) {
    size_t PerSlice = 1;
    for (unsigned d = 1; d < A.CDims && d < 5; ++d) PerSlice *= A.WDim[d];
    if (A.CDims == 0 || PerSlice == 0) PerSlice = Elements.size() ? Elements.size() : 1;
    std::vector<std::string> Slices;
    const char* Base = reinterpret_cast<const char*>(Elements.data());
    for (size_t i = 0; i + PerSlice <= Elements.size(); i += PerSlice)
        Slices.emplace_back(Base + i * sizeof(arrayvariable), PerSlice * sizeof(arrayvariable));
    std::sort(Slices.begin(), Slices.end());
    return Slices;
}

/* Source arrays unchanged (a sort's own array: the same slices in some order), and every
   text behind their handles unchanged. Returns a description of the first difference. */
std::string SourcesChange(const HostSide& R, const Snapshot& Before, bool SortsFirst) {
    for (size_t a = 0; a < R.Arrays.size(); ++a) {
        const host::HostArray& A = R.Arrays[a];
        for (size_t i = 0; i < A.Count(); ++i)
            if (A.TextAt(i) != Before.Texts[a][i] && !(SortsFirst && a == 0))
                return "text of element " + std::to_string(i) + " of array " + std::to_string(a);
        if (SortsFirst && a == 0) {
            if (SortedSlices(A.Elements, A) != SortedSlices(Before.Elements[a], A))
                return "the sorted array is no permutation of its slices";
            continue;
        }
        if (A.Count() && std::memcmp(A.Elements.data(), Before.Elements[a].data(),
                                     A.Count() * sizeof(arrayvariable)))
            return "elements of array " + std::to_string(a);
    }
    return "";
}

/* ---- the sweep ---- */

enum FaultKind { FETCH, STORE, ALLOCATION };
const char* const FaultNames[] = {"fetch", "store", "allocation"};
const int32_t FaultMessages[] = {103, 104, 913};

struct Totals {
    long Points = 0;
    long Runs = 0;
};

/* One run of the scenario, with a fault of Kind at K (0: none). Checks everything a run
   must show and returns what it delivered. */
host::Result RunOnce(const Scenario& S, FaultKind Kind, int K, int* Fetches, int* Stores, int* Allocations) {
    HostSide R(Library());
    Records Args = S.Build(R);
    Args.shrink_to_fit(); /* reading past the last record is then caught by ASan */
    const Snapshot Before = Take(R);
    host::Interpreter::ResetAllocations();
    R.Host.ResetCounters();
    if (K > 0 && Kind == FETCH) R.Host.FailFetchAt(K);
    if (K > 0 && Kind == STORE) R.Host.FailStoreAt(K);
    if (K > 0 && Kind == ALLOCATION) host::Interpreter::FailAllocationAt(K);
    const host::Result Res = R.Host.Call(S.Ident, Args);
    const int Allocated = host::Interpreter::AllocationCount();
    const int Outstanding = host::Interpreter::BlocksOutstanding();
    R.Host.ClearFaults();
    const std::string Label = S.Name + ", " + (K ? FaultNames[Kind] + std::string(" ") + std::to_string(K) : "clean") +
                              ": " + Describe(Res);
    EXPECT_EQ(1, Res.Callbacks) << Label;
    EXPECT_EQ(0, Outstanding) << Label << ": scratch blocks not given back";
    EXPECT_FALSE(R.Host.ArgsChanged) << Label;
    EXPECT_EQ(0, R.Host.Count.NullTextArguments + R.Host.Count.OtherRequests) << Label;
    const std::string Changed =
        SourcesChange(R, Before, S.Ident == FN_ARRAYSORT || S.Ident == FN_ARRAYSORTNC);
    EXPECT_EQ("", Changed) << Label;
    if (Fetches) *Fetches = R.Host.Count.Fetches;
    if (Stores) *Stores = R.Host.Count.Stores;
    if (Allocations) *Allocations = Allocated;
    return Res;
}

/* Sweeps one kind of fault over k = 1 .. Uses + 1. */
/* Sweeps one kind of fault over k = 1 .. Uses + 1: each fault point delivers the fault's
   error (code -3, a string, x still the interpreter's 0xA5 fill, the message's number and
   colon first); a fault past the last use delivers what the clean run did, field by field. */
void SweepKind(const Scenario& S, FaultKind Kind, int Uses, const host::Result& Clean, Totals* T) {
    const std::string Prefix = std::to_string(FaultMessages[Kind]) + ":";
    for (int K = 1; K <= Uses + 1; ++K) {
        const host::Result Got = RunOnce(S, Kind, K, nullptr, nullptr, nullptr);
        ++T->Runs;
        const std::string Label = S.Name + ", " + FaultNames[Kind] + " " + std::to_string(K) + " of " + std::to_string(Uses);
        if (K > Uses) {
            EXPECT_TRUE(OutcomeOf(Clean) == OutcomeOf(Got))
                << Label << ": a fault past the last use changes nothing; clean " << Summary(Clean)
                << ", got " << Summary(Got);
            continue;
        }
        ++T->Points;
        const bool IsTheFault = Got.Code == -3 && Got.Record.inittype == WIL_STRING &&
                                Got.Record.x == static_cast<int32_t>(0xA5A5A5A5) &&
                                Got.Text.compare(0, Prefix.size(), Prefix) == 0;
        EXPECT_TRUE(IsTheFault) << Label << ": expected error " << FaultMessages[Kind] << ", got "
                                << Summary(Got);
    }
}

TEST(FaultSweep, EveryFaultPointOfEveryFunction) {
    Totals T;
    for (const Scenario& S : Scenarios()) {
        int Uses[3] = {0, 0, 0};
        const host::Result Clean = RunOnce(S, FETCH, 0, &Uses[FETCH], &Uses[STORE], &Uses[ALLOCATION]);
        std::printf("%-48s fetches %5d, stores %5d, allocations %d\n", S.Name.c_str(), Uses[FETCH],
                    Uses[STORE], Uses[ALLOCATION]);
        for (FaultKind Kind : {FETCH, STORE, ALLOCATION}) SweepKind(S, Kind, Uses[Kind], Clean, &T);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "stopping after " << S.Name;
            break;
        }
    }
    std::printf("fault sweep: %ld fault points in %ld runs over %zu scenarios\n", T.Points, T.Runs,
                Scenarios().size());
}

}  // namespace

namespace {

/* A machine without memory to spare: every function that needs a buffer larger than the
   platform gives fails with 913 and gives back what it took. */
TEST(FaultSweep, AMachineShortOfMemoryGives913) {
    int Refused = 0;
    for (const Scenario& S : Scenarios()) {
        HostSide R(Library());
        Records Args = S.Build(R);
        host::Interpreter::ResetAllocations();
        int Before = 0;
        RunOnce(S, FETCH, 0, nullptr, nullptr, &Before);
        if (Before == 0) continue;
        host::Interpreter::ResetAllocations();
        host::Interpreter::SetAllocationLimit(16);
        const host::Result Res = R.Host.Call(S.Ident, Args);
        const int Outstanding = host::Interpreter::BlocksOutstanding();
        host::Interpreter::ResetAllocations();
        EXPECT_EQ(1, Res.Callbacks) << S.Name;
        EXPECT_EQ(0, Outstanding) << S.Name;
        EXPECT_TRUE(Res.MessageNumber() == 913 || !Res.IsError()) << S.Name << ": " << Describe(Res);
        Refused += Res.MessageNumber() == 913;
    }
    EXPECT_LE(30, Refused) << "calls refused for want of memory";
}

}  // namespace
