/* The number texts of joined lists against the C library's own "%g" and "%d" (glibc, C
   locale): named values, powers of ten around the switch to exponent form, every binade's
   edges, random bit patterns, a written-out table of the hard cases of the rounding, exact
   and near ties of the sixth digit in every decade, and subnormals; and the longest text
   any double or long can give. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "NumberText.h"

namespace {

/* Room given to the writers in these tests: more than they may use, preset to a fill so
   that a byte written past NumberTextLongest shows. */
constexpr int Room = 32;
constexpr char Fill = static_cast<char>(0xA5);

/* The text Write gives for Value, checking that nothing was written past its room. */
template <typename Number, typename Writer>
std::string Written(Writer Write, Number Value) {
    char Out[Room];
    std::memset(Out, Fill, sizeof Out);
    const char* End = Write(Out, Value);
    EXPECT_LE(End - Out, NumberTextLongest);
    for (int i = static_cast<int>(End - Out); i < Room; ++i)
        EXPECT_EQ(Fill, Out[i]) << "byte " << i << " written after the text";
    return std::string(static_cast<const char*>(Out), End);
}

/* The text glibc's printf gives for Value, and that of WriteFloatText, must agree. */
void ExpectAsPrintf(double Value) {
    char Expected[64];
    std::snprintf(Expected, sizeof Expected, "%g", Value);
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    ASSERT_EQ(Expected, Written(WriteFloatText, Value)) << "bits 0x" << std::hex << Bits;
}

TEST(FloatText, NamedValuesAsPrintf) {
    const double Values[] = {
        1e6, 0.0001, 0.00001, 3, 2.5, -2.5, 0, -0.0, 999999, 999999.5, 9999995, 0.000099999,
        0.00009999995, 1.0 / 3, 2.0 / 3, 1e15, 1e16, 1e17, 123456789012345678.0, 0.5, 1.5e-7,
        std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0),
    };
    for (double Value : Values) ExpectAsPrintf(Value);
}

TEST(FloatText, PowersOfTenAndTheirNeighboursAsPrintf) {
    for (int Exponent = -325; Exponent <= 308; ++Exponent) {
        const double Power = std::pow(10.0, Exponent);
        for (double Value : {Power, std::nextafter(Power, 0.0), std::nextafter(Power, INFINITY),
                             -Power, Power * 9.999995, Power * 1.234565})
            ExpectAsPrintf(Value);
    }
}

TEST(FloatText, BinadeEdgesAsPrintf) {
    for (uint64_t Exponent = 0; Exponent < 2047; ++Exponent) {
        for (uint64_t Mantissa : {0ull, 1ull, 0xFFFFFFFFFFFFFull}) {
            const uint64_t Bits = Exponent << 52 | Mantissa;
            double Value;
            std::memcpy(&Value, &Bits, sizeof Value);
            ExpectAsPrintf(Value);
            ExpectAsPrintf(-Value);
        }
    }
}

TEST(FloatText, RandomBitPatternsAsPrintf) {
    std::mt19937_64 Random(20100);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t Bits = Random();
        double Value;
        std::memcpy(&Value, &Bits, sizeof Value);
        ExpectAsPrintf(Value);
    }
}

/* The text glibc's printf gives for Value. */
std::string PrintfText(double Value) {
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.6g", Value);
    return Text;
}

double FromBits(uint64_t Bits) {
    double Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}

/* The value of WriteFloatText and of printf must agree, with Case named on failure. */
void ExpectAsPrintfFor(const std::string& Case, double Value) {
    const std::string Expected = PrintfText(Value), Actual = Written(WriteFloatText, Value);
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    ASSERT_EQ(Expected, Actual) << Case << ": printf gives \"" << Expected << "\", written \""
                                << Actual << "\" (bits 0x" << std::hex << Bits << ")";
}

/* Values whose six digits are hard to get right, each with the text printf gives: both
   sides of the sixth digit's half, exact ties going to the even digit (up and down), carries
   into a new decade and across the switch to and from exponent form, the ends of the fast
   ranges, the extremes of the type, subnormals, signs and the words. */
struct HardCase {
    const char* Case;
    double Value;
    const char* Text;
};

