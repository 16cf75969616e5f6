/* The number texts of joined lists against the C library's own "%g" and "%d" (glibc, C
   locale): named values, powers of ten around the switch to exponent form, every binade's
   edges, and random bit patterns; and the longest text any double or long can give. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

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
