/* Element addressing, element kinds, and the two string requests, against the stand-in
   host's string store (linked in, no library loading). */
#include <gtest/gtest.h>

#include <cstring>

#include "ArrayAccess.h"
#include "Interpreter.h"
#include "ZorbelStrings.h"

namespace {

// Builds an array record around Storage, which is borrowed and may be null when only sizes matter.
// Sizes not given stay 0, and an empty list gives cDims 0; more sizes than wDim holds would write
// past it.
resultants2 Descriptor(std::initializer_list<uint16_t> Dims, arrayvariable* Storage) {
    resultants2 A;
    std::memset(&A, 0, sizeof A);
    int d = 0;
    for (uint16_t Size : Dims) A.wDim[d++] = Size;
    A.cDims = static_cast<uint8_t>(Dims.size());
    A.inittype = WIL_ARRAY;
    A.lpBuffer = Storage;
    return A;
}

// One call of ArrayElement, which takes five subscripts whatever the number of dimensions, so S is
// filled up with values that should not count.
struct ElementCase {
    const char* Label;
    std::initializer_list<uint16_t> Dims;
    uint16_t S[5];
    long Expected; /* element number, or -1 for none */
};

// The last subscript runs fastest: in 3x4, (2,1) is 2 * 4 + 1 = 9, and in 2x3x4, (1,2,3) is (1 * 3
// + 2) * 4 + 3 = 23. Each subscript is checked against its own size, so (0,4) is refused although
// 4 is a valid element number. Subscripts beyond cDims are ignored; with no dimensions at all the
// answer is element 0.
TEST(ArrayElement, AddressesRowMajorAndRefusesOutOfRange) {
    static arrayvariable Storage[4096];
    const ElementCase Cases[] = {
        {"3x4 (2,1)", {3, 4}, {2, 1, 0, 0, 0}, 9},
        {"3x4 (1,0)", {3, 4}, {1, 0, 0, 0, 0}, 4},
        {"3x4 (1,2)", {3, 4}, {1, 2, 0, 0, 0}, 6},
        {"3x4 (3,0)", {3, 4}, {3, 0, 0, 0, 0}, -1},
        {"3x4 (0,4)", {3, 4}, {0, 4, 0, 0, 0}, -1},
        {"5, trailing ignored", {5}, {4, 7, 7, 7, 7}, 4},
        {"5, 65535", {5}, {65535, 0, 0, 0, 0}, -1},
        {"size 0", {0}, {0, 0, 0, 0, 0}, -1},
        {"2x3x4 (1,2,3)", {2, 3, 4}, {1, 2, 3, 0, 0}, 23},
        {"2x2x2x2x2 (1,1,1,1,1)", {2, 2, 2, 2, 2}, {1, 1, 1, 1, 1}, 31},
        {"4x0 (1,0)", {4, 0}, {1, 0, 0, 0, 0}, -1},
        {"cDims 0", {}, {9, 9, 9, 9, 9}, 0},
    };
    for (const ElementCase& C : Cases) {
        resultants2 A = Descriptor(C.Dims, Storage);
        arrayvariable* E = ArrayElement(&A, C.S[0], C.S[1], C.S[2], C.S[3], C.S[4]);
        if (C.Expected < 0)
            EXPECT_EQ(nullptr, E) << C.Label;
        else
            EXPECT_EQ(Storage + C.Expected, E) << C.Label << ": got element " << (E ? E - Storage : -1);
    }
}

TEST(ArrayElement, CountsNoMoreThanFiveDimensions) {
    static arrayvariable Storage[64];
    resultants2 A = Descriptor({2, 2, 2, 2, 2}, Storage);
    A.cDims = 200; /* a corrupt count must not make it read past wDim */
    // The count is taken as five: the last element is 2^5 - 1 = 31 and the total 32, just as with
    // cDims 5.
    EXPECT_EQ(Storage + 31, ArrayElement(&A, 1, 1, 1, 1, 1));
    EXPECT_EQ(32u, ArrayElementCount(&A));
}

// A wrapped count would look small or empty, so a product too big for 64 bits becomes UINT64_MAX.
// 8192 is 2^13 and 4096 is 2^12, so the first case is 2^(4 * 13 + 12) = 2^64, which would wrap to
// exactly 0. 65535^4 lies just below the limit and must come out exact, and a size of 0 makes the
// count 0.
TEST(ArrayElementCount, SaturatesInsteadOfWrapping) {
    const struct {
        const char* Label;
        std::initializer_list<uint16_t> Dims;
        uint64_t Expected;
    } Cases[] = {
        {"2^64 wraps to 0 in 64 bits", {8192, 8192, 8192, 8192, 4096}, UINT64_MAX},
        {"65535^5", {65535, 65535, 65535, 65535, 65535}, UINT64_MAX},
        {"65535^4 fits", {65535, 65535, 65535, 65535}, 18445618199572250625ull},
        {"a fifth size of 0", {65535, 65535, 65535, 65535, 0}, 0},
    };
    for (const auto& C : Cases) {
        const resultants2 A = Descriptor(C.Dims, nullptr);
        EXPECT_EQ(C.Expected, ArrayElementCount(&A)) << C.Label;
    }
}

// The first matching bit decides: 0x23 has all three and gives 2, 0x21 gives 1, and 0x20 is
// reported only when it stands without the other two. Bits outside these, as in 0x140, give -1.
TEST(ArrayItemType, TestsStringThenLongThenFloat) {
    const struct {
        int32_t Bits;
        int32_t Expected;
    } Cases[] = {{0x03, 2}, {0x21, 1}, {0x20, 0x20}, {0, -1}, {0x100, -1}, {0x02, 2},
                 {0x23, 2}, {-1, 2},   {0x01, 1},   {0x140, -1}};
    for (const auto& C : Cases) {
        arrayvariable E;
        std::memset(&E, 0, sizeof E);
        E.Ainittype = C.Bits;
        EXPECT_EQ(C.Expected, ArrayItemType(&E)) << "bits 0x" << std::hex << C.Bits;
    }
}

class StringRequests : public ::testing::Test {
protected:
    // An empty Extender will do, since these tests call the linked functions directly and need
    // only the host's services.
    StringRequests() : Host(host::Extender()) {
        // The fill makes every field that is not set below hold garbage rather than a convenient
        // zero.
        std::memset(&Common, 0xA5, sizeof Common);
        Common.lpfnDllServices = Host.Viper.lpfnDllServices;
        Common.hBatData = Host.Viper.hBatData;
        Common.ErrorType = ERRTYPE_SCRIPT;
        Common.Type = RESULT_LONG;
    }
    host::Interpreter Host;
    xCommonStruct Common;
};

TEST_F(StringRequests, FetchReturnsTheStoresText) {
    arrayvariable E;
    std::memset(&E, 0, sizeof E);
    E.Ainittype = WIL_STRING;
    E.Astrptr = Host.MakeString("hello");
    const char* Text = GetArrayString(&Common, &E);
    ASSERT_NE(nullptr, Text);
    EXPECT_STREQ("hello", Text);
    EXPECT_EQ(1, Host.Count.Fetches);
    EXPECT_EQ(0, Host.Count.NullTextArguments);
    // Type still has the value the constructor gave it; an error would have turned it into
    // RESULT_ERROR.
    EXPECT_EQ(RESULT_LONG, Common.Type) << "success records nothing";
}

TEST_F(StringRequests, FailedFetchRecords103WithCodeMinus3) {
    arrayvariable E;
    std::memset(&E, 0, sizeof E);
    E.Astrptr = Host.MakeString("x");
    // The string exists in the store, so the failure comes from the planned fault alone, on the
    // first fetch.
    Host.FailFetchAt(1);
    EXPECT_EQ(nullptr, GetArrayString(&Common, &E));
    EXPECT_EQ(RESULT_ERROR, Common.Type);
    EXPECT_EQ(IDS_NO_STRING_VALUE, Common.Long);
    EXPECT_EQ(ERRTYPE_SERVICE, Common.ErrorType);
}

TEST_F(StringRequests, StoreSetsExactlyTypeAndHandle) {
    arrayvariable E;
    // The pattern makes a stray write to Aflt or Ax visible, and the type 0x21 set next differs
    // from WIL_STRING, so the change of type shows too. The type must be replaced, not have a bit
    // added.
    std::memset(&E, 0x5A, sizeof E);
    E.Ainittype = 0x21;
    const arrayvariable Before = E;
    const uint32_t Handle = PutArrayString(&Common, &E, "new text");
    // 0 is the answer of a failed store, so a good handle is never 0.
    ASSERT_NE(0u, Handle);
    EXPECT_EQ(WIL_STRING, E.Ainittype);
    EXPECT_EQ(Handle, E.Astrptr);
    EXPECT_EQ(0, std::memcmp(&Before.Aflt, &E.Aflt, sizeof E.Aflt)) << "Aflt written";
    EXPECT_EQ(Before.Ax, E.Ax) << "Ax written";
    ASSERT_NE(nullptr, Host.StringOf(Handle));
    EXPECT_EQ("new text", *Host.StringOf(Handle));
    EXPECT_EQ(1, Host.Count.Stores);
    EXPECT_EQ(0, Host.Count.NullTextArguments);
}

TEST_F(StringRequests, FailedStoreLeavesTheElementAndRecords104) {
    arrayvariable E;
    std::memset(&E, 0x5A, sizeof E);
    E.Ainittype = 0x21;
    const arrayvariable Before = E;
    Host.FailStoreAt(1);
    EXPECT_EQ(0u, PutArrayString(&Common, &E, "x"));
    // The whole element is compared: a type changed to WIL_STRING without a new handle would make
    // the old bytes of Astrptr pass for one.
    EXPECT_EQ(0, std::memcmp(&Before, &E, sizeof E));
    EXPECT_EQ(RESULT_ERROR, Common.Type);
    EXPECT_EQ(IDS_NO_NEW_STRING, Common.Long);
    EXPECT_EQ(ERRTYPE_SERVICE, Common.ErrorType);
}

}  // namespace