const HardCase HardCases[] = {
    {"9.999995, just above its tie, carries to 10", 9.999995, "10"},
    {"9.9999949999 stays below", 9.9999949999, "9.99999"},
    {"999999.5, an exact tie, goes to the even 1e+06", 999999.5, "1e+06"},
    {"999998.5, an exact tie, stays at the even 999998", 999998.5, "999998"},
    {"999999.4999 stays below", 999999.4999, "999999"},
    {"the largest double below 1e6", 0x1.e847fffffffffp+19, "1e+06"},
    {"0.0001 is plain", 0.0001, "0.0001"},
    {"the largest double below 0.0001 rounds up into plain form", 0x1.a36e2eb1c432cp-14, "0.0001"},
    {"0.00009999995, just above its tie, into plain form", 0.00009999995, "0.0001"},
    {"0.00009999994999 stays in exponent form", 0.00009999994999, "9.99999e-05"},
    {"0.000099999995 rounds up into plain form", 0.000099999995, "0.0001"},
    {"0.00001 in exponent form", 0.00001, "1e-05"},
    {"0.000123456789, four zeros' worth of plain form", 0.000123456789, "0.000123457"},
    {"9.999995e-10, just below its tie", 9.999995e-10, "9.99999e-10"},
    {"9.999995e10, an exact tie, carries to 1e+11", 9.999995e10, "1e+11"},
    {"9.9999949999e10 stays below", 9.9999949999e10, "9.99999e+10"},
    {"9.999995e200, above its tie, carries", 9.999995e200, "1e+201"},
    {"9.999995e-200, above its tie, carries", 9.999995e-200, "1e-199"},
    {"1.000005 is not exact and lies above", 1.000005, "1.00001"},
    {"0.1234565 is not exact and lies below", 0.1234565, "0.123456"},
    {"99999.95 lies below its tie", 99999.95, "99999.9"},
    {"99999.85 lies above its tie", 99999.85, "99999.9"},
    {"123456.5, an exact tie, to the even 123456", 123456.5, "123456"},
    {"123457.5, an exact tie, up to the even 123458", 123457.5, "123458"},
    {"617282.5 (1234565 / 2), an exact tie, to even", 617282.5, "617282"},
    {"617287.5 (1234575 / 2), an exact tie, up to even", 617287.5, "617288"},
    {"2^-9 = 0.001953125, an exact tie, to even", 0x1p-9, "0.00195312"},
    {"2^-10 = 0.0009765625, an exact tie, to even", 0x1p-10, "0.000976562"},
    {"3 * 2^-9 = 0.005859375, an exact tie, up to even", 0x3p-9, "0.00585938"},
    {"5 * 2^-9 = 0.009765625, an exact tie, to even", 0x5p-9, "0.00976562"},
    {"2^-11 = 0.00048828125 lies below its half", 0x1p-11, "0.000488281"},
    {"1000005, an exact tie, to the even 1e+06", 1000005.0, "1e+06"},
    {"1000015, an exact tie, up to even", 1000015.0, "1.00002e+06"},
    {"1234565, an exact tie, to even", 1234565.0, "1.23456e+06"},
    {"1234575, an exact tie, up to even", 1234575.0, "1.23458e+06"},
    {"1.234565e17, an exact tie, to even", 1.234565e17, "1.23456e+17"},
    {"1.234575e17, an exact tie, up to even", 1.234575e17, "1.23458e+17"},
    {"1.234565e-300 lies above its tie", 1.234565e-300, "1.23456e-300"},
    {"5.247525e-07 lies within 2^-56 (of the sixth digit) below its tie", FromBits(0x3EA19B96F36EC68B), "5.24752e-07"},
    {"6.035305e-12 lies within 2^-56 below its tie", FromBits(0x3D9A8B263AF79514), "6.0353e-12"},
    {"1.344335e-19 lies within 2^-56 below its tie", FromBits(0x3C03D6C1088AE40E), "1.34433e-19"},
    {"2.599135e-08 lies within 2^-56 above its tie", FromBits(0x3E5BE872A8B30D7D), "2.59914e-08"},
    {"4.5", 4.5, "4.5"},
    {"19.99, a price", 19.99, "19.99"},
    {"0.1 + 0.2", 0.1 + 0.2, "0.3"},
    {"3, a small integer", 3.0, "3"},
    {"100, a round integer", 100.0, "100"},
    {"123456, six digits", 123456.0, "123456"},
    {"100000", 100000.0, "100000"},
    {"1234567, seven digits", 1234567.0, "1.23457e+06"},
    {"1e6", 1e6, "1e+06"},
    {"1.5e-7", 1.5e-7, "1.5e-07"},
    {"1e-21", 1e-21, "1e-21"},
    {"1e-22", 1e-22, "1e-22"},
    {"9.99999e18", 9.99999e18, "9.99999e+18"},
    {"1e19", 1e19, "1e+19"},
    {"2^53", 0x1p53, "9.0072e+15"},
    {"2^63", 0x1p63, "9.22337e+18"},
    {"2^64", 0x1p64, "1.84467e+19"},
    {"1e22", 1e22, "1e+22"},
    {"1e23, not exact, lies below", 1e23, "1e+23"},
    {"1e100", 1e100, "1e+100"},
    {"1e308", 1e308, "1e+308"},
    {"1e-308, subnormal", 1e-308, "1e-308"},
    {"1e-320, subnormal", 1e-320, "9.99989e-321"},
    {"DBL_MAX", std::numeric_limits<double>::max(), "1.79769e+308"},
    {"-DBL_MAX, the longest text", -std::numeric_limits<double>::max(), "-1.79769e+308"},
    {"DBL_MIN", std::numeric_limits<double>::min(), "2.22507e-308"},
    {"the double after DBL_MIN", FromBits(0x0010000000000001), "2.22507e-308"},
    {"the largest subnormal", FromBits(0x000FFFFFFFFFFFFF), "2.22507e-308"},
    {"the subnormal below the largest", FromBits(0x000FFFFFFFFFFFFE), "2.22507e-308"},
    {"the subnormal of the top mantissa bit alone", FromBits(0x0008000000000000), "1.11254e-308"},
    {"DBL_TRUE_MIN", std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
    {"2 * DBL_TRUE_MIN", FromBits(2), "9.88131e-324"},
    {"3 * DBL_TRUE_MIN", FromBits(3), "1.4822e-323"},
    {"-DBL_TRUE_MIN", -std::numeric_limits<double>::denorm_min(), "-4.94066e-324"},
    {"-1.5", -1.5, "-1.5"},
    {"-0.0001", -0.0001, "-0.0001"},
    {"-123456.5, an exact tie, to even", -123456.5, "-123456"},
    {"-999999.5, an exact tie, to even", -999999.5, "-1e+06"},
    {"-1.23457e308", -1.23457e308, "-1.23457e+308"},
    {"0", 0.0, "0"},
    {"-0", -0.0, "-0"},
    {"inf", std::numeric_limits<double>::infinity(), "inf"},
    {"-inf", -std::numeric_limits<double>::infinity(), "-inf"},
    {"nan", std::numeric_limits<double>::quiet_NaN(), "nan"},
    {"-nan (the sign bit set)", FromBits(0xFFF8000000000000), "-nan"},
    {"a signalling nan", FromBits(0x7FF0000000000001), "nan"},
    {"a nan of every mantissa bit, the sign bit set", FromBits(0xFFFFFFFFFFFFFFFF), "-nan"},
};

TEST(FloatText, HardCasesAsWrittenAndAsPrintf) {
    for (const HardCase& Hard : HardCases) {
        const std::string Printed = PrintfText(Hard.Value), Actual = Written(WriteFloatText, Hard.Value);
        EXPECT_EQ(Hard.Text, Printed) << Hard.Case << ": the table says \"" << Hard.Text
                                      << "\", printf gives \"" << Printed << "\"";
        EXPECT_EQ(Hard.Text, Actual) << Hard.Case << ": expected \"" << Hard.Text << "\", written \""
                                     << Actual << "\"";
    }
}

/* Every exactly representable tie n * 10^(Exponent - 6) / 2 of the sixth digit (n odd, its
   six digits and a 5) in the decade of Exponent, as an integer times a power of two, or
   none when Exponent is outside -4..20: below, n would need 5^(5 - Exponent) as a factor,
   above, n * 5^(Exponent - 5) outgrows 53 bits. Sampled: Step apart. */
std::vector<double> ExactTies(int Exponent, int Step) {
    std::vector<double> Ties;
    uint64_t Five = 1;
    for (int i = 0; i < (Exponent < 5 ? 5 - Exponent : Exponent - 5); ++i) Five *= 5;
    for (uint64_t n = 200001; n <= 1999999; n += 2) {
        if (Exponent < 5 && n % Five != 0) continue;
        const uint64_t Integer = Exponent < 5 ? n / Five : n * Five;
        if (Integer >> 53 != 0) continue;
        if (Exponent >= 5 && (n / 2) % Step != 0) continue;
        Ties.push_back(std::ldexp(static_cast<double>(Integer), Exponent - 6));
    }
    return Ties;
}

TEST(FloatText, ExactTiesOfTheSixthDigitAndTheirNeighboursAsPrintf) {
    int Checked = 0;
    for (int Exponent = -6; Exponent <= 22; ++Exponent) {
        for (double Tie : ExactTies(Exponent, 997)) {
            const std::string Case = "tie " + PrintfText(Tie) + " of decade " + std::to_string(Exponent);
            ExpectAsPrintfFor(Case, Tie);
            ExpectAsPrintfFor(Case + ", negated", -Tie);
            ExpectAsPrintfFor(Case + ", next below", std::nextafter(Tie, 0.0));
            ExpectAsPrintfFor(Case + ", next above", std::nextafter(Tie, INFINITY));
            ++Checked;
        }
    }
    EXPECT_GT(Checked, 10000) << "exact ties checked";
}

/* The double nearest to the half after Digits (six digits) in the decade of Exponent, and
   two doubles on each side of it, in every decade from the smallest subnormal to the
   largest double. */
TEST(FloatText, NearTiesOfTheSixthDigitInEveryDecadeAsPrintf) {
    const char* Digits[] = {"100000", "100001", "123456", "314159", "500000", "999998", "999999"};
    for (int Exponent = -324; Exponent <= 308; ++Exponent) {
        for (const char* Six : Digits) {
            const std::string Text = std::string(Six, 1) + "." + (Six + 1) + "5e" + std::to_string(Exponent);
            const double Near = std::strtod(Text.c_str(), nullptr);
            double Below = Near, Above = Near;
            for (int Step = 0; Step < 3; ++Step) {
                ExpectAsPrintfFor(Text + " - " + std::to_string(Step) + " ulps", Below);
                ExpectAsPrintfFor(Text + " + " + std::to_string(Step) + " ulps", Above);
                Below = std::nextafter(Below, 0.0);
                Above = std::nextafter(Above, INFINITY);
            }
        }
    }
}

/* Each subnormal binade's edges and their neighbours, and random subnormals. */
TEST(FloatText, SubnormalsAsPrintf) {
    for (int Bit = 0; Bit < 52; ++Bit) {
        const uint64_t Low = 1ull << Bit, High = (Low << 1) - 1;
        for (uint64_t Mantissa : {Low, Low + 1, Low + 2, High - 1, High, High - 2})
            ExpectAsPrintfFor("subnormal mantissa " + std::to_string(Mantissa), FromBits(Mantissa));
    }
    std::mt19937_64 Random(2010);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t Bits = Random() & 0x800FFFFFFFFFFFFFull;
        ExpectAsPrintfFor("random subnormal bits " + std::to_string(Bits), FromBits(Bits));
    }
}

