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

/* The text glibc's printf gives for Value, and that of FloatText, must agree. */
void ExpectAsPrintf(double Value) {
    char Expected[64];
    std::snprintf(Expected, sizeof Expected, "%g", Value);
    char Got[NumberTextSize];
    std::memset(Got, 0xA5, sizeof Got);
    const int Length = FloatText(Got, Value);
    ASSERT_STREQ(Expected, Got) << "bits 0x" << std::hex << [&] {
        uint64_t Bits;
        std::memcpy(&Bits, &Value, sizeof Bits);
        return Bits;
    }();
    EXPECT_EQ(static_cast<int>(std::strlen(Expected)), Length) << Expected;
    EXPECT_LE(Length, NumberTextLongest) << Expected;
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
        char Got[NumberTextSize];
        std::memset(Got, 0xA5, sizeof Got);
        EXPECT_EQ(static_cast<int>(std::strlen(Expected)), LongText(Got, Value)) << Expected;
        EXPECT_STREQ(Expected, Got);
    }
    char Got[NumberTextSize];
    EXPECT_EQ(11, LongText(Got, INT32_MIN)) << "the longest long text";
    EXPECT_LE(11, NumberTextLongest);
}

TEST(FloatText, TheLongestTextHasThirteenCharacters) {
    char Got[NumberTextSize];
    EXPECT_EQ(NumberTextLongest, FloatText(Got, -std::numeric_limits<double>::max()));
    EXPECT_STREQ("-1.79769e+308", Got);
    EXPECT_EQ(NumberTextLongest, FloatText(Got, -std::numeric_limits<double>::denorm_min()));
    EXPECT_STREQ("-4.94066e-324", Got);
}

}  // namespace
