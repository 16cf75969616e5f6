/* The boundary: a call whose argument records are missing, or not of the kind the function
   table declares, is refused with message 105 before any worker reads them; records of the
   right kind pass. Also the requests that must read nothing they were not given: the special
   requests without a ViperStruct, the queries without a list. */
#include <deque>
#include <functional>

#include "TestHost.h"

using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::Library;

namespace {

const char* const BadParameter = "105:  Zorbel Extender: Missing or invalid parameter.";

/* What a case builds its records from: arrays the interpreter owns for the whole test. */
struct Builder {
    host::Interpreter& Host;
    // A deque leaves its elements where they are when one is added at the end, so a reference or
    // record taken from an earlier array isn't disturbed when a case, such as "array initial
    // value", makes a second one.
    std::deque<host::HostArray> Arrays;

    /* A 1-D array of three longs, or of the given sizes filled with longs. */
    vipervariable Array(std::initializer_list<uint16_t> Dims = {3}) {
        // The values run from the count down to 1, so {3} holds 3 2 1. An ascending sort would
        // visibly reorder them, and ArraysWithoutDimensions relies on these numbers.
        Arrays.emplace_back(Host, Dims);
        host::HostArray& A = Arrays.back();
        for (size_t i = 0; i < A.Count(); ++i) A.SetLong(i, static_cast<int32_t>(A.Count() - i));
        return A.Record();
    }
    /* An array record whose descriptor then gets cDims and, when asked, no storage. */
    vipervariable Shaped(std::initializer_list<uint16_t> Dims, uint8_t CDims, bool NoStorage) {
        vipervariable Record = Array(Dims);
        // resultants2 gives access to the parts of an array record, so the bytes are copied into
        // one, changed and copied back; View must be at least as large as Record for this. The
        // HostArray keeps its elements either way: a null lpBuffer hides the storage from the
        // extender but doesn't free it.
        resultants2 View;
        std::memcpy(&View, &Record, sizeof Record);
        View.cDims = CDims;
        if (NoStorage) View.lpBuffer = nullptr;
        std::memcpy(&Record, &View, sizeof Record);
        return Record;
    }
    vipervariable Text(const std::string& T) { return Host.String(T); }
    static vipervariable Long(int32_t V) { return host::Interpreter::Long(V); }
    static vipervariable Float(double V) { return host::Interpreter::Float(V); }
    // Takes the record by value and changes its type bits alone; value and pointers stay.
    // Typed(B.Text("ab"), 3) therefore still has a readable text, and Typed(B.Array(), 0x103)
    // still leads to its elements.
    static vipervariable Typed(vipervariable Record, int32_t InitType) {
        Record.inittype = InitType;
        return Record;
    }
    // Starts from a complete long record so that the other fields are set, then claims a string
    // and gives none. It is refused where a text is needed and passes where x is read.
    static vipervariable NullText() {
        vipervariable Record = host::Interpreter::Long(0);
        Record.inittype = WIL_STRING;
        Record.lpstr = nullptr;
        return Record;
    }
};

struct BoundaryCase {
    const char* Name;
    int32_t Ident;
    // A function and not a finished list, because the records lead to arrays and strings that
    // belong to the Builder and Host of the running test. Run calls it once per case with a new
    // Builder.
    std::function<std::vector<vipervariable>(Builder&)> Records;
    // False asks for less than success: Run then checks that the message isn't 105, so a call that
    // ends with another error still passes.
    bool Refused;
};

using zorbeltest::FN_ARRAYDUPLICATE;
using zorbeltest::FN_ARRAYIZEBYTES;
using zorbeltest::FN_ARRAYRESIZE;
using zorbeltest::FN_ARRAYSORT;
using zorbeltest::FN_ARRAYSORTNC;
using zorbeltest::FN_ARRAYTOLIST;
using zorbeltest::FN_ZORBELVERSION;

typedef std::vector<vipervariable> Records;

/* The functions whose first argument the table declares an array. */
const int32_t ArrayFunctions[] = {FN_ARRAYSORT, FN_ARRAYSORTNC, FN_ARRAYDUPLICATE,
                                  FN_ARRAYRESIZE, FN_ARRAYTOLIST};

/* Completes a call of an array function around its first record: ArrayResize gets an
   initial value and one size, the others nothing more. */
Records AroundArray(int32_t Ident, const vipervariable& First) {
    // The records are the array, the value for new elements and one size, so this call asks for
    // two elements filled with 0 where the array has none to give.
    if (Ident == FN_ARRAYRESIZE) return {First, Builder::Long(0), Builder::Long(2)};
    return {First};
}

/* First records that no array function may read as an array, and ones it may. */
std::vector<BoundaryCase> FirstArrayCases() {
    struct Shape {
        const char* Name;
        std::function<vipervariable(Builder&)> Make;
        bool Refused;
    };
    // The rules behind the rows: the array bit (0x100) must be set, whatever bits are beside it;
    // cDims may be 5 at most; storage may be missing just when the sizes leave no element. So {3,
    // 0} without storage passes, as 3 x 0 is 0, while {2, 2} without it is refused. With cDims 0
    // the first size still counts, which is why {2} without storage is refused and {0} is not.
    const Shape Shapes[] = {
        {"a long", [](Builder&) { return Builder::Long(3); }, true},
        {"a float", [](Builder&) { return Builder::Float(3); }, true},
        {"a string", [](Builder& B) { return B.Text("abc"); }, true},
        {"a record without value", [](Builder&) { return Builder::Typed(Builder::Long(0), 0); }, true},
        {"cDims 6", [](Builder& B) { return B.Shaped({3}, 6, false); }, true},
        {"cDims 255", [](Builder& B) { return B.Shaped({3}, 255, false); }, true},
        {"3 elements, no storage", [](Builder& B) { return B.Shaped({3}, 1, true); }, true},
        {"2 x 2, no storage", [](Builder& B) { return B.Shaped({2, 2}, 2, true); }, true},
        {"cDims 0 with a first size, no storage", [](Builder& B) { return B.Shaped({2}, 0, true); }, true},
        {"array bit and other bits", [](Builder& B) { return Builder::Typed(B.Array(), 0x103); }, false},
        {"3 elements", [](Builder& B) { return B.Array(); }, false},
        {"5 dimensions", [](Builder& B) { return B.Array({2, 1, 2, 1, 2}); }, false},
        {"no elements, no storage", [](Builder& B) { return B.Shaped({0}, 1, true); }, false},
        {"3 x 0, no storage", [](Builder& B) { return B.Shaped({3, 0}, 2, true); }, false},
        {"cDims 0, no sizes, no storage", [](Builder& B) { return B.Shaped({0}, 0, true); }, false},
        {"cDims 0 with a first size and storage", [](Builder& B) { return B.Shaped({2}, 0, false); }, false},
    };
    std::vector<BoundaryCase> Cases;
    // Each shape is tried with each array function: 16 rows and 5 functions give 80 cases, 45 of
    // them refused.
    for (int32_t Ident : ArrayFunctions)
        for (const Shape& S : Shapes) {
            // The lambda outlives Shapes, which ends with this function, so it must hold its own
            // copy of Make; a captured reference to S would dangle by the time Run calls it.
            // S.Name can be kept as a pointer because it is a string literal.
            auto Make = S.Make;
            Cases.push_back({S.Name, Ident,
                             [Ident, Make](Builder& B) { return AroundArray(Ident, Make(B)); },
                             S.Refused});
        }
    return Cases;
}

/* Presence, the string arguments, and the records read as longs or as any value. */
std::vector<BoundaryCase> OtherCases() {
    // A record is checked for what the function reads from it. A text needs the string bit and a
    // pointer; it may be empty, and other bits beside that one don't matter. A long is taken from
    // x whatever the type says, so a string or an array passes there. Of the functions listed,
    // ArrayResize alone accepts a call without records, and ArrayToList ignores those after the
    // second.
    return {
        {"no records", FN_ZORBELVERSION, [](Builder&) { return Records{}; }, true},
        {"no records", FN_ARRAYSORT, [](Builder&) { return Records{}; }, true},
        {"no records", FN_ARRAYSORTNC, [](Builder&) { return Records{}; }, true},
        {"no records", FN_ARRAYDUPLICATE, [](Builder&) { return Records{}; }, true},
        {"no records", FN_ARRAYIZEBYTES, [](Builder&) { return Records{}; }, true},
        {"no records", FN_ARRAYTOLIST, [](Builder&) { return Records{}; }, true},
        {"no records: sizes count as 0", FN_ARRAYRESIZE, [](Builder&) { return Records{}; }, false},
        {"array and initial value, no size", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), Builder::Long(0)}; }, false},
        {"a long as the only record", FN_ARRAYRESIZE, [](Builder&) { return Records{Builder::Long(0)}; }, true},
        {"string initial value without text", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), Builder::NullText(), Builder::Long(2)}; }, true},
        {"string and long bits, no text", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), Builder::Typed(Builder::NullText(), 3), Builder::Long(2)}; }, true},
        {"string initial value", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), B.Text("x"), Builder::Long(2)}; }, false},
        {"float initial value", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), Builder::Float(1.5), Builder::Long(2)}; }, false},
        {"array initial value", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), B.Array(), Builder::Long(2)}; }, false},
        {"initial value without value", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), Builder::Typed(Builder::Long(0), 0), Builder::Long(2)}; }, false},
        {"sizes in string records: x is read", FN_ARRAYRESIZE,
         [](Builder& B) { return Records{B.Array(), Builder::Long(0), Builder::NullText(), B.Text("7")}; }, false},
        {"a long", FN_ARRAYIZEBYTES, [](Builder&) { return Records{Builder::Long(65)}; }, true},
        {"an array", FN_ARRAYIZEBYTES, [](Builder& B) { return Records{B.Array()}; }, true},
        {"string bit without text", FN_ARRAYIZEBYTES, [](Builder&) { return Records{Builder::NullText()}; }, true},
        {"a text", FN_ARRAYIZEBYTES, [](Builder& B) { return Records{B.Text("abc")}; }, false},
        {"the empty text", FN_ARRAYIZEBYTES, [](Builder& B) { return Records{B.Text("")}; }, false},
        {"string and long bits", FN_ARRAYIZEBYTES, [](Builder& B) { return Records{Builder::Typed(B.Text("ab"), 3)}; }, false},
        {"a long delimiter", FN_ARRAYTOLIST, [](Builder& B) { return Records{B.Array(), Builder::Long(44)}; }, true},
        {"a float delimiter", FN_ARRAYTOLIST, [](Builder& B) { return Records{B.Array(), Builder::Float(1)}; }, true},
        {"a delimiter without text", FN_ARRAYTOLIST, [](Builder& B) { return Records{B.Array(), Builder::NullText()}; }, true},
        {"an array delimiter", FN_ARRAYTOLIST, [](Builder& B) { return Records{B.Array(), B.Array()}; }, true},
        {"a comma", FN_ARRAYTOLIST, [](Builder& B) { return Records{B.Array(), B.Text(",")}; }, false},
        {"an empty delimiter", FN_ARRAYTOLIST, [](Builder& B) { return Records{B.Array(), B.Text("")}; }, false},
        {"seventeen records", FN_ARRAYTOLIST,
         [](Builder& B) {
             // Two used records and 15 more make 17. The last one claims a text it lacks, which
             // would be refused as a delimiter; as the call must pass, nothing after the second
             // record may be checked.
             Records R = {B.Array(), B.Text(",")};
             for (int i = 0; i < 15; ++i) R.push_back(i == 14 ? Builder::NullText() : Builder::Long(i));
             return R;
         }, false},
        {"a third record", FN_ARRAYTOLIST, [](Builder& B) { return Records{B.Array(), B.Text(";"), Builder::NullText()}; }, false},
        {"a string as the direction: x is read", FN_ARRAYSORT, [](Builder& B) { return Records{B.Array(), B.Text("1")}; }, false},
        {"a float as the direction", FN_ARRAYSORTNC, [](Builder& B) { return Records{B.Array(), Builder::Float(1)}; }, false},
        {"a string without text: x is read", FN_ZORBELVERSION, [](Builder&) { return Records{Builder::NullText()}; }, false},
        {"an array: x is read", FN_ZORBELVERSION, [](Builder& B) { return Records{B.Array()}; }, false},
    };
}

