/* The test kit's own models, checked before the fuzzers trust them: the table replay of the
   selection sort (tests/kit/SortReplay.h) against the literal oracle on worked examples and
   on seeded random arrays of small alphabets, and the reference transcriptions
   (tests/kit/Reference.h) against the examples of the function reference. */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "SortOracle.h"
#include "kit/Reference.h"
#include "kit/SortReplay.h"

namespace {

// The second field is the kind: 1 for a long, 0x20 for a float, 2 for a text and -1 for no value.
// The random test below copies it into Ainittype, where -1 has to become 0.
oracle::Key LongKey(int32_t V) { return oracle::Key{0, 1, V, 0, nullptr}; }
oracle::Key FloatKey(double V) { return oracle::Key{0, 0x20, 0, V, nullptr}; }
oracle::Key TextKey(const char* T) { return oracle::Key{0, 2, 0, 0, T}; }
oracle::Key NoKey() { return oracle::Key{0, -1, 0, 0, nullptr}; }

// KeyOf[i] is the index in Alphabet of the key that starts at position i, so equal keys share one
// entry. Places[p] is the starting position of the key that ends at p: 3 1 2 ascending gives {1,
// 2, 0}, because the 1 came from position 1, the 2 from position 2 and the 3 from position 0.
struct ReplayCase {
    const char* Label;
    std::vector<oracle::Key> Alphabet;
    std::vector<uint16_t> KeyOf;
    int32_t Descending;
    std::vector<uint32_t> Places; /* the selection sort's, worked out by hand */
    bool ByRanks;
};

TEST(SortReplay, WorkedExamplesGiveTheSelectionSortsPlaces) {
    // Each expectation follows the exchanges, not a stable order. With 2, 2, 1 the first step
    // swaps the 1 at position 2 with the first 2, which lands behind its equal, hence {2, 1, 0}.
    // In "b", 1.5, "a" the same swap passes over the float in the middle. The case with Descending
    // -1 shows that the direction is not tied to the value 1.
    const ReplayCase Cases[] = {
        {"3 1 2 ascending", {LongKey(3), LongKey(1), LongKey(2)}, {0, 1, 2}, 0, {1, 2, 0}, true},
        {"3 1 2 descending", {LongKey(3), LongKey(1), LongKey(2)}, {0, 1, 2}, 1, {0, 2, 1}, true},
        {"equal keys: 2 (first), 2 (second), 1", {LongKey(2), LongKey(1)}, {0, 0, 1}, 0, {2, 1, 0}, true},
        {"no value first ascending, last descending", {LongKey(5), NoKey(), LongKey(3)}, {0, 1, 2}, -1, {0, 2, 1}, true},
        {"b, 1.5, a: the float stays", {TextKey("b"), FloatKey(1.5), TextKey("a")}, {0, 1, 2}, 0, {2, 1, 0}, false},
        {"trailing spaces are equal: b  , a, b", {TextKey("b  "), TextKey("a"), TextKey("b")}, {0, 1, 2}, 0, {1, 0, 2}, true},
        {"NaN among numbers: 1 passes it", {FloatKey(2), FloatKey(std::nan("")), FloatKey(1)}, {0, 1, 2}, 0, {2, 1, 0}, false},
    };
    for (const ReplayCase& C : Cases) {
        const kit::CodeTable T(C.Alphabet, 0);
        // Starts as the opposite of the expected answer, so the check on ByRanks fails if
        // SortedPlaces leaves the flag unwritten.
        bool ByRanks = !C.ByRanks;
        EXPECT_EQ(C.Places, kit::SortedPlaces(T, C.KeyOf, C.Descending, &ByRanks)) << C.Label;
        EXPECT_EQ(C.ByRanks, ByRanks) << C.Label;
    }
}

/* Random arrays over random small alphabets of every kind, both directions and case modes:
   the replay must leave the literal oracle's places, by ranks and by the scan alike. */
TEST(SortReplay, AgreesWithTheLiteralOracleOnRandomArrays) {
    // Chosen to collide or nearly collide: pairs that differ only in case or in a trailing blank,
    // numeric texts with a sign or a leading blank, the empty text, control characters, and two
    // bytes above 0x7F that lie 0x20 apart as 'A' and 'a' do.
    static const char* const Texts[] = {"a", "A", "b", "b ", "ab", "10", "9", " +7", "-12", "", "\t", "\x01z", "\xc0", "\xe0", "z"};
    // The seed is fixed, so the round number in a failure message is enough to meet the same array
    // again.
    sortkit::Random R{2024};
    // Indexed by the ByRanks flag: [0] counts the arrays sorted by the scan, [1] those sorted by
    // ranks.
    int Counts[2] = {0, 0};
    for (int Round = 0; Round < 3000; ++Round) {
        std::vector<oracle::Key> Alphabet;
        // At least one key, because KeyOf draws its indices below A even when most of the alphabet
        // goes unused.
        const size_t A = 1 + R.Below(8);
        for (size_t a = 0; a < A; ++a) {
            switch (R.Below(4)) {
                // Longs run from -10 to 10 and the floats below from -5 to 5 in halves, so a long
                // and a float often have the same value and ties across kinds occur.
                case 0: Alphabet.push_back(LongKey(static_cast<int32_t>(R.Below(21)) - 10)); break;
                case 1: Alphabet.push_back(FloatKey(R.Chance(5) ? std::nan("") : R.Below(21) / 2.0 - 5)); break;
                case 2: Alphabet.push_back(TextKey(Texts[R.Below(sizeof Texts / sizeof Texts[0])])); break;
                default: Alphabet.push_back(NoKey()); break;
            }
        }
        // Lengths run from 0 to 39, which takes in the empty array and the single key. With at
        // most 8 distinct keys, the longer arrays must contain duplicates.
        std::vector<uint16_t> KeyOf(R.Below(40));
        for (uint16_t& K : KeyOf) K = static_cast<uint16_t>(R.Below(static_cast<uint32_t>(A)));
        const int32_t Descending = R.Chance(50) ? 0 : 1;
        const int32_t NoCase = R.Chance(50);
        /* the literal oracle on records that carry their slice number in Ax's place */
        std::vector<arrayvariable> Storage(KeyOf.size());
        for (size_t i = 0; i < KeyOf.size(); ++i) {
            const oracle::Key& K = Alphabet[KeyOf[i]];
            Storage[i].Ainittype = K.Kind == -1 ? 0 : K.Kind;
            Storage[i].Ax = K.Long;
            Storage[i].Aflt = K.Flt;
            // Astrptr does two jobs: it is the handle that Fetch receives during the sort, and the
            // mark that tells afterwards where the record started. It is therefore set for every
            // kind of key, not just for texts.
            Storage[i].Astrptr = static_cast<uint32_t>(i);
        }
        // Goes from the slice number to its alphabet entry and from there to the text, so slices
        // that share a key also share its text.
        auto Fetch = [&](uint32_t Slice) { return Alphabet[KeyOf[Slice]].Text; };
        oracle::SelectionSort(Storage.data(), oracle::Shape{KeyOf.size(), 1}, Descending, NoCase, Fetch);
        std::vector<uint32_t> Literal;
        // Read in final order, the slice numbers have the same form as the result of SortedPlaces:
        // entry p names the start of what now stands at p.
        for (const arrayvariable& E : Storage) Literal.push_back(E.Astrptr);
        bool ByRanks = false;
        const std::vector<uint32_t> Replayed = kit::SortedPlaces(kit::CodeTable(Alphabet, NoCase), KeyOf, Descending, &ByRanks);
        ASSERT_EQ(Literal, Replayed) << "round " << Round << ", " << A << " keys, " << KeyOf.size() << " slices";
        ++Counts[ByRanks];
    }
    // Guards the test itself: if the random arrays drifted towards one path, the comparison would
    // still pass while hardly exercising the other. Each path must take more than 300 of the 3000
    // rounds.
    EXPECT_GT(Counts[0], 300) << "too few arrays took the scan";
    EXPECT_GT(Counts[1], 300) << "too few arrays took the ranks";
}

/* ---- the reference transcriptions ---- */

reference::Array OneDimension(const std::vector<arrayvariable>& Elements) {
    reference::Array A;
    A.CDims = 1;
    // A dimension holds 16 bits, so a list of more than 65535 elements would wrap here; the lists
    // in these tests have a handful.
    A.WDim[0] = static_cast<uint16_t>(Elements.size());
    A.Elements = Elements;
    return A;
}

arrayvariable L(int32_t V) { arrayvariable E{}; E.Ainittype = WIL_LONG; E.Ax = V; return E; }
arrayvariable F(double V) { arrayvariable E{}; E.Ainittype = WIL_FLOAT; E.Aflt = V; return E; }
arrayvariable S(uint32_t Handle) { arrayvariable E{}; E.Ainittype = WIL_STRING; E.Astrptr = Handle; return E; }
// Ainittype stays 0, which marks an element without a value, yet Ax is still set because
// ArrayToList is expected to print it: None(-42) appears as -42.
arrayvariable None(int32_t Ax) { arrayvariable E{}; E.Ax = Ax; return E; }

/* Texts of handles 1 to 3; 9 is lost. */
reference::Host Texts(int FetchFailsAt = 0, int StoreFailsAt = 0) {
    // Static, so the lambda needs no capture and can still read the map when the host calls it
    // after this function has returned. The two FailsAt arguments count calls from 1, and 0 forces
    // no failure.
    static const std::map<uint32_t, std::string> Known = {{1, "ab"}, {2, ""}, {3, "a,b"}};
    return reference::Host(
        [](uint32_t H, std::string* T) {
            const auto It = Known.find(H);
            if (It == Known.end()) return false;
            *T = It->second;
            return true;
        },
        FetchFailsAt, StoreFailsAt);
}

// Fetches is the number of text fetches expected, a failed one included. Text is compared only
// when Message is 0.
struct ListCase {
    const char* Label;
    std::vector<arrayvariable> Items;
    const char* Delimiter;
    int FetchFailsAt;
    std::string Text;
    int32_t Message;
    int Fetches;
};

TEST(Reference, ArrayToListJoinsAsTheFunctionReferenceShows) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // A null delimiter means a tab, an empty one joins without a separator, and of a longer one
    // just the first character counts. An empty string still costs a fetch and still gets its
    // separator, so "a,b" and two empty strings give "a,b,," after 3 fetches. In the lost text
    // case the count of 2 shows that the third element is not reached.
    const ListCase Cases[] = {
        {"1, ab, 2.5 with tabs", {L(1), S(1), F(2.5)}, nullptr, 0, "1\tab\t2.5", 0, 1},
        {"a comma and a blank: the comma", {L(1), S(1), F(2.5)}, ", ", 0, "1,ab,2.5", 0, 1},
        {"empty delimiter", {L(1), S(1), F(2.5)}, "", 0, "1ab2.5", 0, 1},
        {"floats as %g, a long, no value", {F(1e6), F(0.0001), F(0.00001), F(3.0), F(3.14159265), L(INT32_MIN), None(0)},
         " ", 0, "1e+06 0.0001 1e-05 3 3.14159 -2147483648 0", 0, 0},
        {"-nan, inf and no value's Ax", {F(std::copysign(NaN, -1.0)), F(INFINITY), None(-42)}, ",", 0, "-nan,inf,-42", 0, 0},
        {"a,b then two empty strings", {S(3), S(2), S(2)}, ",", 0, "a,b,,", 0, 3},
        {"a lost text: 103 at once", {S(1), S(9), S(1)}, ",", 0, "", 103, 2},
        {"the first fetch fails", {S(1), S(1)}, ",", 1, "", 103, 1},
    };
    for (const ListCase& C : Cases) {
        reference::Host H = Texts(C.FetchFailsAt);
        const reference::Outcome O = reference::ArrayToList(OneDimension(C.Items), C.Delimiter, H);
        EXPECT_EQ(C.Message, O.Message) << C.Label;
        if (!C.Message) {
            EXPECT_EQ(C.Text, O.Text) << C.Label;
        }
        EXPECT_EQ(C.Fetches, H.Fetches) << C.Label;
    }
    reference::Array Table;
    Table.CDims = 2;
    Table.WDim[0] = 3;
    Table.WDim[1] = 2;
    // Elements lie row by row, so in this 3 x 2 table the rows start at indices 0, 2 and 4, which
    // hold 1, 3 and 5.
    Table.Elements = {L(1), L(2), L(3), L(4), L(5), L(6)};
    reference::Host H = Texts();
    EXPECT_EQ("1;3;5", reference::ArrayToList(Table, ";", H).Text) << "the first element of each row";
    Table.WDim[1] = 0;
    EXPECT_EQ("", reference::ArrayToList(Table, ";", H).Text) << "a later size of 0";
    Table.CDims = 0;
    EXPECT_EQ("", reference::ArrayToList(Table, ";", H).Text) << "no dimensions";
}

