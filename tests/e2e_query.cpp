/* WILExtenderQuery through the export: name and version (query 1), interface version
   (query 2), every other query code, and the low 16 bits of the query slot. */
#include "TestHost.h"

using zorbeltest::Library;

namespace {

struct NameCase {
    const char* Label;
    int32_t Count;
    const char* Expected;
};

TEST(Query, NameIsCutToTheBufferAndVersionIsReturned) {
    // The name has 19 characters, so 20 is the smallest count that holds it with its zero. A count
    // of 7 leaves room for the six letters of "Zorbel" and the zero.
    const NameCase Cases[] = {
        {"whole name, exact fit", 20, "Zorbel WIL Extender"},
        {"large buffer", 256, "Zorbel WIL Extender"},
        {"seven characters", 7, "Zorbel"},
        {"room for the zero only", 1, ""},
    };
    for (const NameCase& C : Cases) {
        char Buffer[300];
        std::memset(Buffer, 0xA5, sizeof Buffer);
        EXPECT_EQ(20100, Library().Query(1, Buffer, C.Count)) << C.Label;
        EXPECT_STREQ(C.Expected, Buffer) << C.Label;
        // Index of the first byte behind the closing zero. For count 7 it is Buffer[7], the first
        // byte outside the space offered; for count 256 it is Buffer[20], so the unused rest is
        // not padded either.
        const size_t Written = std::strlen(C.Expected) + 1;
        EXPECT_EQ(static_cast<char>(0xA5), Buffer[Written]) << C.Label << ": wrote past the name";
    }
}

TEST(Query, NameQueryWithoutBufferWritesNothing) {
    EXPECT_EQ(20100, Library().Query(1, nullptr, 20));
    char Buffer[8];
    std::memset(Buffer, 0xA5, sizeof Buffer);
    // A count of 0 or less works like a missing buffer: not even a closing zero is written, yet
    // the version is still returned.
    EXPECT_EQ(20100, Library().Query(1, Buffer, 0));
    EXPECT_EQ(20100, Library().Query(1, Buffer, -5));
    for (char C : Buffer) EXPECT_EQ(static_cast<char>(0xA5), C);
}

TEST(Query, OnlyTheLow16BitsOfTheCodeCount) {
    char Buffer[32];
    EXPECT_EQ(20100, Library().Query(0x7FFF0001, Buffer, sizeof Buffer));
    EXPECT_STREQ("Zorbel WIL Extender", Buffer);
    int32_t Offered[] = {2};
    EXPECT_EQ(2, Library().Query(static_cast<int32_t>(0xABCD0002u), Offered, 1));
    EXPECT_EQ(0, Library().Query(0x00010000, Buffer, sizeof Buffer)) << "low half 0";
}

struct InterfaceCase {
    const char* Label;
    std::vector<int32_t> Offered;
    int32_t Expected;
};

TEST(Query, InterfaceVersionTwoIsFoundAnywhereInTheList) {
    const InterfaceCase Cases[] = {
        {"1, 2", {1, 2}, 2},   {"3, 2", {3, 2}, 2},   {"2 alone", {2}, 2},
        {"1, 3", {1, 3}, -1},  {"empty", {}, -1},     {"2 after many", {0, 1, 3, 4, 5, 2}, 2},
    };
    for (const InterfaceCase& C : Cases) {
        // The cases are const, so the list is copied before it grows. The added 2 also gives the
        // empty case a real pointer with count 0; the null list is tested separately below.
        std::vector<int32_t> List = C.Offered;
        List.push_back(2); /* a 2 just past the count must not be seen */
        EXPECT_EQ(C.Expected, Library().Query(2, List.data(), static_cast<int32_t>(C.Offered.size())))
            << C.Label;
    }
    EXPECT_EQ(-1, Library().Query(2, nullptr, 3)) << "no list";
    // The 2 stands in the very first place, so finding it would show that the count was ignored.
    int32_t Two = 2;
    EXPECT_EQ(-1, Library().Query(2, &Two, 0)) << "count 0";
    EXPECT_EQ(-1, Library().Query(2, &Two, -1)) << "negative count";
}

TEST(Query, OtherCodesAnswerZeroAndTouchNothing) {
    for (int32_t Code : {0, 3, -1, 4, 0x7FFF, -32768}) {
        char Buffer[32];
        std::memset(Buffer, 0xA5, sizeof Buffer);
        EXPECT_EQ(0, Library().Query(Code, Buffer, sizeof Buffer)) << "query " << Code;
        for (char C : Buffer) ASSERT_EQ(static_cast<char>(0xA5), C) << "query " << Code;
    }
}

}  // namespace
