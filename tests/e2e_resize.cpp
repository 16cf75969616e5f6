/* ArrayResize through the export: which old elements land where in the new shape, how the
   sizes are read, what the initial value writes, strings given handles of their own, and
   which error wins when sizes, storage, fetches or stores fail. */
#include <functional>

#include "ZorbelStrings.h"
#include "TestHost.h"

using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::WorkerFault;
using zorbeltest::FN_ARRAYRESIZE;

namespace {

using Resize = ExtenderTest;

/* The initial value of the shape cases, and the first long of their old arrays: old element
   n holds the long Old0 + n. */
constexpr int32_t Init = -5;
// Far from Init, so a copied element (1000 or more) can never be mistaken for a filled one (-5).
constexpr int32_t Old0 = 1000;

/* An old array of longs Old0, Old0 + 1, ... in storage order. */
host::HostArray NumberedLongs(host::Interpreter& Host, const std::vector<uint16_t>& Dims) {
    host::HostArray A(Host, Dims);
    for (size_t i = 0; i < A.Count(); ++i) A.SetLong(i, Old0 + static_cast<int32_t>(i));
    return A;
}

/* The records of a call: the old array, the initial value, then the sizes as longs. */
std::vector<vipervariable> ResizeArgs(host::HostArray& Old, vipervariable Initial,
                                      const std::vector<int32_t>& Sizes) {
    // The order is fixed: record 0 is the old array, record 1 the initial value, and the sizes
    // start at record 2. An empty Sizes leaves just two records, which the case without a size
    // record relies on.
    std::vector<vipervariable> Args = {Old.Record(), Initial};
    for (int32_t Size : Sizes) Args.push_back(host::Interpreter::Long(Size));
    return Args;
}

// One change of shape. OldDims builds the numbered source, Tweak may then bend its descriptor, and
// Sizes are passed as given, including zeros and values above 16 bits.
struct ShapeCase {
    const char* Label;
    std::vector<uint16_t> OldDims;
    std::function<void(host::HostArray&)> Tweak; /* odd descriptors; may be empty */
    std::vector<int32_t> Sizes;
    std::vector<int32_t> Expected; /* Ax of every new element in storage order */
};

TEST_F(Resize, OldElementsLandAtTheSameSubscriptsTheRestGetTheInitialValue) {
    const int32_t I = Init, O = Old0;
    // Storage order lets the last subscript run fastest, and subscripts that one shape lacks count
    // as 0. In 4 x 5 to 4, new element i is old (i, 0) at storage place i * 5, hence O, O + 5, O +
    // 10, O + 15. In 2 x 3 x 4 to 3 x 2 x 5, old (1, 0, 0) is place 12 and lands at new place 1 *
    // 2 * 5 = 10.
    const ShapeCase Cases[] = {
        {"5 to 3", {5}, nullptr, {3}, {O, O + 1, O + 2}},
        {"5 to 8", {5}, nullptr, {8}, {O, O + 1, O + 2, O + 3, O + 4, I, I, I}},
        {"5 to 5", {5}, nullptr, {5}, {O, O + 1, O + 2, O + 3, O + 4}},
        {"4 x 5 to 4: (i, 0) only", {4, 5}, nullptr, {4}, {O, O + 5, O + 10, O + 15}},
        {"4 to 4 x 3", {4}, nullptr, {4, 3}, {O, I, I, O + 1, I, I, O + 2, I, I, O + 3, I, I}},
        {"3 x 3 to 2 x 5", {3, 3}, nullptr, {2, 5}, {O, O + 1, O + 2, I, I, O + 3, O + 4, O + 5, I, I}},
        {"2 x 2 to 3 x 3", {2, 2}, nullptr, {3, 3}, {O, O + 1, I, O + 2, O + 3, I, I, I, I}},
        {"2 x 3 x 2 to 2 x 2: (i, j, 0)", {2, 3, 2}, nullptr, {2, 2}, {O, O + 2, O + 6, O + 8}},
        {"2 x 2 to 2 x 2 x 2", {2, 2}, nullptr, {2, 2, 2}, {O, I, O + 1, I, O + 2, I, O + 3, I}},
        {"2 x 3 x 4 to 3 x 2 x 5: rows of rows", {2, 3, 4}, nullptr, {3, 2, 5},
         {O, O + 1, O + 2, O + 3, I, O + 4, O + 5, O + 6, O + 7, I, O + 12, O + 13, O + 14, O + 15, I,
          O + 16, O + 17, O + 18, O + 19, I, I, I, I, I, I, I, I, I, I, I}},
        {"600 to 700: runs longer than a copy chunk", {600}, nullptr, {700}, [] {
             // The lambda is called on the spot to build the 700 expected values: places 0 to 599
             // come from the old array, 600 to 699 from the initial value.
             std::vector<int32_t> V;
             for (int32_t i = 0; i < 700; ++i) V.push_back(i < 600 ? Old0 + i : Init);
             return V;
         }()},
        {"1 x 1 x 1 x 1 x 1 to 2 x 1 x 1 x 1 x 2", {1, 1, 1, 1, 1}, nullptr, {2, 1, 1, 1, 2}, {O, I, I, I}},
        {"old cDims 0: nothing copied", {3}, [](host::HostArray& A) { A.CDims = 0; }, {3}, {I, I, I}},
        {"old dimension of size 0: no element to copy", {2, 0}, nullptr, {2}, {I, I}},
        {"old size 0 after its cDims is not counted", {2},
         [](host::HostArray& A) { A.WDim[1] = 0; A.WDim[2] = 9; }, {3}, {O, O + 1, I}},
        {"sizes 5, 0, 7: one dimension of 5", {5}, nullptr, {5, 0, 7}, {O, O + 1, O + 2, O + 3, O + 4}},
        {"65537 reads as 1", {3}, nullptr, {65537}, {O}},
        {"a seventh size record is never read", {2}, nullptr, {1, 1, 1, 1, 2, 9}, {O, I}},
    };
    for (const ShapeCase& C : Cases) {
        host::HostArray Old = NumberedLongs(Host, C.OldDims);
        // Cases with nullptr have an empty function, and calling that would throw. The tweak runs
        // after the numbering, so it changes the descriptor of an array whose elements are already
        // set.
        if (C.Tweak) C.Tweak(Old);
        Old.CFlags = 0x3C;
        // Taken after the tweak and just before the call, so the later comparison shows only what
        // the call itself changed.
        const std::vector<arrayvariable> Before = Old.Elements;
        std::vector<vipervariable> Args = ResizeArgs(Old, host::Interpreter::Long(Init), C.Sizes);
        // The interpreter serves all cases of the loop, so the counters are cleared to count this
        // call alone.
        Host.ResetCounters();
        const host::Result R = Host.Call(FN_ARRAYRESIZE, Args);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        ASSERT_EQ(0, R.Code) << Label;
        ASSERT_EQ(WIL_ARRAY, R.Type()) << Label;
        EXPECT_EQ(0x3C, R.CFlags) << Label << ": the old array's flags";
        // Must be fatal: the loop below indexes R.Elements up to the expected size and would read
        // past the end of a shorter result.
        ASSERT_EQ(C.Expected.size(), R.Elements.size()) << Label;
        for (size_t i = 0; i < C.Expected.size(); ++i) {
            EXPECT_EQ(C.Expected[i], R.Elements[i].Ax) << Label << ": element " << i;
            EXPECT_EQ(WIL_LONG, R.Elements[i].Ainittype) << Label << ": element " << i;
        }
        // Old elements and initial value are all longs, so neither copy nor fill has a reason to
        // ask the host for a string.
        EXPECT_EQ(0, Host.Count.Fetches + Host.Count.Stores + Host.Count.OtherRequests) << Label;
        zorbeltest::ExpectArrayLeftAlone(Host, Before, Old, Label, "the old array");
    }
}

// WDim lists all five sizes the result must carry, with 0 for those not given; CDims is how many
// stand before the first 0.
struct SizeCase {
    const char* Label;
    std::vector<int32_t> Sizes;
    uint16_t WDim[5];
    uint8_t CDims;
};

TEST_F(Resize, SizesAreTheLow16BitsAndCountUpToTheFirstZero) {
    // -1 has the low half 0xFFFF, read without sign as 65535. For 5, 0, 7 the 7 stays in the third
    // size, but only one dimension counts, so the result has 5 elements and not 0 or 35.
    const SizeCase Cases[] = {
        {"-1 reads as 65535", {-1}, {65535, 0, 0, 0, 0}, 1},
        {"65537 reads as 1", {65537, 2}, {1, 2, 0, 0, 0}, 2},
        {"a size after a 0 is kept but not counted", {5, 0, 7}, {5, 0, 7, 0, 0}, 1},
        {"five sizes", {2, 3, 1, 4, 2}, {2, 3, 1, 4, 2}, 5},
        {"0x10002 x 0x20003", {0x10002, 0x20003}, {2, 3, 0, 0, 0}, 2},
    };
    for (const SizeCase& C : Cases) {
        host::HostArray Old = NumberedLongs(Host, {2});
        std::vector<vipervariable> Args = ResizeArgs(Old, host::Interpreter::Long(Init), C.Sizes);
        const host::Result R = Host.Call(FN_ARRAYRESIZE, Args);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        ASSERT_EQ(0, R.Code) << Label;
        EXPECT_EQ(0, std::memcmp(C.WDim, R.WDim, sizeof R.WDim)) << Label << ": sizes";
        EXPECT_EQ(C.CDims, R.CDims) << Label;
        // The total is worked out from the expected sizes, not from those returned: five sizes 2,
        // 3, 1, 4, 2 give 48 elements.
        EXPECT_EQ(host::ElementCount(C.WDim, C.CDims), R.Elements.size()) << Label;
        EXPECT_TRUE(zorbeltest::AllScratchReleased()) << Label;
    }
}

/* Sizes that give no element, or more than one buffer can hold (total x 20 bytes above
   2^31 - 1): error 102 with code -1, before any buffer or request. */
TEST_F(Resize, SizesWithoutElementsOrBeyondABufferAreError102BeforeAnything) {
    // 65535 x 1639 is 107,411,865 elements or 2,148,237,300 bytes, just above the limit of
    // 2,147,483,647; with 1638 it would still fit. The last case multiplies to exactly 2^64, which
    // wraps to 0 in 64 bits.
    const std::pair<const char*, std::vector<int32_t>> Cases[] = {
        {"first size 0", {0, 5}},
        {"no size record", {}},
        {"65536 reads as 0", {65536}},
        {"65535 x 65535", {65535, 65535}},
        {"65535 x 1639: 20 bytes each exceed 2^31 - 1", {65535, 1639}},
        {"five sizes of 65535", {-1, -1, -1, -1, -1}},
        {"8192^4 x 4096: 2^64 elements", {8192, 8192, 8192, 8192, 4096}},
    };
    for (const auto& C : Cases) {
        host::HostArray Old = NumberedLongs(Host, {3});
        // With a text as initial value, a fill that began before the sizes were refused would show
        // up as a store.
        std::vector<vipervariable> Args = ResizeArgs(Old, Host.String("init"), C.second);
        Host.ResetCounters();
        // Cleared after the arguments are built, so whatever building them took is not counted
        // against the call.
        host::Interpreter::ResetAllocations();
        const host::Result R = Host.Call(FN_ARRAYRESIZE, Args);
        const std::string Label = std::string(C.first) + ": " + Describe(R);
        EXPECT_EQ(1, R.Callbacks) << Label;
        EXPECT_EQ(-1, R.Code) << Label;
        EXPECT_EQ(TXT_BAD_DIMENSIONS, R.Text) << Label;
        EXPECT_EQ(0, Host.Count.Fetches + Host.Count.Stores) << Label;
        // Passes for 0 and for a negative count. The empty-array test of ArrayDuplicate likewise
        // checks the count only when it is not negative.
        EXPECT_GE(0, host::Interpreter::AllocationCount()) << Label << ": a buffer was taken";
    }
}

/* What one element of the result must be. */
struct ElementExpectation {
    int32_t Type;
    int32_t Ax;   /* checked for longs */
    double Aflt;  /* checked for floats */
    const char* Text; /* checked for strings */
};

// Compares the whole type, then just the one value that belongs to it. A type that is neither
// exactly WIL_STRING nor exactly WIL_FLOAT, such as 0x101, falls to the last branch and is
// compared by Ax.
void ExpectElement(const host::Result& R, size_t i, const ElementExpectation& E,
                   const std::string& Label) {
    // at() throws when the result is too short, so a wrong index cannot read foreign memory.
    const arrayvariable& Got = R.Elements.at(i);
    EXPECT_EQ(E.Type, Got.Ainittype) << Label << ": type of element " << i;
    if (E.Type == WIL_STRING) {
        EXPECT_EQ(E.Text, R.ElementTexts[i]) << Label << ": element " << i;
    } else if (E.Type == WIL_FLOAT) {
        EXPECT_EQ(E.Aflt, Got.Aflt) << Label << ": element " << i;
    } else {
        EXPECT_EQ(E.Ax, Got.Ax) << Label << ": element " << i;
    }
}

// Initial is a function because a text needs the interpreter to make its handle, which happens
// anew inside the loop. Stores is the number of filled elements for a text, 2, and 0 for the other
// kinds.
struct InitialCase {
    const char* Label;
    std::function<vipervariable(host::Interpreter&)> Initial;
    ElementExpectation Filled;
    int Stores;
};

/* Old 2 elements (a long, a float) resized to 4: two elements from the initial value. */
TEST_F(Resize, InitialValueByItsTypeBitsStringThenFloatThenLong) {
    // Works on a copy and changes the type alone. The value stays behind it: the array and
    // no-value cases still carry 77 in x, so the expected 0 proves that x was not used.
    auto Typed = [](vipervariable V, int32_t Type) { V.inittype = Type; return V; };
    const InitialCase Cases[] = {
        {"a string: a handle of its own each", [](host::Interpreter& H) { return H.String("fill"); },
         {WIL_STRING, 0, 0, "fill"}, 2},
        {"the empty string", [](host::Interpreter& H) { return H.String(""); }, {WIL_STRING, 0, 0, ""}, 2},
        {"a float", [](host::Interpreter&) { return host::Interpreter::Float(-0.25); }, {WIL_FLOAT, 0, -0.25, nullptr}, 0},
        {"a long", [](host::Interpreter&) { return host::Interpreter::Long(42); }, {WIL_LONG, 42, 0, nullptr}, 0},
        {"float and long bits: a float", [=](host::Interpreter&) {
             // Both values are present, 3.5 as the float and 9 as the long; the expected 3.5 shows
             // that the float bit is asked before the long bit.
             vipervariable V = host::Interpreter::Float(3.5); V.x = 9; return Typed(V, 0x21); },
         {WIL_FLOAT, 0, 3.5, nullptr}, 0},
        {"long and array bits: the bits as they are", [=](host::Interpreter&) {
             // The long bit is set, so the value -8 is taken and the extra array bit survives in
             // the type of the filled elements.
             return Typed(host::Interpreter::Long(-8), 0x101); }, {0x101, -8, 0, nullptr}, 0},
        {"an array: the long 0", [=](host::Interpreter&) { return Typed(host::Interpreter::Long(77), WIL_ARRAY); },
         {WIL_LONG, 0, 0, nullptr}, 0},
        {"no value: the long 0", [=](host::Interpreter&) { return Typed(host::Interpreter::Long(77), 0); },
         {WIL_LONG, 0, 0, nullptr}, 0},
    };
    for (const InitialCase& C : Cases) {
        host::HostArray Old(Host, {2});
        Old.SetLong(0, 11).SetFloat(1, 1.5);
        std::vector<vipervariable> Args = ResizeArgs(Old, C.Initial(Host), {4});
        Host.ResetCounters();
        const host::Result R = Host.Call(FN_ARRAYRESIZE, Args);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        ASSERT_EQ(0, R.Code) << Label;
        ASSERT_EQ(4u, R.Elements.size()) << Label;
        // The two old elements must come through whatever the initial value is; only elements 2
        // and 3 depend on the case.
        ExpectElement(R, 0, {WIL_LONG, 11, 0, nullptr}, Label);
        ExpectElement(R, 1, {WIL_FLOAT, 0, 1.5, nullptr}, Label);
        ExpectElement(R, 2, C.Filled, Label);
        ExpectElement(R, 3, C.Filled, Label);
        // Each filled element needs its own store, as equal handles would mean that two elements
        // share one string.
        if (C.Filled.Type == WIL_STRING) {
            EXPECT_NE(R.Elements[2].Astrptr, R.Elements[3].Astrptr) << Label;
        }
        EXPECT_EQ(C.Stores, Host.Count.Stores) << Label;
        // Holds for the text cases too: the old array has no strings, and the initial text is used
        // without a fetch request.
        EXPECT_EQ(0, Host.Count.Fetches) << Label;
        EXPECT_FALSE(Host.ArgsChanged) << Label;
    }
}

/* Old elements of every kind, resized to the same size and one more. */
TEST_F(Resize, CopiedElementsKeepTheirKindStringsGetNewHandles) {
    host::HostArray Old(Host, {6});
    Old.SetString(0, "alpha").SetLong(1, -3).SetFloat(2, 6.5).SetNone(3).SetString(4, "both").SetString(5, "all");
    Old[3].Ax = 31;
    Old[3].Ainittype = WIL_ARRAY; /* none of the three bits: no value */
    // Only the type bits change, so elements 4 and 5 keep the handles SetString gave them and can
    // still be fetched as texts.
    Old[4].Ainittype = 0x03;
    Old[4].Ax = 12;
    Old[5].Ainittype = -1;
    const std::vector<arrayvariable> Before = Old.Elements;
    std::vector<vipervariable> Args = ResizeArgs(Old, host::Interpreter::Long(Init), {7});
    Host.ResetCounters();
    const host::Result R = Host.Call(FN_ARRAYRESIZE, Args);
    ASSERT_EQ(0, R.Code) << Describe(R);
    ASSERT_EQ(7u, R.Elements.size());
    ExpectElement(R, 0, {WIL_STRING, 0, 0, "alpha"}, "string");
    ExpectElement(R, 1, {WIL_LONG, -3, 0, nullptr}, "long");
    ExpectElement(R, 2, {WIL_FLOAT, 0, 6.5, nullptr}, "float");
    // All bytes are compared, so the 31 in Ax and the array type must survive. An element without
    // a value still counts as an old element; treating it as empty space would put Init there.
    EXPECT_EQ(0, std::memcmp(&Before[3], &R.Elements[3], sizeof Before[3])) << "no value: unchanged, not filled";
    ExpectElement(R, 4, {WIL_STRING, 0, 0, "both"}, "string and long bits");
    EXPECT_EQ(12, R.Elements[4].Ax) << "Ax of a copied string stays";
    ExpectElement(R, 5, {WIL_STRING, 0, 0, "all"}, "every bit set: a string, not the build's mark");
    ExpectElement(R, 6, {WIL_LONG, Init, 0, nullptr}, "filled");
    // The new handles are checked against every old element, not just the one at the same place,
    // so a handle taken from elsewhere in the old array is noticed as well.
    for (size_t i : {0, 4, 5})
        for (const arrayvariable& E : Before) EXPECT_NE(E.Astrptr, R.Elements[i].Astrptr) << "element " << i;
    // One fetch and one store for each of the three strings; the filled seventh element is a long
    // and adds none.
    EXPECT_EQ(3, Host.Count.Fetches);
    EXPECT_EQ(3, Host.Count.Stores);
    EXPECT_TRUE(zorbeltest::SameElementBytes(Before, Old.Elements));
}

/* The host sees the copy's requests first, in storage order, a fetch of the old handle
   then the store of its text for each string; then the fill's stores, in storage order. */
TEST_F(Resize, RequestsComeCopyFirstThenFillInStorageOrder) {
    host::HostArray Old(Host, {2, 2});
    Old.SetString(0, "a").SetLong(1, 1).SetString(2, "c").SetString(3, "d");
    // Going from 2 x 2 to 3 x 2 keeps the row length, so the old elements stay at places 0 to 3
    // and the fill takes 4 and 5.
    std::vector<vipervariable> Args = ResizeArgs(Old, Host.String("n"), {3, 2});
    std::vector<std::string> Lines;
    const host::Result R = zorbeltest::CallTraced(Host, FN_ARRAYRESIZE, Args, Lines);
    ASSERT_EQ(0, R.Code) << Describe(R);
    auto Fetch = [&](size_t i) { return "fetch handle " + std::to_string(Old[i].Astrptr) + " -> \"" + Old.TextAt(i) + "\""; };
    // The store lines leave out the new handle, which is not known in advance; therefore only the
    // beginnings of the lines are compared.
    const std::vector<std::string> Expected = {Fetch(0), "store \"a\"", Fetch(2), "store \"c\"", Fetch(3),
                                               "store \"d\"", "store \"n\"", "store \"n\"", "result code 0"};
    // A fatal failure inside a helper ends only the helper. The wrapper ends the test as well,
    // before the result is looked at.
    ASSERT_NO_FATAL_FAILURE(zorbeltest::ExpectLinesBeginWith(Expected, Lines));
    // A value of 0 or more is the old element whose text is expected, -1 an element that is no
    // string and so has an empty text, and -2 the initial text.
    const int32_t Texts[] = {0, -1, 2, 3, -2, -2};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Texts[i] >= 0 ? Old.TextAt(Texts[i]) : Texts[i] == -2 ? "n" : "", R.ElementTexts[i]) << "element " << i;
}