class Boundary : public ExtenderTest {
protected:
    /* Runs one case and checks what every refusal, or every pass, must show. */
    void Run(const BoundaryCase& C) {
        // A new Builder for each case, so the comparison at the end deals with the arrays of this
        // case alone. It has to live until then, since Args leads into its arrays.
        Builder B{Host, {}};
        Records Args = C.Records(B);
        const std::vector<host::HostArray> Before(B.Arrays.begin(), B.Arrays.end());
        // Reset after the arguments are made, so that the counts checked below belong to the call
        // alone.
        host::Interpreter::ResetAllocations();
        Host.ResetCounters();
        const host::Result R = Host.Call(C.Ident, Args);
        const std::string Label = std::string("function ") + std::to_string(C.Ident) + ", " +
                                  C.Name + ": " + Describe(R);
        EXPECT_EQ(1, R.Callbacks) << Label;
        EXPECT_FALSE(Host.ArgsChanged) << Label;
        EXPECT_TRUE(zorbeltest::AllScratchReleased()) << Label;
        if (C.Refused) {
            EXPECT_EQ(-1, R.Code) << Label;
            EXPECT_EQ(WIL_STRING, R.Record.inittype) << Label;
            EXPECT_EQ(BadParameter, R.Text) << Label;
            EXPECT_EQ(0, R.Returned) << Label << ": a refused call takes no buffer";
            EXPECT_EQ(0, Host.Count.Fetches + Host.Count.Stores) << Label;
            // The check relies on Host.Call filling the result record with 0xA5 beforehand: a byte
            // that differs was written by the extender. A refusal sets the type but must leave the
            // fields laid out before inittype as they were.
            const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(&R.Record);
            for (size_t i = 0; i < offsetof(vipervariable, inittype); ++i)
                EXPECT_EQ(0xA5, Bytes[i]) << Label << ": byte " << i << " of the result";
        } else {
            EXPECT_NE(105, R.MessageNumber()) << Label;
        }
        if (C.Ident == FN_ARRAYSORT || C.Ident == FN_ARRAYSORTNC) return; /* sorted in place */
        for (size_t a = 0; a < Before.size(); ++a) {
            // A vector without elements may give a null data(), which memcmp must not be handed
            // even for 0 bytes.
            if (Before[a].Elements.empty()) continue;
            EXPECT_EQ(0, std::memcmp(Before[a].Elements.data(), B.Arrays[a].Elements.data(),
                                     Before[a].Elements.size() * sizeof(arrayvariable)))
                << Label << ": array " << a << " changed";
        }
    }
};

