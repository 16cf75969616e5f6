/* WILExtender2 through the export: special requests, the table enumeration, ZorbelVersion,
   unknown function numbers, and what an error delivery leaves in the result record. */
#include "TestHost.h"

using zorbeltest::ExtenderTest;
using zorbeltest::Library;

namespace {

/* Calls the export directly with the given request and table record. */
int32_t Request(host::Interpreter& Host, int32_t Ident, void* Record, int32_t Index,
                int* Callbacks = nullptr) {
    vipervariable Return;
    // Every byte starts as 0xA5, so an inittype that the call did not write reads as 0xA5A5A5A5,
    // the mark looked for afterwards.
    std::memset(&Return, 0xA5, sizeof Return);
    int32_t HostLong = 0;
    const host::Result Before;
    const int32_t Answer = Library().Call(nullptr, nullptr, 0, Ident, &host::Interpreter::ResultCallback,
                                          &Host.Viper, &HostLong, static_cast<vipervariable*>(Record),
                                          Index, &Return);
    // Callbacks receives a flag, not a count: 0 while inittype still holds the fill pattern, 1
    // once anything has replaced it.
    if (Callbacks) *Callbacks = Return.inittype == static_cast<int32_t>(0xA5A5A5A5) ? 0 : 1;
    return Answer;
}

using Dispatcher = ExtenderTest;

TEST_F(Dispatcher, SpecialRequestsAnswerWithoutCallbackOrRequests) {
    // -1 is neither of the two values Request stores, so the first check for 0 also shows that the
    // flag was set.
    int Callbacks = -1;
    EXPECT_EQ(1, Request(Host, -3, nullptr, 0, &Callbacks));
    EXPECT_EQ(0, Callbacks);
    EXPECT_EQ(7, Request(Host, -1, nullptr, 0, &Callbacks));
    EXPECT_EQ(0, Callbacks);
    EXPECT_EQ(0, Host.Count.Fetches + Host.Count.Stores + Host.Count.OtherRequests);
}

TEST_F(Dispatcher, SpecialRequestsReadNothingOfTheViperStruct) {
    vipervariable Return;
    std::memset(&Return, 0xA5, sizeof Return);
    // The callback, the viper struct, the host long and the record are all null. An export that
    // read through one of them before it recognised the special number would crash here instead of
    // answering 1.
    EXPECT_EQ(1, Library().Call(nullptr, nullptr, 0, -3, nullptr, nullptr, nullptr, nullptr, 0, &Return));
    EXPECT_EQ(7, Library().Call(nullptr, nullptr, 0, -1, nullptr, nullptr, nullptr, nullptr, 0, &Return));
    // Request -2 writes to its record, so this call needs a real one. The export's parameter is
    // typed as a vipervariable pointer but carries a tableinfo for this request, hence the cast.
    tableinfo Row;
    EXPECT_EQ(1, Library().Call(nullptr, nullptr, 0, -2, nullptr, nullptr, nullptr,
                                reinterpret_cast<vipervariable*>(&Row), 0, &Return));
}

// One table row as request -2 must deliver it. Index selects the row, Ident is the number the
// function is later called by, and Name is compared with delim exactly, including its case.
struct RowCase {
    int32_t Index;
    int32_t Ident;
    int64_t Mask;
    int32_t Param1;
    const char* Name;
};

TEST_F(Dispatcher, EnumerationDeliversEveryRowLowerCased) {
    const RowCase Rows[] = {
        {0, 10, 0x00, 0x0001, "zorbelversion"}, {1, 11, 0x03, 0x0101, "arraysort"},
        {2, 12, 0x03, 0x0101, "arraysortnc"},   {3, 13, 0x03, 0x0001, "arrayduplicate"},
        {4, 14, 0xF3, 0x0403, "arrayresize"},   {5, 15, 0x01, 0x0001, "arrayizebytes"},
        {6, 16, 0x13, 0x0101, "arraytolist"},
    };
    // A function added without a row case stops the build, so no row can go untested unnoticed.
    static_assert(sizeof Rows / sizeof Rows[0] == FunctionCount, "a row case for every function");
    for (const RowCase& C : Rows) {
        tableinfo Row;
        std::memset(&Row, 0xA5, sizeof Row);
        ASSERT_EQ(1, Request(Host, -2, &Row, C.Index)) << "index " << C.Index;
        EXPECT_EQ(C.Ident, Row.ident) << "index " << C.Index;
        EXPECT_EQ(2, Row.type) << "index " << C.Index;
        EXPECT_EQ(C.Mask, Row.ulMask) << "index " << C.Index;
        EXPECT_EQ(C.Param1, Row.param1) << "index " << C.Index;
        EXPECT_STREQ(C.Name, Row.delim) << "index " << C.Index;
        const size_t Length = std::strlen(C.Name);
        // The size counts the characters without the closing zero: 13 for "zorbelversion".
        EXPECT_EQ(static_cast<int16_t>(Length), Row.size) << "index " << C.Index;
        const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(&Row);
        // Starts behind the closing zero: "arraysort" has nine characters, so its first checked
        // byte is delim + 10. The rest must keep the fill, which means the delivery may not clear
        // or pad the name field.
        for (size_t i = offsetof(tableinfo, delim) + Length + 1; i < sizeof Row; ++i)
            ASSERT_EQ(0xA5, Bytes[i]) << "index " << C.Index << ": byte " << i << " written";
    }
    EXPECT_EQ(0, Host.Count.Fetches + Host.Count.Stores);
}

TEST_F(Dispatcher, EnumerationEndsAtTheTerminatorAndOutsideTheTable) {
    // The rows are 0 to 6, so FunctionCount, 7, is the first index past them and ends the
    // enumeration. The negative values need a check of their own, because they pass a test of the
    // upper end alone.
    for (int32_t Index : {FunctionCount, FunctionCount + 1, 100, -1, -100}) {
        tableinfo Row;
        std::memset(&Row, 0xA5, sizeof Row);
        EXPECT_EQ(0, Request(Host, -2, &Row, Index)) << "index " << Index;
        const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(&Row);
        for (size_t i = 0; i < sizeof Row; ++i) ASSERT_EQ(0xA5, Bytes[i]) << "index " << Index;
    }
    // The index alone decides the answer: row 3 exists and gives 1 even with nowhere to write it,
    // while index 7 gives 0.
    EXPECT_EQ(1, Request(Host, -2, nullptr, 3)) << "a null record for a function's row";
    EXPECT_EQ(0, Request(Host, -2, nullptr, FunctionCount));
}

TEST_F(Dispatcher, HostFindsFunctionsByNameIgnoringCase) {
    EXPECT_EQ(static_cast<size_t>(FunctionCount), Host.Functions().size());
    // 11 is the ident delivered in row 1, so the name found here leads to the same number as the
    // enumeration.
    EXPECT_EQ(11, Host.FindFunction("ARRAYSORT"));
    EXPECT_EQ(FN_ARRAYTOLIST, Host.FindFunction("ArrayToList"));
    // The name begins with all of "ArraySort", so a lookup that compared only the beginning would
    // find 11 here.
    EXPECT_EQ(-1, Host.FindFunction("ArraySorted"));
}

struct VersionCase {
    int32_t Argument;
    int32_t InitType;
    int32_t Code;
    int32_t Expected; /* the long, or the message number */
};

TEST_F(Dispatcher, ZorbelVersionAnswersByItsArgument) {
    // The argument counts with all its 32 bits: 0x10000 is an error, although its low half, 0,
    // would answer 20100. Function numbers differ, as their high half is ignored.
    const VersionCase Cases[] = {
        {0, WIL_LONG, 0, 20100}, {1, WIL_LONG, 0, FunctionCount},   {2, WIL_LONG, 0, 0},
        {3, WIL_LONG, -1, 101},  {-1, WIL_LONG, -1, 101}, {0x10000, WIL_LONG, -1, 101},
        {1, WIL_STRING, 0, FunctionCount} /* x is read whatever the type */,
    };
    for (const VersionCase& C : Cases) {
        vipervariable Arg = host::Interpreter::Long(C.Argument);
        // Only the type is replaced and x keeps the argument, so the last case is a record marked
        // as a string with 1 in x.
        Arg.inittype = C.InitType;
        std::vector<vipervariable> Args = {Arg};
        const host::Result R = Host.Call(zorbeltest::FN_ZORBELVERSION, Args);
        const std::string Label = "ZorbelVersion(" + std::to_string(C.Argument) + "): " + zorbeltest::Describe(R);
        EXPECT_EQ(1, R.Callbacks) << Label;
        EXPECT_EQ(C.Code, R.Code) << Label;
        if (C.Code == 0) {
            EXPECT_EQ(WIL_LONG, R.Record.inittype) << Label;
            EXPECT_EQ(C.Expected, R.Record.x) << Label;
        } else {
            EXPECT_EQ("101:  Invalid parameter for ZorbVersion", R.Text) << Label;
        }
        EXPECT_EQ(0, R.Returned) << Label << ": no scratch buffer was taken";
        EXPECT_EQ(0x5EED, R.PassThrough) << Label;
        EXPECT_TRUE(R.SameViperStruct) << Label;
        EXPECT_FALSE(Host.ArgsChanged) << Label;
    }
}

TEST_F(Dispatcher, UnknownFunctionNumbersGiveError100) {
    // The list takes the neighbours of the valid range on both sides, the number just below the
    // special requests -1 to -3, and both ends of the signed 16-bit range.
    for (int32_t Ident : {0, FN_FIRST - 1, FN_LAST + 1, -4, 32767, -32768, 0x10000 /* low half 0 */}) {
        std::vector<vipervariable> Args = {host::Interpreter::Long(0)};
        const host::Result R = Host.Call(Ident, Args);
        const std::string Label = "function " + std::to_string(Ident) + ": " + zorbeltest::Describe(R);
        EXPECT_EQ(1, R.Callbacks) << Label;
        EXPECT_EQ(-1, R.Code) << Label;
        EXPECT_EQ(WIL_STRING, R.Record.inittype) << Label;
        EXPECT_EQ("100:  Zorbel Extender: Unknown Function.", R.Text) << Label;
        EXPECT_EQ(0, R.Returned) << Label;
    }
}

TEST_F(Dispatcher, OnlyTheLow16BitsOfTheFunctionNumberCount) {
    std::vector<vipervariable> Args = {host::Interpreter::Long(1)};
    // The low half is 0x000A, or 10, the number of ZorbelVersion. Argument 1 then asks for the
    // function count, 7.
    const host::Result R = Host.Call(0x7ABC000A, Args);
    EXPECT_EQ(0, R.Code) << zorbeltest::Describe(R);
    EXPECT_EQ(7, R.Record.x);
}

TEST_F(Dispatcher, AnErrorLeavesFltAndXAsTheInterpreterPassedThem) {
    // 5 lies outside the accepted arguments 0 to 2, which forces the error path.
    std::vector<vipervariable> Args = {host::Interpreter::Long(5)};
    const host::Result R = Host.Call(zorbeltest::FN_ZORBELVERSION, Args);
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(&R.Record);
    for (size_t i = 0; i < offsetof(vipervariable, inittype); ++i)
        EXPECT_EQ(0xA5, Bytes[i]) << "byte " << i << " of the result record";
    EXPECT_EQ(WIL_STRING, R.Record.inittype);
}

TEST_F(Dispatcher, ALongResultLeavesFltAlone) {
    std::vector<vipervariable> Args = {host::Interpreter::Long(0)};
    const host::Result R = Host.Call(zorbeltest::FN_ZORBELVERSION, Args);
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(&R.Record);
    // The two loops together leave out only the bytes from x up to lpstr, where the long and its
    // type go. A record cleared or copied as a whole would fail in one of them.
    for (size_t i = 0; i < offsetof(vipervariable, x); ++i) EXPECT_EQ(0xA5, Bytes[i]) << "byte " << i;
    for (size_t i = offsetof(vipervariable, lpstr); i < sizeof R.Record; ++i)
        EXPECT_EQ(0xA5, Bytes[i]) << "byte " << i;
}

}  // namespace
