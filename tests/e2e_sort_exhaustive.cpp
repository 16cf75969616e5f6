/* Every array of up to seven elements over a few four-key alphabets, sorted through the
   export in both directions and both case modes, against the oracle. The alphabets hold
   the ties and intransitive triples that decide an exact order: a long beside an equal
   float, letters that fold together, trailing spaces beside a tab, numeric texts, NaN. */
#include <cmath>
#include <limits>

#include "SortOracle.h"
#include "TestHost.h"

using sortkit::Value;
using zorbeltest::ExtenderTest;
using zorbeltest::FN_ARRAYSORT;
using zorbeltest::FN_ARRAYSORTNC;

namespace {

struct Alphabet {
    const char* Label;
    std::vector<Value> Keys;
};

std::vector<Alphabet> Alphabets() {
    using namespace sortkit;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    return {
        {"numbers with a tie across kinds", {None(), Long(1), Long(2), Float(1.0)}},
        {"texts that fold or pad together", {Str("a"), Str("A"), Str("a "), Str("b")}},
        {"trailing spaces beside a tab", {Str("abc"), Str("abc  "), Str("abc\t"), None()}},
        {"numeric texts beside longs, NaN", {Long(9), Str("10"), Str("9"), Float(NaN)}},
        {"longs beside plain texts", {Long(5), Str("x"), Str("X "), None()}},
    };
}

/* The record of each key of the alphabet, its text made once in the store. */
std::vector<arrayvariable> Records(host::Interpreter& Host, const Alphabet& Letters) {
    host::HostArray Made(Host, {static_cast<uint16_t>(Letters.Keys.size())});
    for (size_t i = 0; i < Letters.Keys.size(); ++i) sortkit::Put(Made, i, Letters.Keys[i]);
    return Made.Elements;
}

/* Fills A with the array numbered Code (base-4 digits, the lowest first); the field the
   kind does not use carries the element's index, so equal keys stay distinguishable. */
void Fill(host::HostArray& A, const std::vector<arrayvariable>& Letters, uint32_t Code) {
    for (size_t i = 0; i < A.Count(); ++i, Code /= 4) {
        A[i] = Letters[Code % 4];
        if (oracle::ItemType(A[i]) == 0x20) A[i].Ax = static_cast<int32_t>(i);
        else A[i].Aflt = static_cast<double>(i);
    }
}

using Exhaustive = ExtenderTest;

TEST_F(Exhaustive, EveryShortArrayOverEachAlphabetMatchesTheOracle) {
    for (const Alphabet& Letters : Alphabets()) {
        const std::vector<arrayvariable> Keys = Records(Host, Letters);
        int Failures = 0;
        for (uint16_t N = 0; N <= 7; ++N) {
            const uint32_t Arrays = 1u << (2 * N);
            for (uint32_t Code = 0; Code < Arrays && Failures < 3; ++Code) {
                for (int Mode = 0; Mode < 4; ++Mode) {
                    host::HostArray A(Host, {N});
                    Fill(A, Keys, Code);
                    const int32_t Ident = Mode & 1 ? FN_ARRAYSORTNC : FN_ARRAYSORT;
                    const sortkit::Direction Dir = sortkit::Given(Mode & 2 ? 1 : 0);
                    std::vector<arrayvariable> Want;
                    ASSERT_TRUE(sortkit::OracleStorage(Host, A, Dir, Ident == FN_ARRAYSORTNC, &Want));
                    const std::vector<arrayvariable> Before = A.Elements;
                    const host::Result R = sortkit::CallSort(Host, A, Ident, Dir);
                    const std::string Why = sortkit::StorageDifference(Host, A.Elements, Want, oracle::ShapeOf(A.WDim, A.CDims));
                    if (Why.empty() && R.Code == 0 && R.Record.x == 1) continue;
                    ++Failures;
                    ADD_FAILURE() << Letters.Label << ", " << (Ident == FN_ARRAYSORTNC ? "ArraySortNC" : "ArraySort")
                                  << (Mode & 2 ? " descending" : " ascending") << ", "
                                  << zorbeltest::Describe(R) << "\n  before:  "
                                  << sortkit::ShowKeys(Host, Before, oracle::ShapeOf(A.WDim, A.CDims)) << "\n" << Why;
                }
            }
        }
    }
}

}  // namespace