TEST_F(Boundary, FirstArgumentsReadAsArrays) {
    for (const BoundaryCase& C : FirstArrayCases()) Run(C);
}

TEST_F(Boundary, PresenceStringsLongsAndValuesOfAnyKind) {
    for (const BoundaryCase& C : OtherCases()) Run(C);
}

/* A list of records that isn't there holds none, whatever the count says. */
TEST_F(Boundary, AMissingListOfRecordsHoldsNone) {
    for (int32_t Ident = FN_FIRST; Ident <= FN_LAST; ++Ident) {
        if (Ident == FN_ARRAYRESIZE) continue; /* reads no record: its sizes count as 0 */
        vipervariable Return;
        // Filled so that the last check can tell whether x was written: it must still read
        // 0xA5A5A5A5, although the type has become WIL_STRING.
        std::memset(&Return, 0xA5, sizeof Return);
        int32_t HostLong = 0;
        // The export is called directly, since Host.Call takes a vector of records. The eighth
        // argument is the list and the ninth its count: null with 3 must be treated like no
        // records at all.
        const int32_t Released = Library().Call(nullptr, nullptr, 7, Ident,
                                                &host::Interpreter::ResultCallback, &Host.Viper,
                                                &HostLong, nullptr, 3, &Return);
        const std::string Label = "function " + std::to_string(Ident);
        EXPECT_EQ(0, Released) << Label;
        EXPECT_EQ(WIL_STRING, Return.inittype) << Label;
        EXPECT_EQ(0xA5A5A5A5u, static_cast<uint32_t>(Return.x)) << Label;
    }
}

