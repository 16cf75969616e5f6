/* The sort fuzzer's expectations: the literal oracle and the table replay on the decoded
   keys (see SortExpected.h). */
#include "SortExpected.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/SortReplay.h"

namespace fuzz {

namespace {

// Works out the storage a sort should leave, starting from the decoded keys. Each KeySpec becomes
// an oracle key, its kind taken from the type bits alone, and a code table over those keys feeds
// both the preorder check and the replay. ExpectedStorage turns the replay's places into moved
// slices and, for small arrays, compares them with the literal oracle's result. The ordering and
// scan predicates judge the alphabet alone, without an array.
oracle::Key KeyOfSpec(const KeySpec& S) {
    arrayvariable E;
    E.Ainittype = S.Type;
    return oracle::Key{0, oracle::ItemType(E), S.Ax, S.Aflt, S.Text.c_str()};
}

std::vector<oracle::Key> KeysOf(const std::vector<KeySpec>& Alphabet) {
    std::vector<oracle::Key> Keys;
    for (const KeySpec& S : Alphabet) Keys.push_back(KeyOfSpec(S));
    return Keys;
}

}  // namespace

void OrderAlphabet(std::vector<KeySpec>* Alphabet, int32_t NoCase) {
    // Only an answer of 2 swaps a pair, so equal keys keep their order. Since j falls with every
    // swap, the loop ends even when the comparison is inconsistent. For the longs 3, 1, 2 it goes
    // to 1, 3, 2 and then to 1, 2, 3.
    for (size_t i = 1; i < Alphabet->size(); ++i)
        for (size_t j = i; j > 0 && oracle::CompareKeys(KeyOfSpec((*Alphabet)[j - 1]), KeyOfSpec((*Alphabet)[j]), NoCase) == 2; --j)
            std::swap((*Alphabet)[j - 1], (*Alphabet)[j]);
}

bool TakesTheScan(const std::vector<KeySpec>& Alphabet) {
    // The flags gather over the whole alphabet because a mix can be spread over different keys: a
    // long in one and a numeric text in another set Long and Numeric.
    bool NaN = false, Long = false, Float = false, Text = false, Numeric = false, Trailing = false, Control = false;
    for (const KeySpec& S : Alphabet) {
        const oracle::Key K = KeyOfSpec(S);
        int32_t Value = 0;
        NaN |= K.Kind == 0x20 && std::isnan(K.Flt);
        Long |= K.Kind == 1;
        Float |= K.Kind == 0x20;
        Text |= K.Kind == 2;
        if (K.Kind != 2) continue;
        Numeric |= oracle::NumericValue(K.Text, &Value);
        Trailing |= !S.Text.empty() && S.Text.back() == ' ';
        // Without the unsigned cast, bytes from 0x80 would count as control bytes wherever char is
        // signed.
        Control |= std::any_of(S.Text.begin(), S.Text.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
    }
    return NaN || ((Long || Float) && Numeric) || (Float && Text) || (Trailing && Control);
}

bool AlphabetInPreorder(const std::vector<KeySpec>& Alphabet, int32_t NoCase) {
    std::vector<uint16_t> All;
    // Every index goes in once, so keys that no slice uses are ranked too.
    for (size_t a = 0; a < Alphabet.size(); ++a) All.push_back(static_cast<uint16_t>(a));
    std::vector<uint32_t> Rank;
    return kit::RankKeys(kit::CodeTable(KeysOf(Alphabet), NoCase), All, &Rank);
}

std::vector<arrayvariable> ExpectedStorage(const host::Interpreter& Host, const std::vector<KeySpec>& Alphabet,
                                           const std::vector<uint16_t>& KeyOf, const host::HostArray& A,
                                           sortkit::Direction Direction, int32_t NoCase) {
    const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
    // Fewer than two slices leave nothing to reorder.
    if (S.N < 2) return A.Elements;
    const int32_t Descending = Direction.Given ? Direction.Value : 0;
    bool ByRanks = false;
    const std::vector<uint32_t> Place =
        kit::SortedPlaces(kit::CodeTable(KeysOf(Alphabet), NoCase), KeyOf, Descending, &ByRanks);
    std::vector<arrayvariable> Want(A.Elements.size());
    // Place[i] is the slice that ends up at i: with a stride of 3 and Place[0] = 2, elements 6 to
    // 8 move to 0 to 2.
    for (size_t i = 0; i < S.N; ++i)
        std::copy_n(A.Elements.begin() + Place[i] * S.Stride, S.Stride, Want.begin() + i * S.Stride);
    if (S.N <= OracleSlices) {
        std::vector<arrayvariable> Literal;
        FUZZ_REQUIRE(sortkit::OracleStorage(Host, A, Direction, NoCase, &Literal));
        const std::string Difference = sortkit::StorageDifference(Host, Literal, Want, S);
        // Printed before the check below, which aborts and would show only its condition.
        if (!Difference.empty()) std::fprintf(stderr, "oracle against replay: %s\n", Difference.c_str());
        FUZZ_REQUIRE(Difference.empty());
    }
    return Want;
}

}  // namespace fuzz
