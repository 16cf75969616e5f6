/* ArraySort and ArraySortNC through the export: the documented orders as a table of cases,
   arrays with nothing to sort, and the failures (no text for a key, no scratch memory, sizes
   no 32-bit process can hold), after which the array must be exactly as it was. */
#include "SortOracle.h"
#include "TestHost.h"

using sortkit::Absent;
using sortkit::Direction;
using sortkit::Given;
using sortkit::Value;
using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::FN_ARRAYSORT;
using zorbeltest::FN_ARRAYSORTNC;

namespace {

using Sorting = ExtenderTest;

/* One documented case: the array (its slices' first elements, or all elements of a 2-D
   array row by row), the call, and the order expected as indexes of the original slices. */
struct OrderCase {
    // The label opens each failure message, because the cases run in one loop and the assertion
    // alone would not tell which row of the table failed.
    const char* Label;
    std::vector<uint16_t> Dims;
    // In row order, so the element count must equal the product of Dims: {3, 2} takes six values,
    // and the key of slice i stands at index 2 * i.
    std::vector<Value> Elements;
    int32_t Ident;
    Direction Dir;
    // Expected[i] is the original slice that must end at position i, not the place that slice i
    // moves to. For 3,1,2 ascending it is {1, 2, 0}: slice 1 (value 1), slice 2 (value 2), slice 0
    // (value 3).
    std::vector<size_t> Expected;
};

// The table serves two tests, one for the library and one for the oracle, so a row added or
// changed here binds both. Each Expected must name every slice exactly once, since Permuted builds
// the wanted storage from it without checking.
std::vector<OrderCase> DocumentedOrders() {
    using namespace sortkit;
    const std::vector<Value> Longs312 = {Long(3), Long(1), Long(2)};
    // The first column is again 3,1,2, so the expected orders equal those of Longs312. The text in
    // the second column shows whether each row travelled with its key.
    const std::vector<Value> Rows = {Long(3), Str("cat"), Long(1), Str("ant"), Long(2), Str("bee")};
    // The capital B (0x42) is below the small a (0x61), which puts "Banana" first by byte value;
    // with case folded it falls between the other two.
    const std::vector<Value> Fruit = {Str("apple"), Str("Banana"), Str("cherry")};
    // Some rows pin results that a stable or purely textual sort would not give. For 2,2,1 the
    // first and third slices change places, giving {2, 1, 0}, where a stable sort would give {2,
    // 0, 1}. With "10", 9, "abc", 11 the text "10" is placed by its value between 9 and 11, while
    // "abc" goes after both longs. Every nonzero direction in the table, negative ones included,
    // sorts descending.
    return {
        {"3,1,2 ascending, no direction", {3}, Longs312, FN_ARRAYSORT, Absent, {1, 2, 0}},
        {"3,1,2 ascending, direction 0", {3}, Longs312, FN_ARRAYSORT, Given(0), {1, 2, 0}},
        {"3,1,2 direction 1", {3}, Longs312, FN_ARRAYSORT, Given(1), {0, 2, 1}},
        {"3,1,2 direction -1", {3}, Longs312, FN_ARRAYSORT, Given(-1), {0, 2, 1}},
        {"3,1,2 direction 5", {3}, Longs312, FN_ARRAYSORTNC, Given(5), {0, 2, 1}},
        {"equal keys do not keep their order", {3}, {Long(2), Long(2), Long(1)}, FN_ARRAYSORT, Absent, {2, 1, 0}},
        {"texts beside longs", {4}, {Str("10"), Long(9), Str("abc"), Long(11)}, FN_ARRAYSORT, Absent, {1, 0, 3, 2}},
        {"ArraySort: capitals first", {3}, Fruit, FN_ARRAYSORT, Absent, {1, 0, 2}},
        {"ArraySortNC: case folded", {3}, Fruit, FN_ARRAYSORTNC, Absent, {0, 1, 2}},
        {"trailing spaces: equal, never exchanged", {3}, {Str("b"), Str("a  "), Str("a")}, FN_ARRAYSORT, Absent, {1, 2, 0}},
        {"a then a-space stay", {2}, {Str("a"), Str("a ")}, FN_ARRAYSORT, Absent, {0, 1}},
        {"a-space then a stay", {2}, {Str("a "), Str("a")}, FN_ARRAYSORTNC, Given(1), {0, 1}},
        {"no value lowest, ascending", {3}, {Long(5), None(), Long(3)}, FN_ARRAYSORT, Absent, {1, 2, 0}},
        {"no value lowest, descending", {3}, {Long(5), None(), Long(3)}, FN_ARRAYSORT, Given(1), {0, 2, 1}},
        {"a float between texts stays", {3}, {Str("b"), Float(1.5), Str("a")}, FN_ARRAYSORT, Absent, {2, 1, 0}},
        {"longs and floats by value", {3}, {Long(2), Float(1.5), Long(1)}, FN_ARRAYSORT, Absent, {2, 1, 0}},
        {"rows move whole on their first column", {3, 2}, Rows, FN_ARRAYSORT, Absent, {1, 2, 0}},
        {"rows descending", {3, 2}, Rows, FN_ARRAYSORTNC, Given(-1), {0, 2, 1}},
        {"string bit wins over long bit", {3}, {Str("b", WIL_LONG), Long(5), Str("a", WIL_LONG | WIL_FLOAT)}, FN_ARRAYSORT, Absent, {1, 2, 0}},
        {"long bit wins over float bit", {2}, {Long(7, WIL_FLOAT), Float(3.5)}, FN_ARRAYSORT, Absent, {1, 0}},
        {"no type bit: 0x100 alone is no value", {2}, {Long(-4), None(0x100)}, FN_ARRAYSORT, Absent, {1, 0}},
    };
}

/* The storage that the slices of Before give in the order Expected. */
std::vector<arrayvariable> Permuted(const std::vector<arrayvariable>& Before, size_t Stride,
                                    const std::vector<size_t>& Expected) {
    std::vector<arrayvariable> After;
    // Slice k occupies the records from k * Stride up to (k + 1) * Stride. With Stride 2 and
    // Expected {1, 2, 0} the records are copied in the order 2, 3, 4, 5, 0, 1. An index past the
    // last slice would run beyond Before.
    for (size_t Slice : Expected)
        After.insert(After.end(), Before.begin() + Slice * Stride, Before.begin() + (Slice + 1) * Stride);
    return After;
}

TEST_F(Sorting, DocumentedOrders) {
    for (const OrderCase& C : DocumentedOrders()) {
        host::HostArray A(Host, C.Dims);
        for (size_t i = 0; i < C.Elements.size(); ++i) sortkit::Put(A, i, C.Elements[i]);
        const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
        // The sort rewrites A.Elements in place, so the wanted storage has to be built from it
        // before the call.
        const std::vector<arrayvariable> Want = Permuted(A.Elements, S.Stride, C.Expected);
        const int Strings = sortkit::StringKeys(A);
        // Host serves all cases of the loop; without the reset, the fetches of earlier cases would
        // be counted against this one.
        Host.ResetCounters();
        const host::Result R = sortkit::CallSort(Host, A, C.Ident, C.Dir);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        EXPECT_EQ(1, R.Callbacks) << Label;
        EXPECT_EQ(0, R.Code) << Label;
        EXPECT_EQ(WIL_LONG, R.Record.inittype) << Label;
        EXPECT_EQ(1, R.Record.x) << Label;
        EXPECT_EQ(1, R.Returned) << Label << ": one scratch buffer, released after the callback";
        EXPECT_TRUE(zorbeltest::AllScratchReleased()) << Label;
        // Equality rules out both a text fetched anew for each comparison and a string key left
        // unread.
        EXPECT_EQ(Strings, Host.Count.Fetches) << Label << ": each string key fetched once";
        // Slices move as records that carry their text handles along, so sorting needs no new text
        // in the host.
        EXPECT_EQ(0, Host.Count.Stores) << Label;
        EXPECT_FALSE(Host.ArgsChanged) << Label;
        EXPECT_EQ("", sortkit::StorageDifference(Host, A.Elements, Want, S)) << Label;
    }
}

/* The oracle agrees with the documented orders: it is the reference of every other test. */
TEST_F(Sorting, OracleGivesTheDocumentedOrders) {
    for (const OrderCase& C : DocumentedOrders()) {
        host::HostArray A(Host, C.Dims);
        for (size_t i = 0; i < C.Elements.size(); ++i) sortkit::Put(A, i, C.Elements[i]);
        const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
        std::vector<arrayvariable> Got;
        // An assertion, not an expectation: without the oracle's result Got has nothing to
        // compare, so the test stops at this case.
        ASSERT_TRUE(sortkit::OracleStorage(Host, A, C.Dir, C.Ident == FN_ARRAYSORTNC, &Got)) << C.Label;
        // The oracle writes its result to Got and leaves A as it was, so A.Elements still is the
        // original order that Expected refers to.
        EXPECT_EQ("", sortkit::StorageDifference(Host, Got, Permuted(A.Elements, S.Stride, C.Expected), S))
            << C.Label;
    }
}

/* Arrays with nothing to sort: one slice, a first size of 0, a later size of 0, and a record
   without dimensions (whose first size the sort must not read as a count). */
struct NothingCase {
    const char* Label;
    // The storage really set up. The descriptor fields below are passed separately because they
    // may disagree with it: the last case has six elements behind a count of 0 dimensions.
    std::vector<uint16_t> Dims;
    uint8_t CDims;     /* the descriptor's count of dimensions as passed */
    uint16_t WDim0;    /* the descriptor's first size as passed */
};

// Nothing to sort is a success, not an error: the call returns code 0 and the long 1, just as
// after a real sort.
TEST_F(Sorting, NothingToSortLeavesTheArrayAndTakesNoBuffer) {
    const NothingCase Cases[] = {
        {"one element", {1}, 1, 1},
        {"first size 0", {0}, 1, 0},
        {"one row of four", {1, 4}, 2, 1},
        {"a later size of 0", {3, 0}, 2, 3},
        {"a third size of 0", {4, 2, 0}, 3, 4},
        {"cDims 0 over six elements", {6}, 0, 6},
    };
    for (const NothingCase& C : Cases) {
        host::HostArray A(Host, C.Dims);
        for (size_t i = 0; i < A.Count(); ++i) sortkit::Put(A, i, sortkit::Str(std::string(1, char('z' - i))));
        vipervariable Record = A.Record();
        resultants2 View;
        // The argument record is edited through its descriptor layout by copying the bytes out and
        // back. View must be at least as large as Record for this to work.
        std::memcpy(&View, &Record, sizeof Record);
        View.cDims = C.CDims;
        View.wDim[0] = C.WDim0;
        // An empty vector has no element to point at, so for the sizes of 0 the buffer field stays
        // as Record() filled it.
        if (!A.Elements.empty()) View.lpBuffer = A.Elements.data();
        std::memcpy(&Record, &View, sizeof Record);
        const std::vector<arrayvariable> Before = A.Elements;
        Host.ResetCounters();
        host::Interpreter::ResetAllocations();
        std::vector<vipervariable> Args = {Record, host::Interpreter::Long(1)};
        const host::Result R = Host.Call(FN_ARRAYSORTNC, Args);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        EXPECT_EQ(0, R.Code) << Label;
        EXPECT_EQ(WIL_LONG, R.Record.inittype) << Label;
        EXPECT_EQ(1, R.Record.x) << Label;
        EXPECT_EQ(0, R.Returned) << Label << ": no buffer taken";
        // Zero or a negative count passes; only a positive count, an allocation actually made,
        // fails.
        EXPECT_GE(0, host::Interpreter::AllocationCount()) << Label;
        EXPECT_EQ(0, Host.Count.Fetches) << Label;
        EXPECT_FALSE(Host.ArgsChanged) << Label;
        // The empty test must come first: data() of an empty vector may be null, which memcmp does
        // not accept even for a length of 0.
        EXPECT_TRUE(A.Elements.empty() ||
                    !std::memcmp(Before.data(), A.Elements.data(), Before.size() * sizeof Before[0]))
            << Label << ": storage changed";
    }
}

/* Six slices whose keys take the fast path, and six that take the scan (a float beside
   texts); each has four string keys among them. */
std::vector<std::vector<Value>> FaultArrays() {
    using namespace sortkit;
    return {
        {Str("pear"), Long(4), Str("apple"), None(), Str("fig"), Str("apple ")},
        {Str("pear"), Float(0.5), Str("apple"), Long(3), Str("10"), Str("fig")},
    };
}

// Before must be a copy taken just ahead of the call and must not be empty. The comparison covers
// whole records, so a changed type bit or handle counts as damage even where the value would read
// the same.
void ExpectUntouchedAfterError(const host::Result& R, int32_t Message, const std::vector<arrayvariable>& Before,
                               const host::HostArray& A, const std::string& Label) {
    EXPECT_EQ(1, R.Callbacks) << Label;
    EXPECT_EQ(-3, R.Code) << Label;
    EXPECT_EQ(WIL_STRING, R.Record.inittype) << Label;
    EXPECT_EQ(Message, R.MessageNumber()) << Label;
    EXPECT_TRUE(!std::memcmp(Before.data(), A.Elements.data(), Before.size() * sizeof Before[0]))
        << Label << ": the array must be as it was";
    EXPECT_TRUE(zorbeltest::AllScratchReleased()) << Label;
}

TEST_F(Sorting, AFailedFetchAtAnyKeyEndsWith103AndAnUntouchedArray) {
    for (const std::vector<Value>& Keys : FaultArrays()) {
        // The bound is the number of string keys in each fault array. A larger K would name a
        // fetch that does not happen, and the sort would succeed.
        for (int K = 1; K <= 4; ++K) {
            host::HostArray A(Host, {static_cast<uint16_t>(Keys.size()), 2});
            for (size_t i = 0; i < Keys.size(); ++i) {
                sortkit::Put(A, 2 * i, Keys[i]);
                // The second column holds the row number, so the two halves of a row can be told
                // apart from those of other rows.
                sortkit::Put(A, 2 * i + 1, sortkit::Long(static_cast<int32_t>(i)));
            }
            const std::vector<arrayvariable> Before = A.Elements;
            Host.ResetCounters();
            Host.FailFetchAt(K);
            const host::Result R = sortkit::CallSort(Host, A, FN_ARRAYSORT, Absent);
            const std::string Label = "fetch " + std::to_string(K) + " fails: " + Describe(R);
            ExpectUntouchedAfterError(R, 103, Before, A, Label);
            EXPECT_EQ("103:  Winbatch could not get a string value from an array.", R.Text) << Label;
            // The failed fetch counts too: with K = 3 the counter stands at 3 and the fourth text
            // is not asked for.
            EXPECT_EQ(K, Host.Count.Fetches) << Label << ": the call ends at the failed fetch";
            // The scratch buffer is already taken when the texts are fetched, so the error path
            // has to release it as well.
            EXPECT_EQ(1, R.Returned) << Label;
        }
    }
}

TEST_F(Sorting, AKeyWithoutTextAtAnyPositionEndsWith103AndAnUntouchedArray) {
    for (const std::vector<Value>& Keys : FaultArrays()) {
        for (size_t Position = 0; Position < Keys.size(); ++Position) {
            host::HostArray A(Host, {static_cast<uint16_t>(Keys.size())});
            for (size_t i = 0; i < Keys.size(); ++i) sortkit::Put(A, i, Keys[i]);
            // Positions that held a long, a float or no value become string keys here, so the
            // missing text is met in every place, not just where a text stood before.
            A[Position].Ainittype = WIL_STRING;
            A[Position].Astrptr = 0x7FFF0000u; /* no such handle in the store */
            // Copied after the bad handle is planted, because the handle is part of what the
            // failing call must leave alone.
            const std::vector<arrayvariable> Before = A.Elements;
            const host::Result R = sortkit::CallSort(Host, A, FN_ARRAYSORTNC, Given(1));
            ExpectUntouchedAfterError(R, 103, Before, A, "no text at " + std::to_string(Position) + ": " + Describe(R));
        }
    }
}

TEST_F(Sorting, NoScratchMemoryEndsWith913BeforeAnyFetch) {
    // The call both arms the failure and tells whether this build supports it, so it comes first
    // and the test skips when it returns false.
    if (!host::Interpreter::FailAllocationAt(1)) GTEST_SKIP() << "allocation faults exist in the native build only";
    host::HostArray A(Host, {5});
    const std::vector<Value> Keys = FaultArrays()[0];
    for (size_t i = 0; i < 5; ++i) sortkit::Put(A, i, Keys[i]);
    const std::vector<arrayvariable> Before = A.Elements;
    Host.ResetCounters();
    const host::Result R = sortkit::CallSort(Host, A, FN_ARRAYSORT, Absent);
    ExpectUntouchedAfterError(R, 913, Before, A, "no memory: " + Describe(R));
    EXPECT_EQ("913:  Unable to allocate memory.", R.Text);
    // Three of the five keys are texts ("pear", "apple", "fig"), so a count of 0 shows that the
    // buffer is requested before the first of them is fetched.
    EXPECT_EQ(0, Host.Count.Fetches);
    EXPECT_EQ(0, R.Returned);
}

/* Descriptors whose storage, or whose work buffer, could not exist in a 32-bit address
   space: error 913 without asking for memory or texts, and nothing read or written (the
   storage behind them is a few real records). */
TEST_F(Sorting, SizesBeyondAnAddressSpaceGive913WithoutAllocating) {
    // The products test different limits. 2 x 65535 x 65535 is 8,589,672,450 and passes 32 bits;
    // 65535^5 is about 1.2e24 and passes even 64 bits, so a plain 64-bit product would wrap. 2 x
    // 4603 x 23327 is only 214,748,362 records, which leaves the work buffer as the part that does
    // not fit.
    const struct {
        const char* Label;
        std::vector<uint16_t> Dims;
    } Cases[] = {
        {"2 x 65535 x 65535: 8.6e9 records", {2, 65535, 65535}},
        {"65535^5 records", {65535, 65535, 65535, 65535, 65535}},
        {"2 x 4603 x 23327: storage fits, buffer would not", {2, 4603, 23327}},
        {"65535 x 2 x 65535 x 16", {65535, 2, 65535, 16}},
    };
    for (const auto& C : Cases) {
        host::HostArray Real(Host, {4});
        for (size_t i = 0; i < 4; ++i) sortkit::Put(Real, i, sortkit::Str("x"));
        vipervariable Record = Real.Record();
        resultants2 View;
        std::memcpy(&View, &Record, sizeof Record);
        // All five size fields are written, the unused ones as 0, so that none keeps a value from
        // the real four-element array.
        for (size_t d = 0; d < 5; ++d) View.wDim[d] = d < C.Dims.size() ? C.Dims[d] : 0;
        View.cDims = static_cast<uint8_t>(C.Dims.size());
        std::memcpy(&Record, &View, sizeof Record);
        const std::vector<arrayvariable> Before = Real.Elements;
        Host.ResetCounters();
        host::Interpreter::ResetAllocations();
        std::vector<vipervariable> Args = {Record};
        const host::Result R = Host.Call(FN_ARRAYSORT, Args);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        // The buffer pointer still leads to the four real records, so the size check has to come
        // before any access to the elements.
        ExpectUntouchedAfterError(R, 913, Before, Real, Label);
        EXPECT_GE(0, host::Interpreter::AllocationCount()) << Label << ": nothing asked of the allocator";
        EXPECT_EQ(0, Host.Count.Fetches) << Label;
        EXPECT_FALSE(Host.ArgsChanged) << Label;
    }
}

}  // namespace
