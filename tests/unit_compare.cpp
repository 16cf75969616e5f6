/* The comparison rules: CompareStrings in both case modes, the long-and-text routines and
   their mirror property, and LowerTable. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compare.h"

namespace {

// One row of the CompareStrings table: A is passed first, and NoCase goes through unchanged, so a
// pair that depends on case appears once per mode.
struct StringCase {
    const char* A;
    const char* B;
    int32_t NoCase;
    int32_t Expected;
};

// Quotes a text for a failure message, with control bytes and bytes from 0x7F up in hex, so that a
// tab cannot pass for blanks. Text must not be null, since the loop runs to its terminator.
std::string Show(const char* Text) {
    std::string Out = "\"";
    // Unsigned bytes keep 0xE9 at 233; as a signed char it would be negative and format as
    // FFFFFFE9, too long for Hex.
    for (const unsigned char* P = reinterpret_cast<const unsigned char*>(Text); *P; ++P) {
        if (*P < 0x20 || *P >= 0x7F) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "\\x%02X", *P);
            Out += Hex;
        } else {
            Out += static_cast<char>(*P);
        }
    }
    return Out + "\"";
}

TEST(CompareStrings, Table) {
    // Blanks are ignored only where the other text has ended and nothing but blanks is left: "abc"
    // equals "abc  " but is less than "abc \x01". Elsewhere a blank counts as 0x20, so "a " is
    // greater than "a\x01". NoCase compares lower-case bytes, which moves Z (0x5A) from below [
    // (0x5B) to above it (0x7A).
    const StringCase Cases[] = {
        {"", "", 0, CMP_EQUAL},
        {"", "   ", 0, CMP_EQUAL},
        {"   ", "", 0, CMP_EQUAL},
        {"abc", "abc  ", 0, CMP_EQUAL},
        {"abc  ", "abc", 0, CMP_EQUAL},
        {"abc", "abc  ", 1, CMP_EQUAL},
        {"abc  ", "abc", 1, CMP_EQUAL},
        {"abc", "abc\t", 0, CMP_LESS},
        {"abc\t", "abc", 0, CMP_GREATER},
        {"abc", "abc \x01", 0, CMP_LESS},
        {"abc", "abcd", 0, CMP_LESS},
        {"abcd", "abc", 0, CMP_GREATER},
        {"ABC", "abc", 0, CMP_LESS},
        {"ABC", "abc", 1, CMP_EQUAL},
        {"Z", "[", 0, CMP_LESS},
        {"Z", "[", 1, CMP_GREATER},
        {"A", "_", 0, CMP_LESS},
        {"A", "_", 1, CMP_GREATER},
        {"\xE9", "z", 0, CMP_GREATER},
        {"\xE9", "z", 1, CMP_GREATER},
        {"\xC9", "\xE9", 1, CMP_EQUAL},
        {"\xC9", "\xE9", 0, CMP_LESS},
        {"\xD7", "\xF7", 1, CMP_LESS},
        {"\x8A", "\x9A", 1, CMP_EQUAL},
        {"\x9F", "\xFF", 1, CMP_EQUAL},
        {"a b", "a  b", 0, CMP_GREATER},
        {"b", "a", 0, CMP_GREATER},
        {"a ", "a\x01", 0, CMP_GREATER},
    };
    for (const StringCase& C : Cases)
        EXPECT_EQ(C.Expected, CompareStrings(C.A, C.B, C.NoCase))
            << Show(C.A) << " against " << Show(C.B) << ", NoCase " << C.NoCase;
}

TEST(CompareStrings, NeverReadsPastEitherTerminator) {
    /* Each text is followed by a byte that would change the answer if it were read. */
    const char A[] = {'a', 'b', 0, 'z'};
    const char B[] = {'a', 'b', ' ', 0, 'z'};
    // A ends while B still has its blank, so the rest of B must be scanned just to its terminator;
    // taking in the z would end the equality. The second call swaps both the sides and the case
    // mode.
    EXPECT_EQ(CMP_EQUAL, CompareStrings(A, B, 0));
    EXPECT_EQ(CMP_EQUAL, CompareStrings(B, A, 1));
}

struct LongCase {
    int32_t L;
    const char* S;
    int32_t LongFirst; /* CompareLong2String(L, S) */
};

