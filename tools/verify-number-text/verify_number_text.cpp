/* verify-number-text: compares the library's text of a double (WriteFloatText) with glibc's
   snprintf("%.6g") on COUNT doubles (default 100,000,000) in families that reach every hard
   place of the rounding: binade edges, powers of ten, exact and near ties of the sixth digit,
   subnormals, everyday magnitudes and random bit patterns. Prints the count and mismatches
   of each family and the first mismatches; exits 1 on any mismatch, 2 on a bad argument.
   Usage: verify-number-text [COUNT] */
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "NumberText.h"

namespace {

/* One family of doubles: its share of COUNT, and what the comparison found. */
struct Family {
    const char* Name;
    double Share;
    uint64_t Checked = 0;
    uint64_t Mismatches = 0;
};

constexpr int MismatchesShown = 20;
int Shown = 0;

double FromBits(uint64_t Bits) {
    double Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}

uint64_t BitsOf(double Value) {
    uint64_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    return Bits;
}

/* Compares the two texts of Value and counts it in Into. */
void Check(Family* Into, double Value) {
    char Expected[64], Actual[64];
    std::snprintf(Expected, sizeof Expected, "%.6g", Value);
    char* End = WriteFloatText(Actual, Value);
    const bool Fits = End - Actual <= NumberTextLongest;
    *End = '\0';
    ++Into->Checked;
    if (Fits && std::strcmp(Expected, Actual) == 0) return;
    ++Into->Mismatches;
    if (Shown++ < MismatchesShown)
        std::printf("MISMATCH %s: bits 0x%016llx (%.17g): printf \"%s\", written \"%s\"\n", Into->Name,
                    static_cast<unsigned long long>(BitsOf(Value)), Value, Expected, Actual);
}

/* Value and Radius doubles on each side of it (towards zero and away), both signs. */
void CheckAround(Family* Into, double Value, uint64_t Radius) {
    double Down = Value, Up = Value;
    Check(Into, Value);
    Check(Into, -Value);
    for (uint64_t Step = 0; Step < Radius; ++Step) {
        Down = std::nextafter(Down, 0.0);
        Up = std::nextafter(Up, INFINITY);
        for (double Near : {Down, Up}) {
            Check(Into, Near);
            Check(Into, -Near);
        }
    }
}

/* Every biased exponent 1..2046: its Radius smallest and Radius largest mantissas, both
   signs. */
void CheckBinadeEdges(Family* Into, uint64_t Budget) {
    const uint64_t Radius = std::max<uint64_t>(1, Budget / (2046 * 4));
    for (uint64_t Exponent = 1; Exponent <= 2046; ++Exponent)
        for (uint64_t i = 0; i < Radius; ++i)
            for (uint64_t Mantissa : {i, 0xFFFFFFFFFFFFFull - i}) {
                Check(Into, FromBits(Exponent << 52 | Mantissa));
                Check(Into, -FromBits(Exponent << 52 | Mantissa));
            }
}

/* Each subnormal binade [2^k, 2^(k+1)) of the mantissa: both edges and the Radius doubles
   on either side of each, both signs; and zero. */
void CheckSubnormalEdges(Family* Into, uint64_t Budget) {
    const uint64_t Radius = std::max<uint64_t>(1, Budget / (52 * 2 * 4));
    Check(Into, 0.0);
    Check(Into, -0.0);
    for (int Bit = 0; Bit < 52; ++Bit) {
        const uint64_t Low = 1ull << Bit, High = (Low << 1) - 1;
        for (uint64_t Edge : {Low, High}) {
            const uint64_t From = Edge > Radius ? Edge - Radius : 1;
            const uint64_t To = std::min<uint64_t>(Edge + Radius, 0xFFFFFFFFFFFFFull);
            for (uint64_t Mantissa = From; Mantissa <= To; ++Mantissa) {
                Check(Into, FromBits(Mantissa));
                Check(Into, -FromBits(Mantissa));
            }
        }
    }
}

/* 1e-324..1e308 (the double nearest to each, read by strtod) and Radius doubles on each
   side. */
void CheckPowersOfTen(Family* Into, uint64_t Budget) {
    const uint64_t Radius = std::max<uint64_t>(1, Budget / (633 * 4));
    for (int Exponent = -324; Exponent <= 308; ++Exponent)
        CheckAround(Into, std::strtod(("1e" + std::to_string(Exponent)).c_str(), nullptr), Radius);
}

/* 5^Power as an integer (Power up to 27). */
uint64_t PowerOfFive(int Power) {
    uint64_t Five = 1;
    for (int i = 0; i < Power; ++i) Five *= 5;
    return Five;
}

/* Every double that is exactly a tie of the sixth digit, n * 10^(Exponent - 6) / 2 with n
   odd between 200001 and 1999999: for Exponent 5..20 those with n * 5^(Exponent - 5) below
   2^53, for -4..4 those with n a multiple of 5^(5 - Exponent); none exist elsewhere. Each
   with its two neighbours, both signs, every Stride-th n of the decades above 4. */
void CheckExactTies(Family* Into, uint64_t Budget) {
    const uint64_t AllTies = 15 * 900000;
    const uint64_t Stride = std::max<uint64_t>(1, AllTies * 6 / std::max<uint64_t>(Budget, 1));
    for (int Exponent = -4; Exponent <= 20; ++Exponent) {
        const uint64_t Five = PowerOfFive(Exponent < 5 ? 5 - Exponent : Exponent - 5);
        const uint64_t Step = Exponent < 5 ? 2 : 2 * Stride;
        for (uint64_t n = 200001; n <= 1999999; n += Step) {
            if (Exponent < 5 && n % Five != 0) continue;
            const uint64_t Integer = Exponent < 5 ? n / Five : n * Five;
            if (Integer >> 53 != 0) break;
            CheckAround(Into, std::ldexp(static_cast<double>(Integer), Exponent - 6), 1);
        }
    }
}

/* In every decade 1e-324..1e308, random six digits d (and the carrying 999999, 100000):
   the double nearest to the half after d (strtod of "d.ddddd5eE") and two doubles on
   each side of it, both signs. */
void CheckNearTies(Family* Into, uint64_t Budget) {
    std::mt19937_64 Random(1);
    const uint64_t PerDecade = std::max<uint64_t>(2, Budget / (633 * 10));
    char Text[48];
    for (int Exponent = -324; Exponent <= 308; ++Exponent)
        for (uint64_t i = 0; i < PerDecade; ++i) {
            const uint64_t Digits = i == 0 ? 999999 : i == 1 ? 100000 : 100000 + Random() % 900000;
            std::snprintf(Text, sizeof Text, "%llu.%05llu5e%d", static_cast<unsigned long long>(Digits / 100000),
                          static_cast<unsigned long long>(Digits % 100000), Exponent);
            CheckAround(Into, std::strtod(Text, nullptr), 2);
        }
}

void CheckRandomSubnormals(Family* Into, uint64_t Budget) {
    std::mt19937_64 Random(2);
    for (uint64_t i = 0; i < Budget; ++i) Check(Into, FromBits(Random() & 0x800FFFFFFFFFFFFFull));
}

/* Random mantissas and signs with binary exponents -84..84 (about 1e-25..1e25), where
   lists' values lie and the quick ways of finding the digits work. */
void CheckRandomEverydayMagnitudes(Family* Into, uint64_t Budget) {
    std::mt19937_64 Random(3);
    for (uint64_t i = 0; i < Budget; ++i) {
        const uint64_t Bits = Random();
        const uint64_t Exponent = 1023 - 84 + (Bits >> 52 & 0x7FF) % 169;
        Check(Into, FromBits((Bits & 0x800FFFFFFFFFFFFFull) | Exponent << 52));
    }
}

void CheckRandomBitPatterns(Family* Into, uint64_t Budget) {
    std::mt19937_64 Random(4);
    for (uint64_t i = 0; i < Budget; ++i) Check(Into, FromBits(Random()));
}

}  // namespace