struct ResizeCase {
    const char* Label;
    std::vector<uint16_t> OldDims;
    std::vector<int32_t> Sizes;
    std::vector<int32_t> Ax; /* of every new element: old elements hold 100 + n, the initial -5 */
    int32_t Message;
};

TEST(Reference, ArrayResizeKeepsTheSharedSubscriptsAndFillsTheRest) {
    const int32_t I = -5;
    // An old element survives where its subscripts exist in the new shape, and dropped dimensions
    // are read at subscript 0. From 2 x 3 x 2 to 2 x 2, new (1, 0) is old (1, 0, 0), at offset (1
    // * 3 + 0) * 2 = 6, hence 106. Sizes are taken modulo 65536 before the test for 0; a 0 after
    // the first size ends the list, while a first size of 0 is an error.
    const ResizeCase Cases[] = {
        {"5 to 3", {5}, {3}, {100, 101, 102}, 0},
        {"5 to 8", {5}, {8}, {100, 101, 102, 103, 104, I, I, I}, 0},
        {"4 x 5 to 4", {4, 5}, {4}, {100, 105, 110, 115}, 0},
        {"4 to 4 x 3", {4}, {4, 3}, {100, I, I, 101, I, I, 102, I, I, 103, I, I}, 0},
        {"3 x 3 to 2 x 5", {3, 3}, {2, 5}, {100, 101, 102, I, I, 103, 104, 105, I, I}, 0},
        {"2 x 3 x 2 to 2 x 2", {2, 3, 2}, {2, 2}, {100, 102, 106, 108}, 0},
        {"sizes 5, 0, 7: one dimension", {2}, {5, 0, 7}, {100, 101, I, I, I}, 0},
        {"65537 reads as 1", {3}, {65537}, {100}, 0},
        {"first size 0", {3}, {0, 5}, {}, 102},
        {"65536 reads as 0", {3}, {65536}, {}, 102},
        {"65535 x 1639: past a long's bytes", {3}, {65535, 1639}, {}, 102},
        {"300 x 300: past the memory", {3}, {300, 300}, {}, 913},
    };
    for (const ResizeCase& C : Cases) {
        reference::Array Old;
        Old.CDims = static_cast<uint8_t>(C.OldDims.size());
        for (size_t d = 0; d < C.OldDims.size(); ++d) Old.WDim[d] = C.OldDims[d];
        // Every old element holds 100 plus its row-order offset, so a copied value tells which
        // element it came from and cannot be confused with the initial -5.
        for (uint64_t n = 0; n < reference::Count(Old.WDim, Old.CDims); ++n) Old.Elements.push_back(L(100 + int32_t(n)));
        // Argument 0 is left blank, argument 1 is the initial value, and the sizes follow from
        // argument 2 on.
        std::vector<vipervariable> Args(2);
        Args[1].inittype = WIL_LONG;
        Args[1].x = I;
        for (int32_t Size : C.Sizes) {
            vipervariable V{};
            V.x = Size;
            Args.push_back(V);
        }
        reference::Host H = Texts();
        const reference::Outcome O = reference::Resize(Old, Args, 1u << 20, H);
        EXPECT_EQ(C.Message, O.Message) << C.Label;
        // The failing cases list no Ax values, so this also demands that an error returns no
        // elements. It must stop the test on a mismatch, because the loop below indexes both
        // lists.
        ASSERT_EQ(C.Ax.size(), O.Elements.size()) << C.Label;
        for (size_t i = 0; i < C.Ax.size(); ++i) EXPECT_EQ(C.Ax[i], O.Elements[i].Record.Ax) << C.Label << ": element " << i;
    }
}