TEST(CompareLongAndText, TableAndMirror) {
    // After leading blanks and at most one sign, only digits may follow; otherwise the long is
    // less whatever its value, as 9 is against "5abc". An empty rest reads as 0. Digits wrap at 32
    // bits: 4294967297 - 4294967296 = 1, and 2147483648 becomes INT32_MIN.
    const LongCase Cases[] = {
        {5, "  +5", CMP_EQUAL},
        {5, "5 ", CMP_LESS},
        {5, "- 5", CMP_LESS},
        {5, "3.0", CMP_LESS},
        {-100, ",5", CMP_LESS},
        {2147483647, "\t1", CMP_LESS},
        {0, "", CMP_EQUAL},
        {1, "", CMP_GREATER},
        {-1, "-", CMP_LESS},
        {0, "   ", CMP_EQUAL},
        {0, "+", CMP_EQUAL},
        {9, "10", CMP_LESS},
        {-6, "-5", CMP_LESS},
        {9, "5abc", CMP_LESS},
        {1, "4294967297", CMP_EQUAL},
        {0, "2147483648", CMP_GREATER},
        {INT32_MIN, "-2147483648", CMP_EQUAL},
        {INT32_MIN, "abc", CMP_LESS},
        {INT32_MAX, "abc", CMP_LESS},
        {7, "007", CMP_EQUAL},
        {7, "+-7", CMP_LESS},
    };
    for (const LongCase& C : Cases) {
        // Swapping the operands swaps less and greater and keeps equal, so one expected column
        // serves both routines.
        const int32_t Mirror = C.LongFirst == CMP_EQUAL ? CMP_EQUAL
                               : C.LongFirst == CMP_LESS ? CMP_GREATER
                                                         : CMP_LESS;
        EXPECT_EQ(C.LongFirst, CompareLong2String(C.L, C.S)) << C.L << " against " << Show(C.S);
        EXPECT_EQ(Mirror, CompareString2Long(C.S, C.L)) << Show(C.S) << " against " << C.L;
    }
}

TEST(CompareLongAndText, MirrorHoldsOverManyPairs) {
    const char* Texts[] = {"", " ", "-", "+", "0", "-0", "12", " 12", "12 ", "1a", "abc",
                           "99999999999", "-2147483649", "\xE9", "+1", " -3"};
    const int32_t Longs[] = {INT32_MIN, -3, -1, 0, 1, 3, 12, 2147483647};
    for (const char* S : Texts)
        for (int32_t L : Longs) {
            const int32_t A = CompareLong2String(L, S);
            const int32_t B = CompareString2Long(S, L);
            // Naming the three permitted pairs also fails a result outside 0 to 2, which a plain
            // test for opposite answers could let through.
            EXPECT_TRUE((A == 0 && B == 0) || (A == 1 && B == 2) || (A == 2 && B == 1))
                << L << " against " << Show(S) << ": " << A << " and " << B;
        }
}

TEST(LowerTable, MapsExactlyTheListedLetters) {
    for (unsigned b = 0; b < 256; ++b) {
        unsigned Expected = b;
        if (b >= 0x41 && b <= 0x5A) Expected = b + 0x20;
        if (b == 0x8A) Expected = 0x9A;
        if (b == 0x8C) Expected = 0x9C;
        if (b == 0x9F) Expected = 0xFF;
        // The ranges stop around 0xD7, which has no lower-case partner here: 0xD6 gives 0xF6, 0xD7
        // stays, 0xD8 gives 0xF8.
        if (b >= 0xC0 && b <= 0xD6) Expected = b + 0x20;
        if (b >= 0xD8 && b <= 0xDE) Expected = b + 0x20;
        EXPECT_EQ(Expected, LowerTable[b]) << "byte 0x" << std::hex << b;
        // Folding must not create a terminator, or a text would seem to end early.
        if (b != 0) {
            EXPECT_NE(0, LowerTable[b]) << "byte 0x" << std::hex << b;
        }
        // Nor may another byte fold to a blank, which could then be ignored at the end of a text.
        if (b != 0x20) {
            EXPECT_NE(0x20, LowerTable[b]) << "byte 0x" << std::hex << b;
        }
    }
}

}  // namespace
