/* ArrayDuplicate through the export: shapes, element kinds and flags copied, every string
   given a handle of its own, the source left alone, and which error wins when the host's
   fetches, stores or allocations fail (a failed fetch goes on, a failed store stops). */
#include <functional>

#include "ZorbelStrings.h"
#include "TestHost.h"

using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::WorkerFault;
using zorbeltest::FN_ARRAYDUPLICATE;

namespace {

using Duplicate = ExtenderTest;

/* A source array: sizes, then whatever the case does to its elements and descriptor. */
struct CopyCase {
    const char* Label;
    std::vector<uint16_t> Dims;
    std::function<void(host::HostArray&)> Make;
    size_t Elements; /* what the copy must hold */
    int Strings;     /* string elements: one fetch and one store each */
};

bool SameBytes(const arrayvariable& A, const arrayvariable& B) {
    return std::memcmp(&A, &B, sizeof A) == 0;
}

/* The copy's element i against the source's: a string has type exactly 2, the source's
   Aflt and Ax, the same text and a handle no source element holds; any other is the same
   20 bytes. */
void ExpectCopiedElement(const host::HostArray& Source, const host::Result& R, size_t i,
                         const std::string& Label) {
    const arrayvariable& From = Source[i];
    const arrayvariable& To = R.Elements[i];
    if (!(From.Ainittype & WIL_STRING)) {
        EXPECT_TRUE(SameBytes(From, To)) << Label << ": element " << i << " changed";
        return;
    }
    EXPECT_EQ(WIL_STRING, To.Ainittype) << Label << ": element " << i;
    EXPECT_EQ(0, std::memcmp(&From, &To, 12)) << Label << ": Aflt/Ax of element " << i;
    EXPECT_EQ(Source.TextAt(i), R.ElementTexts[i]) << Label << ": text of element " << i;
    for (size_t j = 0; j < Source.Count(); ++j)
        EXPECT_NE(Source[j].Astrptr, To.Astrptr) << Label << ": element " << i << " shares a handle";
}

TEST_F(Duplicate, CopiesShapeKindsAndFlagsWithHandlesOfItsOwn) {
    const CopyCase Cases[] = {
        {"longs and floats only", {4},
         [](host::HostArray& A) { A.SetLong(0, -7).SetFloat(1, 2.5).SetLong(2, INT32_MIN).SetFloat(3, -1e300); }, 4, 0},
        {"three strings", {3},
         [](host::HostArray& A) { A.SetString(0, "alpha").SetString(1, "").SetString(2, "gamma"); }, 3, 3},
        {"2 x 3 mixed, in order", {2, 3},
         [](host::HostArray& A) {
             for (size_t i = 0; i < 6; ++i) i % 2 ? A.SetString(i, "s" + std::to_string(i)) : A.SetLong(i, int32_t(i));
         }, 6, 3},
        {"no value and the flags byte", {3},
         [](host::HostArray& A) { A.SetNone(0).SetLong(1, 5).SetNone(2); A[2].Ax = 77; A.CFlags = 0x5A; }, 3, 0},
        {"string and long bits become exactly a string", {2},
         [](host::HostArray& A) { A.SetString(0, "both"); A[0].Ainittype = 0x03; A[0].Ax = 9; A[0].Aflt = 1.5; A.SetLong(1, 1); }, 2, 1},
        {"every type bit set is a string", {1},
         [](host::HostArray& A) { A.SetString(0, "all"); A[0].Ainittype = -1; }, 1, 1},
        {"a dimension of size 0: no elements", {3, 0}, [](host::HostArray&) {}, 0, 0},
        {"cDims 0 counts the first size", {2},
         [](host::HostArray& A) { A.SetString(0, "x").SetLong(1, 4); A.CDims = 0; }, 2, 1},
        {"sizes beyond cDims are copied as they are", {2},
         [](host::HostArray& A) { A.SetLong(0, 1).SetString(1, "y"); A.WDim[1] = 7; A.WDim[4] = 65535; }, 2, 1},
        {"600 elements: more than one copy chunk", {600},
         [](host::HostArray& A) {
             for (size_t i = 0; i < 600; ++i) i % 3 ? A.SetLong(i, int32_t(i)) : A.SetString(i, "e" + std::to_string(i));
         }, 600, 200},
        {"five dimensions", {2, 1, 2, 1, 2},
         [](host::HostArray& A) { for (size_t i = 0; i < 8; ++i) A.SetString(i, std::string(i + 1, 'a' + char(i))); }, 8, 8},
    };
    for (const CopyCase& C : Cases) {
        host::HostArray Source(Host, C.Dims);
        C.Make(Source);
        const std::vector<arrayvariable> Before = Source.Elements;
        std::vector<vipervariable> Args = {Source.Record()};
        Host.ResetCounters();
        const host::Result R = Host.Call(FN_ARRAYDUPLICATE, Args);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        ASSERT_EQ(1, R.Callbacks) << Label;
        ASSERT_EQ(0, R.Code) << Label;
        ASSERT_EQ(WIL_ARRAY, R.Type()) << Label;
        EXPECT_EQ(0, std::memcmp(Source.WDim, R.WDim, sizeof R.WDim)) << Label << ": sizes";
        EXPECT_EQ(Source.CDims, R.CDims) << Label;
        EXPECT_EQ(Source.CFlags, R.CFlags) << Label;
        ASSERT_EQ(C.Elements, R.Elements.size()) << Label;
        for (size_t i = 0; i < C.Elements; ++i) ExpectCopiedElement(Source, R, i, Label);
        EXPECT_EQ(C.Strings, Host.Count.Fetches) << Label;
        EXPECT_EQ(C.Strings, Host.Count.Stores) << Label;
        EXPECT_EQ(0, Host.Count.NullTextArguments + Host.Count.OtherRequests) << Label;
        zorbeltest::ExpectArrayLeftAlone(Host, Before, Source, Label, "the source");
    }
}

TEST_F(Duplicate, EmptyArrayAsksForZeroBytes) {
    host::HostArray Source(Host, {0});
    std::vector<vipervariable> Args = {Source.Record()};
    const host::Result R = Host.Call(FN_ARRAYDUPLICATE, Args);
    ASSERT_EQ(0, R.Code) << Describe(R);
    EXPECT_EQ(WIL_ARRAY, R.Type());
    EXPECT_EQ(1, R.CDims);
    EXPECT_TRUE(R.Elements.empty());
    if (host::Interpreter::AllocationCount() >= 0) {
        EXPECT_EQ(1, host::Interpreter::AllocationCount());
    }
    EXPECT_TRUE(zorbeltest::AllScratchReleased());
}

/* Sizes whose storage no 32-bit process can hold, on a record that still points at real
   storage: refused with 913 before any allocation, never a copy into a short buffer (in 64
   bits 8192^4 x 4096 elements wrap to 0, and 8192^4 x 1024 x 20 bytes wrap to 0). */
TEST_F(Duplicate, StorageLargerThanABufferIsRefusedWithoutAllocating) {
    const std::vector<uint16_t> Cases[] = {
        {8192, 8192, 8192, 8192, 4096}, {8192, 8192, 8192, 8192, 1024},
        {65535, 65535}, {65535, 65535, 65535, 65535, 65535}, {65535, 32768},
    };
    for (const std::vector<uint16_t>& Dims : Cases) {
        host::HostArray Source(Host, {1});
        Source.SetString(0, "real");
        for (size_t d = 0; d < Dims.size(); ++d) Source.WDim[d] = Dims[d];
        Source.CDims = static_cast<uint8_t>(Dims.size());
        std::vector<vipervariable> Args = {Source.Record()};
        host::Interpreter::ResetAllocations();
        Host.ResetCounters();
        const host::Result R = Host.Call(FN_ARRAYDUPLICATE, Args);
        const std::string Label = std::to_string(Dims[0]) + " x ... (" + std::to_string(Dims.size()) +
                                  " sizes): " + Describe(R);
        EXPECT_EQ(-3, R.Code) << Label;
        EXPECT_EQ(TXT_NO_MEMORY, R.Text) << Label;
        EXPECT_EQ(0, Host.Count.Fetches + Host.Count.Stores) << Label;
        EXPECT_GE(0, host::Interpreter::AllocationCount()) << Label << ": an allocation was made";
    }
}

/* For each string in storage order the host sees a fetch of the source's handle, then the
   store of its text; nothing else. */
TEST_F(Duplicate, FetchesEachSourceHandleThenStoresItsText) {
    host::HostArray Source(Host, {2, 2});
    Source.SetString(0, "p").SetFloat(1, 1).SetString(2, "q").SetString(3, "r");
    std::vector<vipervariable> Args = {Source.Record()};
    std::vector<std::string> Lines;
    const host::Result R = zorbeltest::CallTraced(Host, FN_ARRAYDUPLICATE, Args, Lines);
    ASSERT_EQ(0, R.Code) << Describe(R);
    std::vector<std::string> Expected;
    for (size_t i : {0, 2, 3}) {
        Expected.push_back("fetch handle " + std::to_string(Source[i].Astrptr) + " -> \"" + Source.TextAt(i) + "\"");
        Expected.push_back("store \"" + Source.TextAt(i) + "\" -> handle ");
    }
    Expected.push_back("result code 0");
    zorbeltest::ExpectLinesBeginWith(Expected, Lines);
}

/* Source of the fault cases: four strings around a long. */
host::HostArray FourStrings(host::Interpreter& Host) {
    host::HostArray A(Host, {5});
    A.SetString(0, "one").SetLong(1, 2).SetString(2, "three").SetString(3, "four").SetString(4, "five");
    return A;
}

TEST_F(Duplicate, FailedFetchGoesOnFailedStoreStopsAndTheStoreErrorWins) {
    const WorkerFault Cases[] = {
        {"second fetch fails: the rest still copied", 2, 0, 0, TXT_NO_STRING_VALUE, 4, 3},
        {"last fetch fails", 4, 0, 0, TXT_NO_STRING_VALUE, 4, 3},
        {"first fetch fails", 1, 0, 0, TXT_NO_STRING_VALUE, 4, 3},
        {"second store fails: the walk ends", 0, 2, 0, TXT_NO_NEW_STRING, 2, 2},
        {"first store fails", 0, 1, 0, TXT_NO_NEW_STRING, 1, 1},
        {"a failed fetch, then a failed store: 104 wins", 1, 2, 0, TXT_NO_NEW_STRING, 3, 2},
        {"a failed store ends it before a planned fetch fault", 4, 1, 0, TXT_NO_NEW_STRING, 1, 1},
        {"no storage: nothing asked of the host", 0, 0, 1, TXT_NO_MEMORY, 0, 0},
    };
    for (const WorkerFault& C : Cases) {
        host::HostArray Source = FourStrings(Host);
        std::vector<vipervariable> Args = {Source.Record()};
        zorbeltest::ExpectFaultOutcome(Host, FN_ARRAYDUPLICATE, Args, C, Source, "the source");
    }
}

/* The same rules across copy chunks: 600 strings, a fault in the second or third chunk. */
TEST_F(Duplicate, FaultsBeyondTheFirstChunkFollowTheSameRules) {
    const WorkerFault Cases[] = {
        {"fetch 300 fails: all 600 still fetched", 300, 0, 0, TXT_NO_STRING_VALUE, 600, 599},
        {"store 513 fails: the walk ends there", 0, 513, 0, TXT_NO_NEW_STRING, 513, 513},
    };
    for (const WorkerFault& C : Cases) {
        host::HostArray Source(Host, {600});
        for (size_t i = 0; i < 600; ++i) Source.SetString(i, std::to_string(i));
        std::vector<vipervariable> Args = {Source.Record()};
        zorbeltest::ExpectFaultOutcome(Host, FN_ARRAYDUPLICATE, Args, C, Source, "the source");
    }
}

}  // namespace