TEST(Reference, InitialValuesStringsAndFaultsOfTheCopies) {
    // Three elements grown to five: 0 to 2 are copied, 3 and 4 are filled with the initial value.
    reference::Array Old = OneDimension({S(1), None(7), F(1.5)});
    auto Initial = [](int32_t Type, int32_t X, double Flt, char* Text) {
        vipervariable V{};
        V.inittype = Type;
        V.x = X;
        V.flt = Flt;
        V.lpstr = Text;
        return V;
    };
    // An array and not a literal, because lpstr takes a pointer to writable characters.
    char Fill[] = "fill";
    const struct {
        const char* Label;
        vipervariable Initial;
        reference::Element::Rule Rule;
        int32_t Type;
    } Cases[] = {
        {"a string", Initial(WIL_STRING, 0, 0, Fill), reference::Element::FilledText, WIL_STRING},
        {"float and long bits: a float", Initial(0x21, 9, 3.5, nullptr), reference::Element::Filled, WIL_FLOAT},
        {"long and array bits as they are", Initial(0x101, -8, 0, nullptr), reference::Element::Filled, 0x101},
        {"an array: the long 0", Initial(WIL_ARRAY, 77, 0, nullptr), reference::Element::Filled, WIL_LONG},
    };
    for (const auto& C : Cases) {
        std::vector<vipervariable> Args = {vipervariable{}, C.Initial, vipervariable{}};
        Args[2].x = 5;
        reference::Host H = Texts();
        const reference::Outcome O = reference::Resize(Old, Args, 1u << 20, H);
        ASSERT_EQ(0, O.Message) << C.Label;
        ASSERT_EQ(5u, O.Elements.size()) << C.Label;
        EXPECT_EQ(reference::Element::NewString, O.Elements[0].Is) << C.Label;
        EXPECT_EQ("ab", O.Elements[0].Text) << C.Label;
        EXPECT_EQ(reference::Element::Same, O.Elements[1].Is) << C.Label << ": no value is copied, not filled";
        EXPECT_EQ(C.Rule, O.Elements[4].Is) << C.Label;
        EXPECT_EQ(C.Type, O.Elements[4].Record.Ainittype) << C.Label;
        EXPECT_EQ(1, H.Fetches) << C.Label;
        // One store for the copied "ab", plus one for each of the two filled elements when the
        // initial value is a string: 3 in all. The single fetch is for "ab"; the fill text comes
        // straight from the argument.
        EXPECT_EQ(C.Rule == reference::Element::FilledText ? 3 : 1, H.Stores) << C.Label;
    }
}

