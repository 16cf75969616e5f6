/* ArrayizeBytes through the export: one one-byte string per byte of the text, bytes taken
   as they are, a blank for the empty text, the 16-bit limit of a dimension, and the errors
   of the two buffers and of the stores. */
#include "ZorbelStrings.h"
#include "TestHost.h"

using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::FN_ARRAYIZEBYTES;

namespace {

using ArrayizeBytes = ExtenderTest;

/* Calls ArrayizeBytes on Text; checks that the argument's text is left as it was. */
host::Result Split(host::Interpreter& Host, const std::string& Text) {
    // The check below builds a std::string from lpstr, which stops at the first zero byte, so
    // Split can be used just with texts that hold none.
    std::vector<vipervariable> Args = {Host.String(Text)};
    host::Result R = Host.Call(FN_ARRAYIZEBYTES, Args);
    EXPECT_EQ(Text, std::string(Args[0].lpstr)) << "the argument's text was written";
    EXPECT_FALSE(Host.ArgsChanged);
    return R;
}

struct SplitCase {
    const char* Label;
    std::string Text;
    std::vector<std::string> Elements;
};

TEST_F(ArrayizeBytes, OneStringOfItsOwnForEveryByte) {
    const SplitCase Cases[] = {
        {"the empty text: one blank", "", {" "}},
        {"one blank: the same", " ", {" "}},
        {"abc", "abc", {"a", "b", "c"}},
        {"bytes from 0x80 unchanged", "\xE9\x80\xFF", {"\xE9", "\x80", "\xFF"}},
        {"a two-byte character is two elements", "\xC3\xA9!", {"\xC3", "\xA9", "!"}},
        {"control bytes and repeats", "\x01\ta\ta", {"\x01", "\t", "a", "\t", "a"}},
    };
    for (const SplitCase& C : Cases) {
        Host.ResetCounters();
        // Handles count up from FirstHandle, so one of FirstHandle + StringsBefore or more was
        // made after this point. The argument that Split makes with Host.String must not raise
        // StringCount, or the difference below would be one too high.
        const size_t StringsBefore = Host.StringCount();
        const host::Result R = Split(Host, C.Text);
        const std::string Label = std::string(C.Label) + ": " + Describe(R);
        ASSERT_EQ(0, R.Code) << Label;
        ASSERT_EQ(WIL_ARRAY, R.Type()) << Label;
        // All five sizes are compared: for "abc" they must be 3 0 0 0 0, so leftovers in the
        // unused four are caught.
        const uint16_t WDim[5] = {static_cast<uint16_t>(C.Elements.size()), 0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(WDim, R.WDim, sizeof WDim)) << Label << ": sizes";
        EXPECT_EQ(1, R.CDims) << Label;
        EXPECT_EQ(0, R.CFlags) << Label;
        ASSERT_EQ(C.Elements.size(), R.Elements.size()) << Label;
        for (size_t i = 0; i < C.Elements.size(); ++i) {
            EXPECT_EQ(WIL_STRING, R.Elements[i].Ainittype) << Label << ": element " << i;
            EXPECT_EQ(C.Elements[i], R.ElementTexts[i]) << Label << ": element " << i;
            EXPECT_GE(R.Elements[i].Astrptr, host::FirstHandle + StringsBefore) << Label << ": not a new handle";
        }
        // Equal bytes don't share a string: the row with two tabs and two a's still takes five
        // stores and makes five strings.
        EXPECT_EQ(static_cast<int>(C.Elements.size()), Host.Count.Stores) << Label;
        EXPECT_EQ(C.Elements.size(), Host.StringCount() - StringsBefore) << Label;
        EXPECT_EQ(0, Host.Count.Fetches + Host.Count.NullTextArguments) << Label;
        EXPECT_TRUE(zorbeltest::AllScratchReleased()) << Label;
    }
}

TEST_F(ArrayizeBytes, AText65535BytesLongIsTheLongestArray) {
    // 65535 is the largest value a 16-bit size holds. The different first and last bytes show that
    // both ends land at their own index.
    std::string Text(65535, 'x');
    Text[0] = 'a';
    Text[65534] = 'z';
    const host::Result R = Split(Host, Text);
    ASSERT_EQ(0, R.Code) << Describe(R);
    EXPECT_EQ(65535, R.WDim[0]);
    ASSERT_EQ(65535u, R.Elements.size());
    EXPECT_EQ("a", R.ElementTexts[0]);
    EXPECT_EQ("x", R.ElementTexts[1]);
    EXPECT_EQ("z", R.ElementTexts[65534]);
    EXPECT_EQ(65535, Host.Count.Stores);
    EXPECT_TRUE(zorbeltest::AllScratchReleased());
}

TEST_F(ArrayizeBytes, ALongerTextIsError102WithNothingMade) {
    // Cut to 16 bits these lengths would become 0, 1 and 34464, which look like valid sizes, so
    // the length has to be refused before it is narrowed.
    for (size_t Length : {65536u, 65537u, 100000u}) {
        Host.ResetCounters();
        host::Interpreter::ResetAllocations();
        const size_t StringsBefore = Host.StringCount();
        const host::Result R = Split(Host, std::string(Length, 'q'));
        const std::string Label = std::to_string(Length) + " bytes: " + Describe(R);
        EXPECT_EQ(-1, R.Code) << Label;
        EXPECT_EQ(TXT_BAD_DIMENSIONS, R.Text) << Label;
        EXPECT_EQ(0, Host.Count.Stores) << Label;
        EXPECT_EQ(StringsBefore, Host.StringCount()) << Label << ": strings made";
        // AllocationCount is negative where allocations aren't counted, hence 0 or less; a build
        // that counts them must show 0.
        EXPECT_GE(0, host::Interpreter::AllocationCount()) << Label << ": a buffer was taken";
    }
}

TEST_F(ArrayizeBytes, AFailedBufferMakesNothingAFailedStoreEndsTheSplit) {
    // After the label come the fetch, store and buffer request made to fail (0 for none), the
    // expected message, and the expected fetches and stores. The text has eight bytes, so store 8
    // is the last. Both buffers are asked for before the first store, so their failure leaves 0
    // stores.
    const zorbeltest::WorkerFault Cases[] = {
        {"the fifth store fails: four strings made", 0, 5, 0, TXT_NO_NEW_STRING, 0, 5},
        {"the first store fails", 0, 1, 0, TXT_NO_NEW_STRING, 0, 1},
        {"the last store fails", 0, 8, 0, TXT_NO_NEW_STRING, 0, 8},
        {"no buffer for the copy of the text", 0, 0, 1, TXT_NO_MEMORY, 0, 0},
        {"no buffer for the elements", 0, 0, 2, TXT_NO_MEMORY, 0, 0},
    };
    for (const zorbeltest::WorkerFault& C : Cases) {
        std::vector<vipervariable> Args = {Host.String("abcdefgh")};
        const size_t StringsBefore = Host.StringCount();
        zorbeltest::ExpectFaultOutcome(Host, FN_ARRAYIZEBYTES, Args, C);
        // The failed store is counted in Stores but made no string: failing the fifth gives 5
        // stores and 4 strings. Without a store nothing is subtracted, as 0 - 1 would wrap in
        // size_t.
        EXPECT_EQ(static_cast<size_t>(C.Stores ? C.Stores - 1 : 0), Host.StringCount() - StringsBefore)
            << C.Label << ": strings made";
        EXPECT_STREQ("abcdefgh", Args[0].lpstr) << C.Label;
    }
}

}  // namespace