int main(int argc, char** argv) {
    char* End = nullptr;
    const unsigned long long Count = argc > 1 ? std::strtoull(argv[1], &End, 10) : 100000000ull;
    if (argc > 2 || (argc > 1 && (*End != '\0' || Count == 0))) {
        std::fprintf(stderr, "usage: verify-number-text [COUNT]   (default 100000000)\n");
        return 2;
    }
    Family Families[] = {
        {"binade edges", 0.14},       {"subnormal binade edges", 0.03}, {"powers of ten", 0.06},
        {"exact ties", 0.20},         {"near ties", 0.17},              {"random subnormals", 0.05},
        {"random 1e-25..1e25", 0.15}, {"random bit patterns", 0.20},
    };
    void (*const Runs[])(Family*, uint64_t) = {
        CheckBinadeEdges, CheckSubnormalEdges,   CheckPowersOfTen,              CheckExactTies,
        CheckNearTies,    CheckRandomSubnormals, CheckRandomEverydayMagnitudes, CheckRandomBitPatterns,
    };
    const auto Start = std::chrono::steady_clock::now();
    uint64_t Checked = 0, Mismatches = 0;
    for (size_t i = 0; i < sizeof Families / sizeof Families[0]; ++i) {
        Runs[i](&Families[i], static_cast<uint64_t>(Count * Families[i].Share));
        std::printf("%-24s %12llu checked %8llu mismatches\n", Families[i].Name,
                    static_cast<unsigned long long>(Families[i].Checked),
                    static_cast<unsigned long long>(Families[i].Mismatches));
        std::fflush(stdout);
        Checked += Families[i].Checked;
        Mismatches += Families[i].Mismatches;
    }
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("%-24s %12llu checked %8llu mismatches in %.0f s\n", "all",
                static_cast<unsigned long long>(Checked), static_cast<unsigned long long>(Mismatches), Seconds);
    return Mismatches == 0 ? 0 : 1;
}