// One special request. WithRecord says whether a tableinfo is passed, Index goes where an ordinary
// call has its count of records, and Expected is the export's own return value.
struct SpecialCase {
    int32_t Ident;
    bool WithRecord;
    int32_t Index;
    int32_t Expected;
};

/* The special requests answer without a ViperStruct, a callback or a result record. */
TEST(SpecialRequests, ReadNothingTheyWereNotGiven) {
    // For request -2 an index from 0 to FunctionCount - 1 gives 1 and one outside gives 0, with a
    // record or without. The last row shows that the low 16 bits choose the request: 0x7000FFFE
    // ends in 0xFFFE, which as a signed 16-bit number is -2.
    const SpecialCase Cases[] = {
        {-3, false, 0, 1},  {-1, false, 0, 7},  {-2, true, 0, 1},
        {-2, true, FunctionCount - 1, 1},  {-2, true, FunctionCount, 0},
        {-2, true, FunctionCount + 1, 0},  {-2, true, -1, 0},   {-2, true, INT32_MIN, 0},
        {-2, true, INT32_MAX, 0}, {-2, false, 2, 1}, {-2, false, FunctionCount, 0},
        {static_cast<int32_t>(0x7000FFFE), true, 1, 1} /* low half -2 */,
    };
    for (const SpecialCase& C : Cases) {
        tableinfo Row;
        std::memset(&Row, 0xA5, sizeof Row);
        vipervariable* Record = C.WithRecord ? reinterpret_cast<vipervariable*>(&Row) : nullptr;
        // Callback, ViperStruct and result are all null, so a request that used one of them would
        // crash the test.
        EXPECT_EQ(C.Expected, Library().Call(nullptr, nullptr, 0, C.Ident, nullptr, nullptr,
                                             nullptr, Record, C.Index, nullptr))
            << "request " << C.Ident << ", index " << C.Index;
    }
}

