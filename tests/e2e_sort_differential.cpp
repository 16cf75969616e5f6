/* The sort against the oracle (the literal selection sort of tests/kit/SortOracle.h) on many
   seeded random arrays: few distinct keys of every kind, so that equal keys abound, texts
   with trailing spaces, tabs, control bytes, both cases and bytes from 0x80 up, numeric
   texts, NaN, keys without value, extra type bits; 1-D, 2-D and 3-D; both directions and
   both case modes. The element storage must come out identical, byte for byte. Also checks
   the facts the library's choice of method rests on, with the oracle's comparison. */
#include <algorithm>
#include <cmath>
#include <limits>

#include "SortOracle.h"
#include "TestHost.h"

using sortkit::Value;
using zorbeltest::Describe;
using zorbeltest::ExtenderTest;
using zorbeltest::FN_ARRAYSORT;
using zorbeltest::FN_ARRAYSORTNC;

namespace {

using sortkit::Random;

/* The key sets the generator draws from. The first five have a comparison that is a total
   preorder; the others do not in general. */
enum Family {
    LONGS,
    NUMBERS,             /* longs and floats, no NaN */
    TEXTS_NO_TRAILING,   /* texts, none ending with a space; control bytes allowed */
    TEXTS_NO_CONTROL,    /* texts, no byte below the space; trailing spaces allowed */
    LONGS_PLAIN_TEXTS,   /* longs and non-numeric texts under one of the two conditions */
    NUMBERS_NAN,
    TEXTS_BOTH,          /* trailing spaces and control bytes */
    LONGS_NUMERIC_TEXTS,
    TEXTS_FLOATS,
    EVERYTHING,
    FAMILIES
};
const char* const FamilyNames[FAMILIES] = {"longs", "numbers", "texts without trailing spaces",
    "texts without control bytes", "longs and plain texts", "numbers with NaN", "texts with both",
    "longs and numeric texts", "texts and floats", "everything"};
constexpr int FirstIntransitive = NUMBERS_NAN;

const char Letters[] = "aAbBzZ[_09+-";
const char HighBytes[] = "\xe9\xc9\xff\x9f\x8a\x9a\xd7\xf7\x80";
const char Controls[] = "\t\x01\x1f";

/* A short text: letters, digits and signs, high bytes, inner spaces, and per the flags
   control bytes and trailing spaces. */
std::string RandomText(Random& R, bool Control, bool Trailing) {
    std::string Text;
    const uint32_t Length = R.Below(5);
    for (uint32_t i = 0; i < Length; ++i) {
        const uint32_t Pick = R.Below(10);
        if (Pick < 5) Text += Letters[R.Below(sizeof Letters - 1)];
        else if (Pick < 7) Text += HighBytes[R.Below(sizeof HighBytes - 1)];
        else if (Pick < 8 && Control) Text += Controls[R.Below(sizeof Controls - 1)];
        else Text += ' ';
    }
    if (!Trailing)
        while (!Text.empty() && Text.back() == ' ') Text.pop_back();
    else if (R.Chance(30))
        Text.append(1 + R.Below(2), ' ');
    return Text;
}

/* A text the long-and-text rules read by value: blanks, a sign, digits. */
std::string NumericText(Random& R) {
    static const char* const Fixed[] = {"", " ", "-", "+", "  +5", "007", "4294967297", "-2147483648", "2147483648"};
    if (R.Chance(40)) return Fixed[R.Below(sizeof Fixed / sizeof Fixed[0])];
    std::string Text(R.Below(3), ' ');
    if (R.Chance(40)) Text += R.Chance(50) ? '-' : '+';
    for (uint32_t i = R.Below(3); i > 0; --i) Text += static_cast<char>('0' + R.Below(10));
    return Text;
}

bool IsNumeric(const std::string& Text) {
    int32_t Ignored;
    return oracle::NumericValue(Text.c_str(), &Ignored);
}

int32_t RandomLong(Random& R) {
    static const int32_t Fixed[] = {INT32_MIN, INT32_MAX, 0, -1, 1, 5, 9, 10, 11};
    if (R.Chance(20)) return Fixed[R.Below(sizeof Fixed / sizeof Fixed[0])];
    if (R.Chance(10)) return static_cast<int32_t>(R.Next());
    return static_cast<int32_t>(R.Below(7)) - 3;
}

double RandomFloat(Random& R, bool NaN) {
    static const double Fixed[] = {-1.5, -0.0, 0.0, 0.5, 1.0, 2.0, 1e300, 2147483648.0, -2147483649.0,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    if (NaN && R.Chance(20)) return std::numeric_limits<double>::quiet_NaN();
    if (R.Chance(50)) return Fixed[R.Below(sizeof Fixed / sizeof Fixed[0])];
    return static_cast<double>(static_cast<int32_t>(R.Below(7)) - 3) / (R.Chance(50) ? 1 : 2);
}

/* A text for the family: with the family's condition on trailing spaces and control
   bytes, and (for the longs and plain texts) never numeric. */
std::string FamilyText(Random& R, int F, bool TrailingCondition) {
    const bool Control = F == TEXTS_NO_TRAILING || F == TEXTS_BOTH || F == EVERYTHING || F == TEXTS_FLOATS ||
                         F == LONGS_NUMERIC_TEXTS || (F == LONGS_PLAIN_TEXTS && TrailingCondition);
    const bool Trailing = F != TEXTS_NO_TRAILING && !(F == LONGS_PLAIN_TEXTS && TrailingCondition);
    for (;;) {
        if ((F == LONGS_NUMERIC_TEXTS || F == EVERYTHING) && R.Chance(50)) return NumericText(R);
        std::string Text = RandomText(R, Control, Trailing);
        if (F != LONGS_PLAIN_TEXTS || !IsNumeric(Text)) return Text;
    }
}

/* One value of the family. Pools hold the text and its variants (other case, spaces
   after it) so that keys equal in one mode and not the other are common. */
Value FamilyValue(Random& R, int F, bool TrailingCondition) {
    const bool HasLongs = F == LONGS || F == NUMBERS || F == NUMBERS_NAN || F == LONGS_PLAIN_TEXTS ||
                          F == LONGS_NUMERIC_TEXTS || F == EVERYTHING;
    const bool HasFloats = F == NUMBERS || F == NUMBERS_NAN || F == TEXTS_FLOATS || F == EVERYTHING;
    const bool HasTexts = F >= TEXTS_NO_TRAILING && F != NUMBERS_NAN;
    for (;;) {
        const uint32_t Pick = R.Below(3);
        if (Pick == 0 && HasLongs) return sortkit::Long(RandomLong(R));
        if (Pick == 1 && HasFloats) return sortkit::Float(RandomFloat(R, F == NUMBERS_NAN || F >= TEXTS_FLOATS));
        if (Pick == 2 && HasTexts) return sortkit::Str(FamilyText(R, F, TrailingCondition));
    }
}

/* Type bits beside the kind's own, which must not change how the element is read. */
int32_t ExtraBits(Random& R, sortkit::Kind K) {
    if (!R.Chance(10)) return 0;
    switch (K) {
        case sortkit::Kind::String: return R.Chance(50) ? WIL_LONG : (WIL_LONG | WIL_FLOAT | 0x100);
        case sortkit::Kind::Long: return WIL_FLOAT;
        case sortkit::Kind::Float: return 0x100;
        default: return R.Chance(50) ? 0x100 : 0x40;
    }
}

/* A pool of distinct-ish values of the family: a few, sometimes many. */
std::vector<Value> FamilyPool(Random& R, int F) {
    const bool TrailingCondition = R.Chance(50);
    const uint32_t Size = R.Chance(80) ? 1 + R.Below(5) : 6 + R.Below(30);
    std::vector<Value> Pool;
    for (uint32_t i = 0; i < Size; ++i) Pool.push_back(FamilyValue(R, F, TrailingCondition));
    return Pool;
}

/* One random case: the array, its direction and case mode. */
struct Case {
    int Family;
    std::vector<uint16_t> Dims;
    std::vector<Value> Elements;
    int32_t Ident;
    sortkit::Direction Dir;
};

std::vector<uint16_t> RandomDims(Random& R, uint32_t MaxSlices) {
    const uint32_t Band = R.Below(10);
    const uint32_t Limit = Band < 6 ? 11 : (Band < 9 ? 41 : MaxSlices + 1);
    const uint16_t N = static_cast<uint16_t>(R.Below(Limit));
    const uint32_t Shape = R.Below(20);
    if (Shape < 14) return {N};
    if (Shape < 19) return {N, static_cast<uint16_t>(1 + R.Below(4))};
    return {N, static_cast<uint16_t>(1 + R.Below(2)), static_cast<uint16_t>(1 + R.Below(3))};
}

Case RandomCase(Random& R, int F, uint32_t MaxSlices) {
    static const int32_t Directions[] = {0, 1, -1, 7, INT32_MIN};
    Case C;
    C.Family = F;
    C.Dims = RandomDims(R, MaxSlices);
    const std::vector<Value> Pool = FamilyPool(R, F);
    size_t Count = 1;
    for (uint16_t Size : C.Dims) Count *= Size;
    for (size_t i = 0; i < Count; ++i) {
        Value V = R.Chance(12) ? sortkit::None() : Pool[R.Below(static_cast<uint32_t>(Pool.size()))];
        V.ExtraBits = ExtraBits(R, V.Is);
        C.Elements.push_back(V);
    }
    C.Ident = R.Chance(50) ? FN_ARRAYSORT : FN_ARRAYSORTNC;
    C.Dir = R.Chance(25) ? sortkit::Absent : sortkit::Given(Directions[R.Below(5)]);
    return C;
}

/* Runs one case through the library and the oracle; "" when they agree. */
std::string RunCase(host::Interpreter& Host, const Case& C) {
    host::HostArray A(Host, C.Dims);
    for (size_t i = 0; i < C.Elements.size(); ++i) sortkit::Put(A, i, C.Elements[i]);
    const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
    std::vector<arrayvariable> Want;
    if (!sortkit::OracleStorage(Host, A, C.Dir, C.Ident == FN_ARRAYSORTNC, &Want)) return "the oracle lacks a text";
    const std::vector<arrayvariable> Before = A.Elements;
    const int Strings = S.N ? sortkit::StringKeys(A) : 0;
    Host.ResetCounters();
    const host::Result R = sortkit::CallSort(Host, A, C.Ident, C.Dir);
    std::string Why;
    if (R.Code != 0 || R.Record.inittype != WIL_LONG || R.Record.x != 1) Why += "result " + Describe(R) + "; ";
    if (Host.Count.Fetches != Strings)
        Why += std::to_string(Host.Count.Fetches) + " fetches for " + std::to_string(Strings) + " string keys; ";
    const std::string Difference = sortkit::StorageDifference(Host, A.Elements, Want, S);
    if (Why.empty() && Difference.empty()) return "";
    return Why + Difference + "\n  before:  " + sortkit::ShowKeys(Host, Before, S);
}

/* Runs Cases cases of each family from Seed; reports the first few disagreements. */
void RunFamilies(host::Interpreter& Host, uint64_t Seed, int Cases, uint32_t MaxSlices) {
    int Failures = 0;
    for (int F = 0; F < FAMILIES; ++F) {
        Random R{Seed + static_cast<uint64_t>(F) * 1000003u};
        for (int i = 0; i < Cases && Failures < 5; ++i) {
            const Case C = RandomCase(R, F, MaxSlices);
            const std::string Why = RunCase(Host, C);
            if (Why.empty()) continue;
            ++Failures;
            ADD_FAILURE() << FamilyNames[F] << ", seed " << Seed << ", case " << i << ", "
                          << (C.Ident == FN_ARRAYSORTNC ? "ArraySortNC" : "ArraySort") << " direction "
                          << (C.Dir.Given ? std::to_string(C.Dir.Value) : "absent") << ", dims "
                          << C.Dims.size() << ": " << Why;
        }
    }
}

using Differential = ExtenderTest;

TEST_F(Differential, SmallArraysOfEveryKeySetMatchTheOracle) { RunFamilies(Host, 0x5EED0001u, 700, 150); }

TEST_F(Differential, LargerArraysMatchTheOracle) { RunFamilies(Host, 0x5EED0002u, 4, 1500); }

/* Rows of two: a long key and a text. */
void PutRows(host::HostArray& A, const std::vector<int32_t>& Keys) {
    for (size_t i = 0; i < Keys.size(); ++i) {
        sortkit::Put(A, 2 * i, sortkit::Long(Keys[i]));
        sortkit::Put(A, 2 * i + 1, sortkit::Str(i % 2 ? "odd" : "even"));
    }
}

/* The most slices an array can have, where the oracle would take too long: distinct keys,
   whose order is plain, and all keys equal, which nothing moves. Every key number and
   position is then at the top of its range. */
TEST_F(Differential, TheLargestArraysSortExactly) {
    const uint16_t N = 65535;
    std::vector<int32_t> Keys(N);
    for (uint16_t i = 0; i < N; ++i) Keys[i] = 3 * i - 100000;
    Random R{0x5EED0003u};
    for (uint32_t i = N - 1; i > 0; --i) std::swap(Keys[i], Keys[R.Below(i + 1)]);
    for (int Descending = 0; Descending < 2; ++Descending) {
        host::HostArray A(Host, {N, 2});
        PutRows(A, Keys);
        std::vector<size_t> Rows(N);
        for (size_t i = 0; i < N; ++i) Rows[i] = i;
        std::sort(Rows.begin(), Rows.end(),
                  [&](size_t X, size_t Y) { return (Keys[X] < Keys[Y]) != (Descending != 0); });
        std::vector<arrayvariable> Want;
        for (size_t Row : Rows)
            Want.insert(Want.end(), A.Elements.begin() + 2 * Row, A.Elements.begin() + 2 * Row + 2);
        const host::Result Got = sortkit::CallSort(Host, A, FN_ARRAYSORT, sortkit::Given(Descending));
        EXPECT_EQ(0, Got.Code) << Describe(Got);
        EXPECT_TRUE(!std::memcmp(Want.data(), A.Elements.data(), Want.size() * sizeof Want[0]))
            << "distinct longs, " << (Descending ? "descending" : "ascending");
    }
    host::HostArray Same(Host, {N});
    for (uint16_t i = 0; i < N; ++i) sortkit::Put(Same, i, sortkit::Str(i % 3 ? "same" : "same  "));
    const std::vector<arrayvariable> Before = Same.Elements;
    Host.ResetCounters();
    const host::Result Got = sortkit::CallSort(Host, Same, FN_ARRAYSORTNC, sortkit::Absent);
    EXPECT_EQ(0, Got.Code) << Describe(Got);
    EXPECT_EQ(N, Host.Count.Fetches);
    EXPECT_TRUE(!std::memcmp(Before.data(), Same.Elements.data(), Before.size() * sizeof Before[0]))
        << "equal texts moved";
}

/* Whether the oracle's comparison is a total preorder on Keys: it answers mirrored codes in
   the two orders, and "not greater" is transitive. Describes the first pair or triple that
   fails; "" when none does. */
std::string PreorderFailure(const std::vector<oracle::Key>& Keys, int32_t NoCase) {
    for (const oracle::Key& A : Keys)
        for (const oracle::Key& B : Keys) {
            const int32_t AB = oracle::CompareKeys(A, B, NoCase);
            const int32_t BA = oracle::CompareKeys(B, A, NoCase);
            if (AB != (BA == 0 ? 0 : 3 - BA))
                return "keys " + std::to_string(A.Place) + " and " + std::to_string(B.Place) + " not mirrored";
            if (AB == 2) continue;
            for (const oracle::Key& C : Keys)
                if (oracle::CompareKeys(B, C, NoCase) != 2 && oracle::CompareKeys(A, C, NoCase) == 2)
                    return "keys " + std::to_string(A.Place) + " <= " + std::to_string(B.Place) + " <= " +
                           std::to_string(C.Place) + " but the first is greater than the third";
        }
    return "";
}

/* The oracle's keys for Values, their texts kept in Texts. */
std::vector<oracle::Key> KeysOf(const std::vector<Value>& Values, std::vector<std::string>* Texts) {
    static const int32_t Kinds[] = {-1, 1, 0x20, 2}; /* by sortkit::Kind */
    Texts->clear();
    Texts->reserve(Values.size());
    std::vector<oracle::Key> Keys;
    for (size_t i = 0; i < Values.size(); ++i) {
        const Value& V = Values[i];
        Texts->push_back(V.S);
        Keys.push_back({i, Kinds[static_cast<int>(V.Is)], V.L, V.F, Texts->back().c_str()});
    }
    return Keys;
}

TEST(SortFacts, TheKeySetsTheTournamentTakesAreTotalPreorders) {
    for (int F = 0; F < FirstIntransitive; ++F) {
        Random R{0xFAC7u + static_cast<uint64_t>(F)};
        for (int Pool = 0; Pool < 30; ++Pool) {
            const bool TrailingCondition = R.Chance(50);
            std::vector<Value> Values = {sortkit::None()};
            for (int i = 0; i < 40; ++i) Values.push_back(FamilyValue(R, F, TrailingCondition));
            std::vector<std::string> Texts;
            const std::vector<oracle::Key> Keys = KeysOf(Values, &Texts);
            for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
                const std::string Why = PreorderFailure(Keys, NoCase);
                EXPECT_EQ("", Why) << FamilyNames[F] << ", pool " << Pool << ", NoCase " << NoCase;
            }
        }
    }
}

TEST(SortFacts, TheOtherKeySetsAreNotTransitive) {
    using namespace sortkit;
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* Label;
        std::vector<Value> Values;
    } Cases[] = {
        {"a trailing space and a tab", {Str("abc"), Str("abc  "), Str("abc\t")}},
        {"a float between texts", {Str("a"), Float(1.5), Str("b")}},
        {"a numeric text beside longs", {Long(9), Str("10"), Str("9")}},
        {"NaN between numbers", {Long(1), Float(NaN), Long(2)}},
    };
    for (const auto& C : Cases) {
        std::vector<std::string> Texts;
        EXPECT_NE("", PreorderFailure(KeysOf(C.Values, &Texts), 0)) << C.Label;
    }
}

}  // namespace
