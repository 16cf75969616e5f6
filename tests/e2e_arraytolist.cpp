/* ArrayToList through the export: the items along the first dimension joined by the first
   byte of the second argument (a tab without one), the number texts exactly as "%d" and
   "%g" write them in the C locale on either build, each string fetched once, the text's
   buffer never smaller than the text, and the errors of the fetches and buffers. */
#include <cmath>
#include <functional>
#include <limits>

#include "ZorbelStrings.h"
#include "TestHost.h"

using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::FN_ARRAYTOLIST;

namespace {

using ArrayToList = ExtenderTest;

/* No second argument: the records hold the array alone. */
const char* const NoDelimiter = nullptr;

struct JoinCase {
    const char* Label;
    std::vector<uint16_t> Dims;
    // Null for an array that is left as HostArray makes it. ExpectJoined tests for that, since
    // calling an empty std::function throws.
    std::function<void(host::HostArray&)> Make;
    const char* Delimiter; /* the second argument's text, or NoDelimiter */
    std::string Expected;
    // How many items are read as strings; elements that are no items don't count, so 3 x 4 strings
    // expect 3 and not 12.
    int Fetches;
};

/* Joins Array, with the second argument Delimiter unless it is NoDelimiter; the
   allocator's counters are reset first, so the call's own blocks are the ones seen. */
host::Result Join(host::Interpreter& Host, host::HostArray& Array, const char* Delimiter) {
    std::vector<vipervariable> Args = {Array.Record()};
    if (Delimiter != NoDelimiter) Args.push_back(Host.String(Delimiter));
    host::Interpreter::ResetAllocations();
    return Host.Call(FN_ARRAYTOLIST, Args);
}

/* The joined text's buffer, the last block the call took, was asked for room for the
   text and its zero byte: an estimate short by a byte writes past the block unseen
   unless a sanitizer watches, so the size asked is checked against the text delivered. */
void ExpectBufferHoldsTheText(const host::Result& R, const std::string& Label) {
    const uint64_t Needed = R.Text.size() + 1;
    EXPECT_GE(host::Interpreter::LastAllocationBytes(), Needed)
        << Label << ": the text and its zero byte need " << Needed << " bytes";
}

void ExpectJoined(host::Interpreter& Host, const JoinCase& C) {
    host::HostArray Array(Host, C.Dims);
    if (C.Make) C.Make(Array);
    const std::vector<arrayvariable> Before = Array.Elements;
    Host.ResetCounters();
    const host::Result R = Join(Host, Array, C.Delimiter);
    const std::string Label = std::string(C.Label) + ": " + Describe(R);
    EXPECT_EQ(1, R.Callbacks) << Label;
    EXPECT_EQ(0, R.Code) << Label;
    EXPECT_EQ(WIL_STRING, R.Type()) << Label;
    EXPECT_EQ(C.Expected, R.Text) << Label;
    ExpectBufferHoldsTheText(R, Label);
    EXPECT_EQ(C.Fetches, Host.Count.Fetches) << Label << ": each string item fetched once";
    EXPECT_EQ(0, Host.Count.Stores + Host.Count.NullTextArguments) << Label;
    zorbeltest::ExpectArrayLeftAlone(Host, Before, Array, Label, "the array");
}

TEST_F(ArrayToList, JoinsTheItemsWithTheFirstByteOfTheDelimiter) {
    auto LongStringFloat = [](host::HostArray& A) { A.SetLong(0, 1).SetString(1, "ab").SetFloat(2, 2.5); };
    const JoinCase Cases[] = {
        {"no second argument: tabs", {3}, LongStringFloat, NoDelimiter, "1\tab\t2.5", 1},
        {"a comma and a blank: the comma only", {3}, LongStringFloat, ", ", "1,ab,2.5", 1},
        {"an empty delimiter: nothing between", {3}, LongStringFloat, "", "1ab2.5", 1},
        {"a byte from 0x80 up as delimiter", {3}, LongStringFloat, "\xFF;", "1\xFF" "ab\xFF" "2.5", 1},
        {"one item: no delimiter", {1}, [](host::HostArray& A) { A.SetString(0, "alone"); }, ",", "alone", 1},
        {"items holding the delimiter are not quoted", {2},
         [](host::HostArray& A) { A.SetString(0, "a,b").SetString(1, "c"); }, ",", "a,b,c", 2},
        {"an empty last item keeps the delimiter before it", {2},
         [](host::HostArray& A) { A.SetString(0, "a").SetString(1, ""); }, ",", "a,", 2},
        {"three empty strings: two delimiters", {3},
         [](host::HostArray& A) { A.SetString(0, "").SetString(1, "").SetString(2, ""); }, ",", ",,", 3},
        {"one empty string", {1}, [](host::HostArray& A) { A.SetString(0, ""); }, ",", "", 1},
        {"first size 0: the empty text", {0}, nullptr, ",", "", 0},
        {"3 x 4: the first element of each row", {3, 4},
         [](host::HostArray& A) { for (size_t i = 0; i < 12; ++i) A.SetString(i, std::to_string(i)); }, "-", "0-4-8", 3},
        {"1 x 4: one item", {1, 4},
         [](host::HostArray& A) { for (size_t i = 0; i < 4; ++i) A.SetString(i, "r" + std::to_string(i)); }, "-", "r0", 1},
        {"2 x 3 x 2: (i, 0, 0)", {2, 3, 2},
         [](host::HostArray& A) { for (size_t i = 0; i < 12; ++i) A.SetLong(i, int32_t(i)); }, "-", "0-6", 0},
        {"a later size of 0 with storage behind it: no element read", {2, 3},
         [](host::HostArray& A) { A.SetString(0, "x").SetString(3, "y"); A.WDim[1] = 0; }, ",", "", 0},
        {"a later size of 0 without storage", {4, 0}, nullptr, ",", "", 0},
        {"a size of 0 after cDims is not counted", {2},
         [](host::HostArray& A) { A.SetLong(0, 5).SetLong(1, 6); A.WDim[1] = 0; }, ",", "5,6", 0},
        {"cDims 0: no items", {2}, [](host::HostArray& A) { A.SetString(0, "x"); A.CDims = 0; }, ",", "", 0},
        {"kinds by bits: string, then long, then float", {4},
         [](host::HostArray& A) {
             A.SetString(0, "s"); A[0].Ainittype = 0x23; A[0].Ax = 1;
             A.SetLong(1, 7); A[1].Ainittype = 0x21; A[1].Aflt = 9.5;
             A.SetFloat(2, 0.5); A[2].Ainittype = 0x120;
             A.SetString(3, "all"); A[3].Ainittype = -1;
         }, ",", "s,7,0.5,all", 2},
        {"three of the longest float texts: the estimate's spare byte used", {3},
         [](host::HostArray& A) { for (size_t i = 0; i < 3; ++i) A.SetFloat(i, -1.7976931348623157e308); }, ",",
         "-1.79769e+308,-1.79769e+308,-1.79769e+308", 0},
        {"no value: the decimal text of Ax", {3},
         [](host::HostArray& A) { A.SetNone(0); A[0].Ax = -42; A.SetNone(1); A[1].Ainittype = WIL_ARRAY; A[1].Ax = 8;
                                  A.SetNone(2); A[2].Ax = 0; A[2].Aflt = 3.25; }, ",", "-42,8,0", 0},
    };
    for (const JoinCase& C : Cases) ExpectJoined(Host, C);
}

struct NumberCase {
    double Value;
    const char* Text;
};

/* The texts "%g" gives in the C locale, whichever C runtime the build has. */
TEST_F(ArrayToList, FloatsAreWrittenAsPercentG) {
    const double Max = std::numeric_limits<double>::max();
    const double Tiny = std::numeric_limits<double>::denorm_min();
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const NumberCase Cases[] = {
        {1e6, "1e+06"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {3, "3"}, {2.5, "2.5"},
        {-2.5, "-2.5"}, {0, "0"}, {-0.0, "-0"}, {100000, "100000"}, {999999, "999999"},
        {999999.5, "1e+06"}, {1234567, "1.23457e+06"}, {123456789, "1.23457e+08"},
        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333"}, {-0.000123456789, "-0.000123457"},
        {1e100, "1e+100"}, {-1e-300, "-1e-300"}, {Max, "1.79769e+308"}, {-Max, "-1.79769e+308"},
        {std::numeric_limits<double>::min(), "2.22507e-308"}, {Tiny, "4.94066e-324"},
        {-Tiny, "-4.94066e-324"}, {Inf, "inf"}, {-Inf, "-inf"}, {NaN, "nan"},
        {std::copysign(NaN, -1.0), "-nan"},
    };
    for (const NumberCase& C : Cases) {
        host::HostArray Array(Host, {1});
        Array.SetFloat(0, C.Value);
        const host::Result R = Join(Host, Array, NoDelimiter);
        EXPECT_EQ(C.Text, R.Text) << "float expected as " << C.Text << ": " << Describe(R);
        ExpectBufferHoldsTheText(R, C.Text);
    }
}

TEST_F(ArrayToList, LongsAreWrittenAsPercentD) {
    const std::pair<int32_t, const char*> Cases[] = {
        {0, "0"}, {-1, "-1"}, {7, "7"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
        {-1000000, "-1000000"},
    };
    for (const auto& C : Cases) {
        host::HostArray Array(Host, {1});
        Array.SetLong(0, C.first);
        const host::Result R = Join(Host, Array, NoDelimiter);
        EXPECT_EQ(C.second, R.Text) << "long expected as " << C.second << ": " << Describe(R);
        ExpectBufferHoldsTheText(R, C.second);
    }
}

/* 65535 of the longest number texts, each counted at 14 bytes with its delimiter: the text
   and its zero byte fill the estimate up to the byte it keeps to spare (the size asked is
   checked on both builds; under the sanitizers any write past the block is caught too). */
TEST_F(ArrayToList, TheLongestNumberTextsFitTheEstimate) {
    const double Longest[] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::denorm_min()};
    for (double Value : Longest) {
        host::HostArray Array(Host, {65535});
        for (size_t i = 0; i < Array.Count(); ++i) Array.SetFloat(i, Value);
        const host::Result R = Join(Host, Array, ",");
        ASSERT_EQ(0, R.Code) << Describe(R);
        EXPECT_EQ(65535u * 14 - 1, R.Text.size());
        EXPECT_EQ(0u, R.Text.find(Value < -1 ? "-1.79769e+308," : "-4.94066e-324,"));
        ExpectBufferHoldsTheText(R, std::to_string(Value));
    }
    host::HostArray Array(Host, {65535});
    for (size_t i = 0; i < Array.Count(); ++i) Array.SetLong(i, INT32_MIN);
    const host::Result R = Join(Host, Array, NoDelimiter);
    EXPECT_EQ(65535u * 12 - 1, R.Text.size()) << Describe(R);
    ExpectBufferHoldsTheText(R, "INT32_MIN without delimiter");
}

/* 65535 items holding one text of 65537 bytes need 65535 x 65538 + 2 bytes, which in 32
   bits is 65536: the text must be refused (913) rather than written into such a buffer. */
TEST_F(ArrayToList, ATextLargerThanABufferIsRefusedWith913) {
    host::HostArray Array(Host, {65535});
    Array.SetString(0, std::string(65537, 'w'));
    // Copying the element copies its string handle, so the long text is set up once and yet the
    // join meets it 65535 times.
    for (size_t i = 1; i < Array.Count(); ++i) Array[i] = Array[0];
    host::Interpreter::ResetAllocations();
    Host.ResetCounters();
    const host::Result R = Join(Host, Array, ",");
    EXPECT_EQ(-3, R.Code) << Describe(R);
    EXPECT_EQ(TXT_NO_MEMORY, R.Text);
    EXPECT_EQ(65535, Host.Count.Fetches) << "the first pass fetches every text";
    // A negative count means that this build doesn't count allocations. Where it does, a single
    // buffer shows that the size was refused before memory for the text was asked for.
    if (host::Interpreter::AllocationCount() >= 0) {
        EXPECT_EQ(1, host::Interpreter::AllocationCount()) << "only the table of kept texts";
    }
    EXPECT_TRUE(zorbeltest::AllScratchReleased());
}

TEST_F(ArrayToList, AFailedFetchOrBufferEndsTheCallAtOnce) {
    // Which buffer comes first depends on the items: with strings it is the table of kept texts
    // and the second is for the joined text; with longs alone there is no table, so the first is
    // for the text. The failing fetch is counted, so failing the second expects 2.
    const std::pair<bool, zorbeltest::WorkerFault> Cases[] = { /* three strings, or three longs */
        {true, {"second fetch fails: the third is never asked for", 2, 0, 0, TXT_NO_STRING_VALUE, 2, 0}},
        {true, {"first fetch fails", 1, 0, 0, TXT_NO_STRING_VALUE, 1, 0}},
        {true, {"no buffer for the kept texts: nothing fetched", 0, 0, 1, TXT_NO_MEMORY, 0, 0}},
        {true, {"no buffer for the text after every fetch", 0, 0, 2, TXT_NO_MEMORY, 3, 0}},
        {false, {"numbers only: no buffer for the text", 0, 0, 1, TXT_NO_MEMORY, 0, 0}},
    };
    for (const auto& C : Cases) {
        host::HostArray Array(Host, {3});
        for (size_t i = 0; i < 3; ++i) C.first ? Array.SetString(i, "t") : Array.SetLong(i, 1);
        std::vector<vipervariable> Args = {Array.Record(), Host.String(",")};
        zorbeltest::ExpectFaultOutcome(Host, FN_ARRAYTOLIST, Args, C.second, Array, "the array");
    }
}

/* Numbers only take the one buffer for the text; string items take a second for their
   kept texts, never more. */
TEST_F(ArrayToList, TakesOneBufferForNumbersAndTwoWithStrings) {
    if (host::Interpreter::AllocationCount() < 0) GTEST_SKIP() << "allocations are counted natively only";
    host::HostArray Numbers(Host, {3});
    // The element without a value is written from Ax and needs no fetch, so it counts with the
    // numbers and calls for no table.
    Numbers.SetLong(0, 1).SetFloat(1, 2).SetNone(2);
    host::HostArray Mixed(Host, {3});
    // Two strings show that the table is one buffer for all of them and not one for each.
    Mixed.SetLong(0, 1).SetString(1, "b").SetString(2, "c");
    const std::pair<host::HostArray*, int> Cases[] = {{&Numbers, 1}, {&Mixed, 2}};
    for (const auto& C : Cases) {
        host::Interpreter::ResetAllocations();
        const host::Result R = Join(Host, *C.first, ",");
        EXPECT_EQ(0, R.Code) << Describe(R);
        EXPECT_EQ(C.second, host::Interpreter::AllocationCount()) << R.Text;
        EXPECT_TRUE(zorbeltest::AllScratchReleased()) << R.Text;
    }
}

}  // namespace