TEST(Reference, DuplicateGoesOnPastAFailedFetchAndStopsAtAFailedStore) {
    // Four strings and a long; handle 9 has no text, so its fetch fails in every case that gets
    // that far.
    const reference::Array Source = OneDimension({S(1), L(2), S(3), S(9), S(2)});
    const struct {
        const char* Label;
        int FetchFailsAt, StoreFailsAt;
        int32_t Message;
        int Fetches, Stores;
    } Cases[] = {
        {"a lost text: 103 after every string", 0, 0, 103, 4, 3},
        {"the second fetch fails too", 2, 0, 103, 4, 2},
        {"the second store fails: the walk ends", 0, 2, 104, 2, 2},
    };
    for (const auto& C : Cases) {
        reference::Host H = Texts(C.FetchFailsAt, C.StoreFailsAt);
        const reference::Outcome O = reference::Duplicate(Source, H);
        EXPECT_EQ(C.Message, O.Message) << C.Label;
        EXPECT_EQ(C.Fetches, H.Fetches) << C.Label;
        EXPECT_EQ(C.Stores, H.Stores) << C.Label;
    }
    reference::Host H = Texts();
    const reference::Outcome O = reference::Duplicate(OneDimension({S(1), L(2), F(0.5), S(3)}), H);
    ASSERT_EQ(0, O.Message);
    const reference::Element::Rule Want[] = {reference::Element::NewString, reference::Element::Same,
                                             reference::Element::Same, reference::Element::NewString};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Want[i], O.Elements[i].Is) << "element " << i;
    EXPECT_EQ("a,b", O.Elements[3].Text);
}