/* Random doubles of the magnitudes lists usually hold, 1e-25 to 1e25, with every kind of
   mantissa, through every way the digits are found. */
TEST(FloatText, RandomValuesOfEveryDayMagnitudesAsPrintf) {
    std::mt19937_64 Random(20101);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t Mantissa = Random() & 0xFFFFFFFFFFFFFull;
        const uint64_t Exponent = 1023 - 84 + Random() % 168;  /* 2^-84 .. 2^84 */
        ExpectAsPrintfFor("random bits " + std::to_string(Exponent << 52 | Mantissa),
                          FromBits(Exponent << 52 | Mantissa));
    }
}

TEST(LongText, AsPrintf) {
    const int32_t Values[] = {0, 1, -1, 9, 10, -10, 99999, INT32_MAX, INT32_MIN, INT32_MIN + 1, 1000000000};
    for (int32_t Value : Values) {
        char Expected[32];
        std::snprintf(Expected, sizeof Expected, "%d", Value);
        EXPECT_EQ(Expected, Written(WriteLongText, Value));
    }
    EXPECT_EQ(11u, Written(WriteLongText, INT32_MIN).size()) << "the longest long text";
}

TEST(FloatText, TheLongestTextHasThirteenCharacters) {
    EXPECT_EQ("-1.79769e+308", Written(WriteFloatText, -std::numeric_limits<double>::max()));
    EXPECT_EQ("-4.94066e-324", Written(WriteFloatText, -std::numeric_limits<double>::denorm_min()));
    EXPECT_EQ(13, NumberTextLongest);
}

}  // namespace
