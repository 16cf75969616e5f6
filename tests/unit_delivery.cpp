/* The dispatcher's delivery, driven directly: every result kind, including the float that no
   function produces and kinds that are none of the five letters (message 900, code -3).
   Fields a kind does not name must keep the interpreter's 0xA5 fill. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Dispatcher.h"
#include "ZorbelStrings.h"

namespace {

/* What the callback saw, copied while it ran. */
struct Seen {
    int Calls = 0;
    int32_t Code = 0;
    int32_t PassThrough = 0;
    ViperStruct* Viper = nullptr;
    vipervariable Record{};
    // An own copy of the text, so the checks after Deliver returns do not depend on how long the
    // delivered pointer stays valid.
    std::string Text;
};
// Capture is a plain function with no state of its own, so it reports here. Calls adds up until a
// test assigns a new Seen.
Seen Last;

int32_t ZORBEL_STDCALL Capture(int32_t Code, int32_t PassThrough, ViperStruct* Viper,
                               vipervariable* Return) {
    ++Last.Calls;
    Last.Code = Code;
    Last.PassThrough = PassThrough;
    Last.Viper = Viper;
    Last.Record = *Return;
    // The type is tested first because lpstr holds a pointer only for strings; for a long it would
    // still be the 0xA5 fill.
    if (Return->inittype == WIL_STRING && Return->lpstr) Last.Text = Return->lpstr;
    return 0;
}

/* Which bytes of the result record a kind writes. */
enum Written : unsigned { W_FLT = 1, W_X = 2, W_LPSTR = 4 };

// One kind of result and what the callback must see. Writes names the fields the kind may change;
// the others are compared with the fill.
struct DeliveryCase {
    const char* Name;
    int32_t Type;
    int32_t ExpectCode;
    int32_t ExpectInitType;
    unsigned Writes;
    const char* ExpectText; /* for string deliveries */
};

char ListText[] = "a\tb";
arrayvariable Storage[2];

// Builds a result in which every value field is filled, whatever the kind, so that a delivery
// taking the wrong field gives a visibly wrong value. The 0x5A fill marks what is not set
// explicitly.
xCommonStruct Prepared(int32_t Type) {
    xCommonStruct Common;
    std::memset(&Common, 0x5A, sizeof Common);
    Common.Type = Type;
    // For an error, Long is the id of the message text and not a value.
    Common.Long = Type == RESULT_ERROR ? IDS_BAD_PARAMETER : 42;
    Common.ErrorType = ERRTYPE_SCRIPT;
    Common.Float = 2.5;
    Common.String = ListText;
    std::memset(&Common.Array, 0, sizeof Common.Array);
    Common.Array.wDim[0] = 2;
    Common.Array.cDims = 1;
    Common.Array.cFlags = 7;
    Common.Array.lpBuffer = Storage;
    Common.ToFreeTop = 0;
    return Common;
}

void CheckUntouched(const DeliveryCase& C) {
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(&Last.Record);
    // Byte ranges of the record, with To exclusive. They are written as numbers, so they must
    // follow any change to the layout of vipervariable.
    const struct {
        unsigned Flag;
        size_t From, To;
    } Fields[] = {{W_FLT, 0, 8}, {W_X, 8, 12}, {W_LPSTR, 16, 20}};
    for (const auto& F : Fields)
        if (!(C.Writes & F.Flag)) {
            for (size_t i = F.From; i < F.To; ++i)
                EXPECT_EQ(0xA5, Bytes[i]) << C.Name << ": byte " << i << " was written";
        }
}