TEST(Reference, ArrayizeBytesOneStringPerByte) {
    const struct {
        const char* Label;
        std::string Text;
        int StoreFailsAt;
        int32_t Message;
        size_t Elements;
    } Cases[] = {
        {"abc", "abc", 0, 0, 3},
        {"the empty text: one blank", "", 0, 0, 1},
        {"65535 bytes", std::string(65535, 'x'), 0, 0, 65535},
        {"65536 bytes: 102", std::string(65536, 'x'), 0, 102, 0},
        {"past the memory: 913", std::string(1000, 'x'), 0, 913, 0},
        {"the fifth store fails", "abcdefgh", 5, 104, 0},
    };
    for (const auto& C : Cases) {
        reference::Host H = Texts(0, C.StoreFailsAt);
        // The limit depends on the length of the text: only the 1000-byte case gets the small one,
        // which must be too little for it, while 2u << 20 has to leave room for 65535 elements.
        const reference::Outcome O = reference::ArrayizeBytes(C.Text.c_str(), C.Text.size() == 1000 ? 19999 : 2u << 20, H);
        EXPECT_EQ(C.Message, O.Message) << C.Label;
        EXPECT_EQ(C.Elements, O.Elements.size()) << C.Label;
        if (C.Elements) {
            EXPECT_EQ(C.Text.empty() ? " " : C.Text.substr(0, 1), O.Elements[0].Text) << C.Label;
        }
    }
}

}  // namespace
