/* The module handle, string loads from the string table, and AtoL. */
#include <gtest/gtest.h>

#include <cstring>

#include "ExpectedStrings.h"
#include "Resources.h"
#include "ZorbelStrings.h"

namespace {

// Reading stops at the first character that is no digit, and neither a blank nor a sign is
// skipped, so " 5" and "-5" both give 0. Overflow wraps at 32 bits: 2147483648 gives INT32_MIN.
TEST(AtoL, ReadsLeadingDigitsOnly) {
    const struct {
        const char* Text;
        int32_t Expected;
    } Cases[] = {{"20100", 20100}, {"", 0},   {"12a", 12},  {" 5", 0},
                 {"+5", 0},        {"-5", 0}, {"007", 7},   {"4294967297", 1},
                 {"2147483648", INT32_MIN}};
    for (const auto& C : Cases) EXPECT_EQ(C.Expected, AtoL(C.Text)) << "\"" << C.Text << "\"";
}

TEST(StringTable, EveryTextLoadsThroughTheModuleHandle) {
    // Stops the test here, since the loads below need the handle.
    ASSERT_NE(nullptr, hinstDLL) << "DllMain did not run at load";
    for (const zorbeltest::ExpectedString& C : zorbeltest::ExpectedStrings) {
        char Buffer[128];
        std::memset(Buffer, 0xA5, sizeof Buffer);
        // The result is the length without the terminator, so Buffer must have room for the
        // longest text plus one byte.
        EXPECT_EQ(static_cast<int>(std::strlen(C.Text)), LoadLibraryString(C.Id, Buffer, sizeof Buffer))
            << "string " << C.Id;
        EXPECT_STREQ(C.Text, Buffer) << "string " << C.Id;
        if (C.Id < 1000) {
            char Prefix[8];
            std::snprintf(Prefix, sizeof Prefix, "%u:  ", C.Id);
            EXPECT_EQ(0, std::strncmp(Buffer, Prefix, std::strlen(Prefix))) << "string " << C.Id;
            EXPECT_NE(' ', Buffer[std::strlen(Prefix)]) << "exactly two blanks, string " << C.Id;
        }
    }
}

TEST(StringTable, LongTextsAreCutAndUnknownIdsGiveTheEmptyText) {
    char Buffer[8];
    // Eight bytes hold seven characters and the terminator.
    EXPECT_EQ(7, LoadLibraryString(IDS_PROGRAMMING_ERROR, Buffer, sizeof Buffer));
    EXPECT_STREQ("900:  Z", Buffer);
    // The refill removes the earlier text, so the empty result must come from a terminator written
    // by this call.
    std::memset(Buffer, 0xA5, sizeof Buffer);
    EXPECT_EQ(0, LoadLibraryString(4242, Buffer, sizeof Buffer));
    EXPECT_STREQ("", Buffer);
}

TEST(StringTable, AWrongModuleHandleFindsNothing) {
    HINSTANCE Saved = hinstDLL;
    static const char Elsewhere = 0;
    // The address of a variable is no module handle, yet DllMain records it unchecked.
    DllMain(const_cast<char*>(&Elsewhere), DLL_PROCESS_ATTACH, nullptr);
    char Buffer[64];
    EXPECT_EQ(0, LoadLibraryString(IDS_EXTENDER_NAME, Buffer, sizeof Buffer));
    EXPECT_EQ(0, VersionNumber()) << "the version is read from the table on every call";
    // Puts the real handle back for the tests that follow; the checks above are EXPECTs, so a
    // failure there still reaches this line.
    EXPECT_EQ(TRUE, DllMain(Saved, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(Saved, hinstDLL) << "DllMain records the handle whatever the reason";
    EXPECT_EQ(20100, VersionNumber());
}

}  // namespace