TEST(Delivery, EveryKindReachesTheCallbackOnce) {
    // The four value kinds report code 0 and an error reports its own ErrorType. An unknown kind
    // ignores the prepared ERRTYPE_SCRIPT and reports ERRTYPE_SERVICE. The last row has its L in
    // the top byte, so the whole number must be compared, not one byte of it.
    const DeliveryCase Cases[] = {
        {"long", RESULT_LONG, 0, WIL_LONG, W_X, nullptr},
        {"string", RESULT_STRING, 0, WIL_STRING, W_LPSTR, "a\tb"},
        {"float", RESULT_FLOAT, 0, WIL_FLOAT, W_FLT, nullptr},
        {"array", RESULT_ARRAY, 0, WIL_ARRAY, W_FLT | W_X | W_LPSTR, nullptr},
        {"error", RESULT_ERROR, ERRTYPE_SCRIPT, WIL_STRING, W_LPSTR, TXT_BAD_PARAMETER},
        {"no kind (0)", 0, ERRTYPE_SERVICE, WIL_STRING, W_LPSTR, TXT_PROGRAMMING_ERROR},
        {"lower-case l", 'l', ERRTYPE_SERVICE, WIL_STRING, W_LPSTR, TXT_PROGRAMMING_ERROR},
        {"X", 'X', ERRTYPE_SERVICE, WIL_STRING, W_LPSTR, TXT_PROGRAMMING_ERROR},
        {"-1", -1, ERRTYPE_SERVICE, WIL_STRING, W_LPSTR, TXT_PROGRAMMING_ERROR},
        {"'L' in the high byte", 'L' << 24, ERRTYPE_SERVICE, WIL_STRING, W_LPSTR, TXT_PROGRAMMING_ERROR},
    };
    ViperStruct Viper;
    std::memset(&Viper, 0, sizeof Viper);
    for (const DeliveryCase& C : Cases) {
        // Without a fresh record Calls would go on counting, and a text from an earlier row could
        // satisfy this one.
        Last = Seen();
        xCommonStruct Common = Prepared(C.Type);
        vipervariable Return;
        // The fill has to be in place before Deliver, since CheckUntouched recognises an unwritten
        // byte only by 0xA5.
        std::memset(&Return, 0xA5, sizeof Return);
        Deliver(&Common, &Capture, 0x5EED, &Viper, &Return);
        EXPECT_EQ(1, Last.Calls) << C.Name;
        EXPECT_EQ(C.ExpectCode, Last.Code) << C.Name;
        EXPECT_EQ(0x5EED, Last.PassThrough) << C.Name;
        EXPECT_EQ(&Viper, Last.Viper) << C.Name;
        EXPECT_EQ(C.ExpectInitType, Last.Record.inittype) << C.Name;
        if (C.ExpectText) {
            EXPECT_EQ(C.ExpectText, Last.Text) << C.Name;
        }
        CheckUntouched(C);
    }
}

TEST(Delivery, ValuesLandInTheirFields) {
    ViperStruct Viper;
    vipervariable Return;
    xCommonStruct Common = Prepared(RESULT_FLOAT);
    // Far outside the range of a 32-bit float, so any narrowing on the way would show as minus
    // infinity.
    Common.Float = -1.0e300;
    std::memset(&Return, 0xA5, sizeof Return);
    Deliver(&Common, &Capture, 0, &Viper, &Return);
    EXPECT_EQ(-1.0e300, Last.Record.flt);

    Common = Prepared(RESULT_LONG);
    Common.Long = INT32_MIN;
    Deliver(&Common, &Capture, 0, &Viper, &Return);
    EXPECT_EQ(INT32_MIN, Last.Record.x);

    Common = Prepared(RESULT_ARRAY);
    Deliver(&Common, &Capture, 0, &Viper, &Return);
    resultants2 View;
    // An array result overlays the whole record, which is why its row above lists all three fields
    // as written. Copying the bytes reads them as resultants2 without aliasing the two types.
    std::memcpy(&View, &Last.Record, sizeof Last.Record);
    EXPECT_EQ(2, View.wDim[0]);
    EXPECT_EQ(1, View.cDims);
    EXPECT_EQ(7, View.cFlags);
    EXPECT_EQ(Storage, View.lpBuffer);
}

TEST(Delivery, AnErrorCarriesItsCodeAndAnUnknownNumberTheEmptyText) {
    ViperStruct Viper;
    vipervariable Return;
    std::memset(&Return, 0xA5, sizeof Return);
    xCommonStruct Common = Prepared(RESULT_ERROR);
    Common.Long = IDS_NO_MEMORY;
    Common.ErrorType = ERRTYPE_SERVICE;
    Deliver(&Common, &Capture, 0, &Viper, &Return);
    EXPECT_EQ(ERRTYPE_SERVICE, Last.Code);
    EXPECT_EQ(TXT_NO_MEMORY, Last.Text);

    Common.Long = 4242;
    // Clears the no-memory text and the call count, which would otherwise carry over into the
    // checks below.
    Last = Seen();
    Deliver(&Common, &Capture, 0, &Viper, &Return);
    EXPECT_EQ(1, Last.Calls);
    EXPECT_EQ(WIL_STRING, Last.Record.inittype);
    EXPECT_EQ("", Last.Text);
}

}  // namespace
