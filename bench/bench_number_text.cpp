/* numbertextbench: the library's "%g" text of a double (WriteFloatText) against
   std::to_chars(double, general, 6), the formatter it replaced, on the values lists hold.
   Both take turns over the same values, Rounds times each, and the table gives the medians.
   Usage: numbertextbench [--quick] */
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "NumberText.h"

namespace {

struct ValueSet {
    const char* Name;
    std::vector<double> Values;
};

double FromBits(uint64_t Bits) {
    double Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}

/* The sets: the worker benchmark's floats (ArrayToList over floats), prices in cents, small
   integers, random values across everyday magnitudes, and, for comparison only, random bit
   patterns (mostly huge or tiny values). */
std::vector<ValueSet> MakeSets(int Count) {
    std::mt19937_64 Random(20100);
    std::vector<ValueSet> Sets = {{"list floats (zorbelbench)", {}}, {"prices 0.01..9999.99", {}},
                                  {"small integers 0..9999", {}}, {"random, 1e-10..1e10", {}},
                                  {"random, 1e-25..1e25", {}}, {"random bit patterns", {}}};
    for (int i = 0; i < Count; ++i) {
        Sets[0].Values.push_back((i + 1) * 1.2345678 * std::pow(10.0, i % 40 - 20));
        Sets[1].Values.push_back(static_cast<double>(1 + Random() % 999999) / 100);
        Sets[2].Values.push_back(static_cast<double>(Random() % 10000));
        const uint64_t Mantissa = Random() & 0xFFFFFFFFFFFFFull;
        Sets[3].Values.push_back(FromBits((1023 - 33 + Random() % 67) << 52 | Mantissa));
        Sets[4].Values.push_back(FromBits((1023 - 83 + Random() % 167) << 52 | Mantissa));
        Sets[5].Values.push_back(FromBits(Random()));
    }
    return Sets;
}

/* One pass of a formatter over Values into Text; returns the bytes written, which the
   caller adds up so that no pass can be left out. */
template <typename Writer>
size_t WriteAll(const std::vector<double>& Values, std::vector<char>& Text, Writer Write) {
    char* Out = Text.data();
    for (double Value : Values) {
        Out = Write(Out, Value);
        *Out++ = '\t';
    }
    return static_cast<size_t>(Out - Text.data());
}

char* WriteByToChars(char* Out, double Value) {
    return std::to_chars(Out, Out + NumberTextLongest, Value, std::chars_format::general, 6).ptr;
}

double Seconds(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

double Median(std::vector<double> Times) {
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool Quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int Count = 65536, Rounds = Quick ? 5 : 31;
    std::vector<char> Text(static_cast<size_t>(Count) * (NumberTextLongest + 1));
    size_t Bytes = 0;
    std::printf("| Values (%d each) | WriteFloatText ns/value | to_chars ns/value | ratio |\n", Count);
    std::printf("|---|---:|---:|---:|\n");
    for (const ValueSet& Set : MakeSets(Count)) {
        std::vector<double> Ours, Theirs;
        for (int Round = 0; Round < Rounds; ++Round) {
            auto Start = std::chrono::steady_clock::now();
            Bytes += WriteAll(Set.Values, Text, WriteFloatText);
            Ours.push_back(Seconds(Start));
            Start = std::chrono::steady_clock::now();
            Bytes += WriteAll(Set.Values, Text, WriteByToChars);
            Theirs.push_back(Seconds(Start));
        }
        const double OursNs = Median(Ours) * 1e9 / Count, TheirsNs = Median(Theirs) * 1e9 / Count;
        std::printf("| %s | %.1f | %.1f | %.2f |\n", Set.Name, OursNs, TheirsNs, OursNs / TheirsNs);
    }
    std::printf("(%zu bytes written in all)\n", Bytes);
    return 0;
}