/* Old: "a", 2, "b", "c"; resized to 6 with the initial text "init". The copy makes three
   fetches and three stores, the fill two stores. */
TEST_F(Resize, ACopyEndsAtItsFirstFailureWithoutFillAndTheFillAtItsFirst) {
    // The numbers are the fetch, store and allocation that fails (0 for none), then, after the
    // error text, the fetches and stores the host must have counted, the failing one included. The
    // copy makes stores 1 to 3, so store 4 is the first of the fill. Unlike in ArrayDuplicate, a
    // failed fetch ends the walk: failing the second leaves 2 fetches and 1 store.
    const WorkerFault Cases[] = {
        {"first fetch fails", 1, 0, 0, TXT_NO_STRING_VALUE, 1, 0},
        {"second fetch fails", 2, 0, 0, TXT_NO_STRING_VALUE, 2, 1},
        {"second store of the copy fails", 0, 2, 0, TXT_NO_NEW_STRING, 2, 2},
        {"third store, the copy's last, fails: no fill", 0, 3, 0, TXT_NO_NEW_STRING, 3, 3},
        {"first store of the fill fails", 0, 4, 0, TXT_NO_NEW_STRING, 3, 4},
        {"last store of the fill fails", 0, 5, 0, TXT_NO_NEW_STRING, 3, 5},
        {"no storage: nothing asked of the host", 0, 0, 1, TXT_NO_MEMORY, 0, 0},
    };
    for (const WorkerFault& C : Cases) {
        // Array, handles and initial text are built anew for each case, so a fault in one leaves
        // nothing behind in the arguments of the next.
        host::HostArray Old(Host, {4});
        Old.SetString(0, "a").SetLong(1, 2).SetString(2, "b").SetString(3, "c");
        std::vector<vipervariable> Args = ResizeArgs(Old, Host.String("init"), {6});
        zorbeltest::ExpectFaultOutcome(Host, FN_ARRAYRESIZE, Args, C, Old, "the old array");
    }
}

}  // namespace