struct QueryCase {
    int32_t Query;
    bool WithList;
    int32_t Count;
    int32_t Expected;
};

/* The queries: no list, or a count that gives no room, reads and writes nothing. */
TEST(Queries, TolerateMissingListsAndCounts) {
    // There is no room in two ways: no list, even with a count of INT32_MAX, or a list with a
    // count of 0 or less. Query 1 still answers 20100 and query 2 gives -1. The row {3, true, 4,
    // 0} does offer room for four, yet that query must write nothing either.
    const QueryCase Cases[] = {
        {2, false, 1, -1},     {2, false, INT32_MAX, -1}, {2, false, -1, -1}, {2, true, 0, -1},
        {2, true, -5, -1},     {1, false, 20, 20100},     {1, false, -1, 20100},
        {1, true, 0, 20100},   {1, true, INT32_MIN, 20100}, {0, false, 5, 0},  {3, true, 4, 0},
    };
    for (const QueryCase& C : Cases) {
        int32_t List[4];
        std::memset(List, 0xA5, sizeof List);
        EXPECT_EQ(C.Expected, Library().Query(C.Query, C.WithList ? List : nullptr, C.Count))
            << "query " << C.Query << ", count " << C.Count;
        const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(List);
        // ASSERT ends the test at the first changed byte, where EXPECT could report one overwrite
        // up to 16 times.
        for (size_t i = 0; i < sizeof List; ++i)
            ASSERT_EQ(0xA5, Bytes[i]) << "query " << C.Query << ", count " << C.Count;
    }
}

}  // namespace

namespace {

/* What each function makes of an array record without dimensions (cDims 0) whose first
   size is 3 and whose storage holds those three elements. */
TEST_F(Boundary, ArraysWithoutDimensions) {
    const struct {
        int32_t Ident;
        const char* Expected;
    } Cases[] = {
        {FN_ARRAYSORT, "long 1, storage 3 2 1"},      /* nothing to sort */
        {FN_ARRAYSORTNC, "long 1, storage 3 2 1"},
        {FN_ARRAYDUPLICATE, "array 0 dims, 3 2 1"},   /* the first size counts */
        {FN_ARRAYRESIZE, "array 1 dims, 9 9 9 9"},    /* shares no dimension: all filled */
        {FN_ARRAYTOLIST, "text \"\""},                /* no items */
    };
    for (const auto& C : Cases) {
        Builder B{Host, {}};
        Records Args = {B.Shaped({3}, 0, false)};
        if (C.Ident == FN_ARRAYRESIZE) {
            Args.push_back(Builder::Long(9));
            Args.push_back(Builder::Long(4));
        }
        const host::Result R = Host.Call(C.Ident, Args);
        std::string Got;
        if (R.Record.inittype == WIL_LONG) Got = "long " + std::to_string(R.Record.x) + ", storage";
        if (R.Record.inittype == WIL_STRING) Got = "text \"" + R.Text + "\"";
        if (R.Record.inittype == WIL_ARRAY) Got = "array " + std::to_string(R.CDims) + " dims,";
        // A sort answers with a long, so its effect has to be read from the argument's own
        // storage; an array result is shown by its own elements. FN_ARRAYSORT gives "long 1,
        // storage" and then " 3 2 1", which proves that the order was left alone.
        const std::vector<arrayvariable>& Shown =
            R.Record.inittype == WIL_ARRAY ? R.Elements : B.Arrays[0].Elements;
        if (R.Record.inittype != WIL_STRING)
            for (const arrayvariable& E : Shown) Got += " " + std::to_string(E.Ax);
        EXPECT_EQ(C.Expected, Got) << "function " << C.Ident << ": " << Describe(R);
        EXPECT_EQ(0, R.Code) << "function " << C.Ident;
        EXPECT_TRUE(zorbeltest::AllScratchReleased()) << "function " << C.Ident;
    }
}

}  // namespace
