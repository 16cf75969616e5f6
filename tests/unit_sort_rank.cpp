/* The ranking of the sort's keys against the comparison table it stands for: for small
   random key sets of every kind, both directions and both case modes, the scan's question
   ScanReplaces(c, k) must be Replace[CompareKeys(c, k)] for every pair; the exact test of
   the texts must agree with a brute-force transitivity check of CompareStrings; ranks stay
   below NoRank at 65,535 distinct values; the radix sorts and the merge sort of items are
   stable sorts; numbers (doubles packed, longs beside them) sort through the call as the
   literal selection sort leaves them; the fetch notes each text's first twelve folded bytes
   and the tie-break ranks runs of equal texts of every size; and the call's one buffer
   stays within 48 bytes a key and one slice. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "RankingArea.h"
#include "KeyComparison.h"
#include "ScanViewArea.h"
#include "Scratch.h"
#include "LiteralScan.h"
#include "TestHost.h"
#include "TracedSort.h"
#include "SortOracle.h"
#include "SortRank.h"
#include "SortViews.h"
#include "Workers.h"
#include "portable/PortableMemory.h"

namespace {

using sortkit::Random;

/* One key as a test writes it. */
struct TestKey {
    uint8_t Kind;
    int32_t Long;
    double Float;
    std::string Text;
};

TestKey NoneKey() { return {KEY_NONE, 0, 0, ""}; }
TestKey LongKey(int32_t L) { return {KEY_LONG, L, 0, ""}; }
TestKey FloatKey(double F) { return {KEY_FLOAT, 0, F, ""}; }
TestKey TextKey(const std::string& T) { return {KEY_STRING, 0, 0, T}; }

/* The ranking of a key set with its own storage, as ArraySorter lays it out. */
struct Ranked {
    std::vector<uint64_t> Areas, Scratch, Views;
    std::vector<arrayvariable> Records; /* the element records the numbers are read from */
    std::vector<KeyValue> Values;       /* the keys as CompareKeys reads them */
    SortRanking R;
    ScanKeys Scan;
    KeyFacts Facts = {};
    SortKeys Keys;

    Ranked(const std::vector<TestKey>& Set, int32_t NoCase, int32_t Descending, bool Views_ = true) {
        const uint32_t N = static_cast<uint32_t>(Set.size());
        Areas.assign(RankAreasBytes(N) / 8 + 1, 0xA5A5A5A5A5A5A5A5ull);
        Scratch.assign(LaidBytes<SortRanking, LayRankScratch>(N) / 8 + 1, 0xA5A5A5A5A5A5A5A5ull);
        Records.assign(N, arrayvariable{1e300, 0x5A5A5A5A, 0, 0});
        Values.assign(N, KeyValue());
        BindRankAreas(&R, Areas.data(), N, Records.data(), sizeof(arrayvariable));
        AreaLayout ScratchLayout = LayOut(Scratch.data());
        LayRankScratch(&R, &ScratchLayout, N);
        R.NoCase = NoCase;
        for (uint32_t k = 0; k < N; ++k) {
            R.Kind[k] = Set[k].Kind;
            Values[k].Float = 0;
            if (Set[k].Kind == KEY_LONG) Records[k].Ax = Values[k].Long = Set[k].Long;
            if (Set[k].Kind == KEY_FLOAT) Records[k].Aflt = Values[k].Float = Set[k].Float;
            if (Set[k].Kind == KEY_STRING) {
                R.Text[k] = Values[k].Text = Set[k].Text.c_str();
                GatherText(&R, k, R.Text[k]);
            }
            NoteKey(&Facts, Set[k].Kind, Values[k]);
        }
        Keys = SortKeys{Values.data(), R.Kind, NoCase != 0};
        if (R.Texts) RankTexts(&R);
        NoteRankedTexts(&R, &Facts);
        if (!Views_) return;
        RankValues(&R, Facts.Float);
        this->Views.assign(ScanViewBytes(N) / 8 + 1, 0xA5A5A5A5A5A5A5A5ull);
        BindScanViews(&Scan, &R, this->Views.data());
        FillScanViews(&Scan, &R, Descending);
    }
};

std::string Show(const TestKey& K) {
    switch (K.Kind) {
        case KEY_LONG: return std::to_string(K.Long);
        case KEY_FLOAT: {
            char Text[40];
            std::snprintf(Text, sizeof Text, "%.17g", K.Float);
            return Text;
        }
        case KEY_STRING: return "\"" + sortkit::Printable(K.Text) + "\"";
        default: return "-";
    }
}

std::string ShowSet(const std::vector<TestKey>& Set) {
    std::string Out = "[";
    for (size_t i = 0; i < Set.size(); ++i) Out += (i ? ", " : "") + Show(Set[i]);
    return Out + "]";
}

/* The first pair (c, k) where the scan's question and the comparison table disagree, "" if
   none. */
std::string FirstDisagreement(const std::vector<TestKey>& Set, int32_t NoCase, int32_t Descending) {
    Ranked Rk(Set, NoCase, Descending);
    uint8_t Replace[3];
    SetReplacement(Replace, Descending);
    for (uint32_t c = 0; c < Set.size(); ++c)
        for (uint32_t k = 0; k < Set.size(); ++k) {
            const bool Want = Replace[CompareKeys(&Rk.Keys, c, k)] != 0;
            const bool Got = ScanReplaces(&Rk.Scan, c, k);
            if (Want != Got)
                return "candidate " + Show(Set[c]) + ", key " + Show(Set[k]) + ": replaces " +
                       (Got ? "yes" : "no") + ", the table says " + (Want ? "yes" : "no");
        }
    return "";
}

const char* const TextPieces[] = {"a", "A", "b", "ab", "aB", " ", "  ", "\t", "\x01", "\xe9", "\xc9",
                                  "z", "[", "_", "0", "5", "-", "+", "abcdefgh", "ABCDEFGH", "x"};

std::string RandomText(Random& R) {
    std::string Text;
    for (uint32_t i = R.Below(4); i > 0; --i) Text += TextPieces[R.Below(sizeof TextPieces / sizeof TextPieces[0])];
    if (R.Chance(30)) Text.append(1 + R.Below(3), ' ');
    return Text;
}

TestKey RandomKeyOf(Random& R, int Family) {
    static const double Floats[] = {-1.5, -0.0, 0.0, 0.5, 1.0, 2.0, 3.0, -3.0, 2147483648.0, -2147483649.0,
                                    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
    static const char* const Numeric[] = {"", " ", "-", "+", "  +5", "007", "4294967297", "-2147483648", "2147483648",
                                          "1", "-1", "3", " 2", "-3"};
    static const int32_t Longs[] = {INT32_MIN, INT32_MAX, 0, -1, 1, 2, 3, -3, 5, 7};
    const uint32_t Pick = R.Below(10);
    const bool Longs_ = Family != 1, Floats_ = Family != 2, Texts_ = Family != 3;
    if (Pick == 0) return NoneKey();
    if (Pick < 3 && Longs_) return LongKey(Longs[R.Below(sizeof Longs / sizeof Longs[0])]);
    if (Pick < 5 && Floats_) return FloatKey(Floats[R.Below(sizeof Floats / sizeof Floats[0])]);
    if (Pick < 7 && Texts_) return TextKey(Numeric[R.Below(sizeof Numeric / sizeof Numeric[0])]);
    if (Texts_) return TextKey(RandomText(R));
    return LongKey(static_cast<int32_t>(R.Below(9)) - 4);
}

/* Families: 0 everything, 1 no longs, 2 no floats, 3 no texts, 4 texts only. */
std::vector<TestKey> RandomSet(Random& R, int Family) {
    std::vector<TestKey> Set;
    const uint32_t Size = 2 + R.Below(R.Chance(80) ? 8 : 40);
    for (uint32_t i = 0; i < Size; ++i) {
        if (Family == 4) Set.push_back(R.Chance(10) ? NoneKey() : TextKey(RandomText(R)));
        else Set.push_back(RandomKeyOf(R, Family));
    }
    return Set;
}

TEST(SortRank, TheScansQuestionIsTheComparisonTableForEveryPair) {
    const char* const Families[] = {"everything", "no longs", "no floats", "no texts", "texts"};
    int Failures = 0;
    for (int Family = 0; Family < 5; ++Family) {
        Random R{0x7A4Cu + static_cast<uint64_t>(Family)};
        for (int Case = 0; Case < 3000 && Failures < 5; ++Case) {
            const std::vector<TestKey> Set = RandomSet(R, Family);
            for (int Mode = 0; Mode < 4; ++Mode) {
                const std::string Why = FirstDisagreement(Set, Mode & 1, Mode & 2 ? 1 : 0);
                if (Why.empty()) continue;
                ++Failures;
                ADD_FAILURE() << Families[Family] << " case " << Case << (Mode & 1 ? ", NoCase" : ", case kept")
                              << (Mode & 2 ? ", descending" : ", ascending") << ": " << Why << "\n  keys "
                              << ShowSet(Set);
            }
        }
    }
}

/* Whether CompareStrings is a total preorder on the texts: mirrored codes and transitive
   "not greater". */
bool TextsArePreorder(const std::vector<TestKey>& Set, int32_t NoCase) {
    for (const TestKey& A : Set)
        for (const TestKey& B : Set) {
            const int32_t AB = CompareStrings(A.Text.c_str(), B.Text.c_str(), NoCase);
            if (AB == CMP_GREATER) continue;
            for (const TestKey& C : Set)
                if (CompareStrings(B.Text.c_str(), C.Text.c_str(), NoCase) != CMP_GREATER &&
                    CompareStrings(A.Text.c_str(), C.Text.c_str(), NoCase) == CMP_GREATER)
                    return false;
        }
    return true;
}

TEST(SortRank, TheExactTestOfTheTextsAgreesWithTransitivity) {
    Random R{0x9E7Au};
    int Failures = 0, Preorders = 0, Others = 0;
    for (int Case = 0; Case < 6000 && Failures < 5; ++Case) {
        std::vector<TestKey> Set;
        for (uint32_t i = 2 + R.Below(7); i > 0; --i) Set.push_back(TextKey(RandomText(R)));
        for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
            const bool Want = TextsArePreorder(Set, NoCase);
            Ranked Rk(Set, NoCase, 0, false);
            (Want ? Preorders : Others)++;
            if (Rk.R.TextsInTotalPreorder == Want) continue;
            ++Failures;
            ADD_FAILURE() << "case " << Case << ", NoCase " << NoCase << ": the test says "
                          << Rk.R.TextsInTotalPreorder << ", transitivity " << Want << "\n  keys " << ShowSet(Set);
        }
    }
    EXPECT_GT(Preorders, 1000) << "too few total preorders drawn";
    EXPECT_GT(Others, 500) << "too few intransitive sets drawn";
}

TEST(SortRank, TheIssuesExamplesAreDecidedExactly) {
    const struct {
        const char* Label;
        std::vector<std::string> Texts;
        bool Preorder;
    } Cases[] = {
        {"words, a tab text and a trailing-space text", {"apple", "pear", "fig\tjam", "kiwi ", "apple"}, true},
        {"tab-separated lines with trailing spaces", {"a\tb ", "a\tb", "a\tc  ", "b\ta", "a"}, true},
        {"abc, abc-tab, abc-spaces", {"abc", "abc\t", "abc  "}, false},
        {"an empty, a blank and a tab-indented line", {"", "   ", "\tx", "y"}, false},
        {"an empty and a blank line only", {"", "   ", "x"}, true},
        {"one core many ways", {"q", "q ", "q  ", "q   "}, true},
        {"a longer text between two of one core", {"ab", "ab\x01z", "ab "}, false},
        {"equal prefixes past eight bytes", {"abcdefghij", "abcdefghi", "abcdefghij  ", "abcdefghij\t"}, false},
    };
    for (const auto& C : Cases) {
        std::vector<TestKey> Set;
        for (const std::string& T : C.Texts) Set.push_back(TextKey(T));
        Ranked Rk(Set, 0, 0, false);
        EXPECT_EQ(C.Preorder, Rk.R.TextsInTotalPreorder) << C.Label;
        EXPECT_EQ(C.Preorder, TextsArePreorder(Set, 0)) << C.Label << " (the brute-force check)";
    }
}

/* Where the plan sends split texts to the fast path (small clusters), the runs of the
   classes' Order are strictly ordered: every key of a run replaces every key of a later
   run as the candidate, and none of the later one replaces it; a run that is no cluster
   holds equal keys; a cluster holds texts only, of several cores. */
TEST(SortRank, ClustersAreStrictlyOrderedAgainstEveryOtherKey) {
    Random R{0xC1u};
    int Failures = 0, Clusters = 0;
    for (int Case = 0; Case < 4000 && Failures < 5; ++Case) {
        std::vector<TestKey> Set;
        for (uint32_t i = 2 + R.Below(9); i > 0; --i) Set.push_back(TextKey(RandomText(R)));
        if (R.Chance(20)) Set.push_back(NoneKey());
        if (R.Chance(20)) Set.push_back(LongKey(static_cast<int32_t>(R.Below(5))));
        for (int Mode = 0; Mode < 4; ++Mode) {
            const int32_t NoCase = Mode & 1, Descending = Mode >> 1;
            Ranked Rk(Set, NoCase, Descending, false);
            if (ChoosePlan(&Rk.Facts).Reason != PLAN_TEXTS_IN_SMALL_CLUSTERS) continue;
            OrderClasses(&Rk.R, Descending, Rk.Facts.Long || Rk.Facts.Float, Rk.Facts.Float);
            uint8_t Replace[3];
            SetReplacement(Replace, Descending);
            const uint32_t N = static_cast<uint32_t>(Set.size());
            std::vector<uint32_t> RunOf(N);
            std::vector<bool> IsCluster;
            for (uint32_t i = 0; i < N; ++i) {
                if (!i || !Rk.R.Joins[i]) IsCluster.push_back(false);
                if (Rk.R.Joins[i] == JoinsInCluster) IsCluster.back() = true;
                RunOf[Rk.R.Order[i]] = static_cast<uint32_t>(IsCluster.size() - 1);
            }
            for (bool C : IsCluster) Clusters += C;
            std::string Why;
            for (uint32_t a = 0; a < N && Why.empty(); ++a)
                for (uint32_t b = 0; b < N && Why.empty(); ++b) {
                    const int32_t AB = CompareKeys(&Rk.Keys, a, b);
                    if (RunOf[a] < RunOf[b] && (!Replace[CompareKeys(&Rk.Keys, b, a)] || Replace[AB]))
                        Why = Show(Set[a]) + " (run " + std::to_string(RunOf[a]) + ") is not strictly better than " +
                              Show(Set[b]) + " (run " + std::to_string(RunOf[b]) + ")";
                    if (RunOf[a] == RunOf[b] && !IsCluster[RunOf[a]] && AB != CMP_EQUAL)
                        Why = Show(Set[a]) + " and " + Show(Set[b]) + " share a class but are not equal";
                    if (RunOf[a] == RunOf[b] && IsCluster[RunOf[a]] && Set[a].Kind != KEY_STRING)
                        Why = Show(Set[a]) + " is in a cluster";
                }
            if (Why.empty()) continue;
            ++Failures;
            ADD_FAILURE() << "case " << Case << (NoCase ? ", NoCase" : ", case kept")
                          << (Descending ? ", descending" : ", ascending") << ": " << Why << "\n  keys " << ShowSet(Set);
        }
    }
    EXPECT_GT(Clusters, 1000) << "too few clusters drawn";
}

/* Whether CompareKeys is a total preorder on the whole set: every pair and triple. */
bool KeysArePreorder(const Ranked& Rk, uint32_t N) {
    for (uint32_t a = 0; a < N; ++a)
        for (uint32_t b = 0; b < N; ++b) {
            const int32_t AB = CompareKeys(&Rk.Keys, a, b), BA = CompareKeys(&Rk.Keys, b, a);
            if ((AB == CMP_LESS) != (BA == CMP_GREATER) || (AB == CMP_EQUAL) != (BA == CMP_EQUAL)) return false;
            if (AB == CMP_GREATER) continue;
            for (uint32_t c = 0; c < N; ++c)
                if (CompareKeys(&Rk.Keys, b, c) != CMP_GREATER && CompareKeys(&Rk.Keys, a, c) == CMP_GREATER)
                    return false;
        }
    return true;
}

/* Whether the texts' own order is their order by value on every pair, by brute force:
   numeric texts by value, the others above them and in their own order. */
bool TextsAgreeOnEveryPair(const std::vector<TestKey>& Set, int32_t NoCase) {
    for (const TestKey& A : Set)
        for (const TestKey& B : Set) {
            if (A.Kind != KEY_STRING || B.Kind != KEY_STRING) continue;
            const int32_t Own = CompareStrings(A.Text.c_str(), B.Text.c_str(), NoCase);
            int32_t Va = 0, Vb = 0;
            const bool Na = ReadNumericText(A.Text.c_str(), &Va), Nb = ReadNumericText(B.Text.c_str(), &Vb);
            int32_t ByValue = Own;
            if (Na && Nb) ByValue = CompareNumbers(Va, Vb);
            else if (Na != Nb) ByValue = Na ? CMP_LESS : CMP_GREATER;
            if (Own != ByValue) return false;
        }
    return true;
}

/* Longs with numeric and other texts: the neighbours' test of the texts agrees with the
   brute-force test on every pair, and wherever the facts call the keys a total preorder,
   CompareKeys is one on every pair and triple. */
/* NoteText tells a numeric text by its first byte where it can: every text of up to three
   bytes over the bytes that matter (end, space, signs, digits, a letter, a dot, 0xFF) and a
   few longer ones, alone and after a numeric text, against the full test. */
TEST(SortRank, TheFactOfANumericTextIsTheFullTestsOnEveryShortText) {
    const char Alphabet[] = {' ', '+', '-', '0', '7', '9', 'a', '.', '\xFF', '/', ':'};
    std::vector<std::string> Texts = {"", "12345678901", "  -0", "+ 1", "-2147483648", "4294967296", "0x1",
                                      "\t1", "1 "};
    for (char A : Alphabet) {
        Texts.push_back(std::string(1, A));
        for (char B : Alphabet) {
            Texts.push_back(std::string{A, B});
            for (char C : Alphabet) Texts.push_back(std::string{A, B, C});
        }
    }
    for (const std::string& Text : Texts) {
        const bool Expected = CompareString2Long(Text.c_str(), INT32_MAX) != CMP_GREATER;
        KeyFacts Alone = {};
        NoteText(&Alone, Text.c_str());
        EXPECT_EQ(Expected, Alone.NumericText) << "'" << Text << "'";
        KeyFacts After = {};
        NoteText(&After, "42");
        NoteText(&After, Text.c_str());
        EXPECT_TRUE(After.NumericText) << "'" << Text << "' after \"42\"";
    }
}

TEST(SortRank, NumericTextsBesideLongsAreDecidedByTheirNeighbours) {
    static const char* const Texts[] = {"42", "042", " 42", "42 ", "7", "10", "9", "-1", "+3", "3", "",
                                        "abc", "!", "5", "5 ", "zz", "Abc", "x\t", "-", "300"};
    Random R{0x42A9u};
    int Failures = 0, Agreeing = 0, Others = 0, Preorders = 0;
    for (int Case = 0; Case < 6000 && Failures < 5; ++Case) {
        std::vector<TestKey> Set;
        for (uint32_t i = 1 + R.Below(6); i > 0; --i) Set.push_back(LongKey(static_cast<int32_t>(R.Below(12)) - 2));
        for (uint32_t i = 1 + R.Below(R.Chance(50) ? 2 : 5); i > 0; --i)
            Set.push_back(TextKey(Texts[R.Below(sizeof Texts / sizeof Texts[0])]));
        if (R.Chance(10)) Set.push_back(NoneKey());
        for (size_t i = Set.size(); i > 1; --i) std::swap(Set[i - 1], Set[R.Below(static_cast<uint32_t>(i))]);
        for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
            Ranked Rk(Set, NoCase, 0, false);
            const uint32_t N = static_cast<uint32_t>(Set.size());
            const bool Fast = KeysInTotalPreorder(&Rk.Facts);
            const bool Preorder = KeysArePreorder(Rk, N);
            Preorders += Preorder;
            if (Rk.Facts.NumericText && Rk.R.TextsInTotalPreorder) {
                const bool Want = TextsAgreeOnEveryPair(Set, NoCase);
                (Want ? Agreeing : Others)++;
                if (Rk.Facts.TextsAgreeWithValues != Want) {
                    ++Failures;
                    ADD_FAILURE() << "case " << Case << ", NoCase " << NoCase << ": neighbours say "
                                  << Rk.Facts.TextsAgreeWithValues << ", every pair " << Want << "\n  keys "
                                  << ShowSet(Set);
                }
            }
            if (Fast && !Preorder) {
                ++Failures;
                ADD_FAILURE() << "case " << Case << ", NoCase " << NoCase
                              << ": called a total preorder, which it is not\n  keys " << ShowSet(Set);
            }
        }
    }
    EXPECT_GT(Agreeing, 1000) << "too few agreeing text sets drawn";
    EXPECT_GT(Others, 1000) << "too few disagreeing text sets drawn";
    EXPECT_GT(Preorders, 2000) << "too few total preorders drawn";
}

TEST(SortRank, ANumericTextAmongLongsTakesTheFastPathWhereItMay) {
    const struct {
        const char* Label;
        std::vector<TestKey> Keys;
        bool Fast;
    } Cases[] = {
        {"one \"42\" among longs", {LongKey(5), TextKey("42"), LongKey(42), LongKey(-9)}, true},
        {"numeric texts of as many digits", {LongKey(5), TextKey("420"), TextKey("100"), TextKey("300")}, true},
        {"7, 42 and 300: shorter texts of higher values", {LongKey(5), TextKey("300"), TextKey("42"), TextKey("7")}, false},
        {"numeric texts and words", {LongKey(1), TextKey("-1"), TextKey("abc"), TextKey("42"), TextKey("abc ")}, true},
        {"9 and 10: the texts' order is not the values'", {LongKey(1), TextKey("9"), TextKey("10")}, false},
        {"42 and 042: equal values, different texts", {LongKey(1), TextKey("42"), TextKey("042")}, false},
        {"5 and 5-space: one core, one of them numeric", {LongKey(1), TextKey("5"), TextKey("5 ")}, false},
        {"a word below a numeric text", {LongKey(1), TextKey("!"), TextKey("42")}, false},
        {"a float beside them", {LongKey(1), TextKey("42"), FloatKey(2.5)}, false},
    };
    for (const auto& C : Cases) {
        Ranked Rk(C.Keys, 0, 0, false);
        EXPECT_EQ(C.Fast, KeysInTotalPreorder(&Rk.Facts)) << C.Label << ": " << ShowSet(C.Keys);
        if (C.Fast) {
            EXPECT_TRUE(KeysArePreorder(Rk, static_cast<uint32_t>(C.Keys.size()))) << C.Label;
        }
    }
}

/* Keys at the top of the 16-bit range: 65,535 distinct values, or 65,534 and a key of the
   class that replaces every candidate. Every rank a replacing key holds must be below
   NoRank; pairs are sampled. */
TEST(SortRank, RanksFitSixteenBitsAtTheLargestCounts) {
    const struct {
        const char* Label;
        TestKey Extra;
        int32_t Descending;
    } Cases[] = {
        {"65535 distinct longs ascending", LongKey(-7), 0},
        {"65535 distinct longs descending", LongKey(-7), 1},
        {"65534 longs and one key without value, ascending", NoneKey(), 0},
        {"65534 longs and one plain text, descending", TextKey("zz"), 1},
        {"65534 longs and one plain text, ascending", TextKey("zz"), 0},
    };
    for (const auto& C : Cases) {
        std::vector<TestKey> Set;
        for (int32_t i = 0; i < 65534; ++i) Set.push_back(i % 3 ? LongKey(2 * i) : FloatKey(2.0 * i + 0.5));
        Set.insert(Set.begin() + 12345, C.Extra);
        Ranked Rk(Set, 0, C.Descending);
        uint8_t Replace[3];
        SetReplacement(Replace, C.Descending);
        /* The extra key, the least and the greatest value as candidates against every key,
           then random pairs. */
        const uint32_t Candidates[] = {12345, 0, 65534};
        Random R{0x16B17u};
        int Failures = 0;
        for (uint32_t Pair = 0; Pair < 3 * 65535 + 100000 && Failures < 3; ++Pair) {
            const bool Edge = Pair < 3 * 65535;
            const uint32_t c = Edge ? Candidates[Pair / 65535] : R.Below(65535);
            const uint32_t k = Edge ? Pair % 65535 : R.Below(65535);
            const bool Want = Replace[CompareKeys(&Rk.Keys, c, k)] != 0;
            if (ScanReplaces(&Rk.Scan, c, k) == Want) continue;
            ++Failures;
            ADD_FAILURE() << C.Label << ": candidate " << c << " (" << Show(Set[c]) << "), key " << k << " ("
                          << Show(Set[k]) << "): the table says " << Want;
        }
    }
}

/* The packed radix sort against std::stable_sort, on keys whose low 16 bits are free. */
TEST(SortRank, ThePackedRadixSortIsAStableSortByKey) {
    const struct {
        const char* Label;
        uint32_t Count;
        uint64_t Mask;
    } Cases[] = {
        {"packed none", 0, ~0xFFFFull}, {"packed one", 1, ~0xFFFFull},
        {"packed 48-bit", 65535, ~0xFFFFull}, {"packed 32-bit", 20000, 0xFFFFFFFF0000ull},
        {"packed few values", 5000, 0x8000000100010000ull}, {"packed all equal", 300, 0x10000ull},
    };
    for (const auto& C : Cases) {
        Random R{0xAD1Cu + C.Count + 1};
        std::vector<uint64_t> Keys(C.Count + 1), Spare(C.Count + 1, 0xA5A5A5A5A5A5A5A5ull);
        std::vector<uint16_t> Items(C.Count + 1), SpareItems(C.Count + 1, 0xA5A5);
        std::vector<std::pair<uint64_t, uint16_t>> Want;
        for (uint32_t i = 0; i < C.Count; ++i) {
            const uint64_t Key = R.Next() & C.Mask;
            Want.push_back({Key, static_cast<uint16_t>(i)});
            Keys[i] = Key | i;
            Items[i] = static_cast<uint16_t>(i);
        }
        std::stable_sort(Want.begin(), Want.end(),
                         [](const std::pair<uint64_t, uint16_t>& A, const std::pair<uint64_t, uint16_t>& B) {
                             return A.first < B.first;
                         });
        RadixPairs First = {Keys.data(), Items.data()}, Second = {Spare.data(), SpareItems.data()};
        const RadixPairs* Sorted = PackedRadixSort(&First, &Second, C.Count);
        for (uint32_t i = 0; i < C.Count; ++i) {
            ASSERT_EQ(Want[i].first, Sorted->Key[i]) << C.Label << " at " << i;
            ASSERT_EQ(Want[i].second, Sorted->Item[i]) << C.Label << " at " << i;
        }
    }
}

/* A double Steps units in the last place from D (toward +infinity for Steps > 0). */
double UlpsFrom(double D, int Steps) {
    for (; Steps > 0; --Steps) D = std::nextafter(D, std::numeric_limits<double>::infinity());
    for (; Steps < 0; ++Steps) D = std::nextafter(D, -std::numeric_limits<double>::infinity());
    return D;
}

/* A band of Count doubles around D that agree on their high 48 bits but a few, drawn with
   repeats, as floats in a shuffled order. */
std::vector<sortkit::Value> Band(double D, uint32_t Count, uint32_t Spread, uint64_t Seed) {
    Random R{Seed};
    std::vector<sortkit::Value> Keys;
    for (uint32_t i = 0; i < Count; ++i)
        Keys.push_back(sortkit::Float(UlpsFrom(D, static_cast<int>(R.Below(Spread)) - static_cast<int>(Spread / 2))));
    return Keys;
}

class SortNumbers : public zorbeltest::ExtenderTest {};

/* Numbers sorted by their values through the call, against the literal selection sort,
   both directions and both case modes: the storage byte for byte, and the path. The doubles
   go packed, 48 bits through the radix sort and the low 16 bits ordering the bands of equal
   high bits; the cases are what would break that: -0 beside +0 (one value), subnormals,
   infinities and the extremes, bands of equal high bits on both signs (including one
   across the carry into bit 16), longs beside floats of equal value, keys without value,
   and NaN and texts, which keep floats off the fast path (their values ranked by the same
   sort of values, read again from the records). */
TEST_F(SortNumbers, DoublesAndLongsSortAsTheSelectionSortLeavesThem) {
    using sortkit::Float;
    using sortkit::Long;
    using sortkit::None;
    using sortkit::Str;
    const double Inf = std::numeric_limits<double>::infinity(), NaN = std::numeric_limits<double>::quiet_NaN();
    const double Tiny = std::numeric_limits<double>::denorm_min(), Least = std::numeric_limits<double>::min();
    const double Most = std::numeric_limits<double>::max();
    const double Carry = 1.0 + 0xFFFF * std::numeric_limits<double>::epsilon(); /* low 16 bits all ones */
    std::vector<sortkit::Value> Mixed;
    {
        static const double Pool[] = {0.0, -0.0, 1.0, -1.0, 0.5, Tiny, -Tiny, Least, -Least, Most, -Most, Inf, -Inf,
                                      2147483647.0, -2147483648.0, 2147483647.5, UlpsFrom(1.0, 1), UlpsFrom(-1.0, -1),
                                      UlpsFrom(1.0, -1), 3.0, -3.0};
        static const int32_t Longs[] = {0, 1, -1, 3, -3, INT32_MAX, INT32_MIN, 65536, -65536};
        Random R{0xD0B1Eu};
        for (int i = 0; i < 2000; ++i) {
            const uint32_t Pick = R.Below(10);
            if (Pick == 0) Mixed.push_back(None());
            else if (Pick < 4) Mixed.push_back(Long(Longs[R.Below(sizeof Longs / sizeof Longs[0])]));
            else Mixed.push_back(Float(Pool[R.Below(sizeof Pool / sizeof Pool[0])]));
        }
    }
    const struct {
        const char* Label;
        std::vector<sortkit::Value> Keys;
        uint8_t Path;
    } Cases[] = {
        {"+0 and -0, one value", {Float(0.0), Float(-0.0), Float(1.0), Float(-0.0), Float(0.0), Float(-1.0)}, SORT_PATH_CLASSES},
        {"subnormals around both zeros",
         {Float(2 * Tiny), Float(-Tiny), Float(0.0), Float(Tiny), Float(-0.0), Float(-Least), Float(Least), Float(-2 * Tiny), Float(Tiny)},
         SORT_PATH_CLASSES},
        {"infinities and the extremes",
         {Float(Inf), Float(-Most), Float(-Inf), Float(Most), Float(0.0), Float(Inf), Float(-Inf), Float(1e-300)},
         SORT_PATH_CLASSES},
        {"a band of equal high bits above 1", Band(1.0, 40, 30, 1), SORT_PATH_CLASSES},
        {"a band of equal high bits below -1", Band(-1.0, 40, 30, 2), SORT_PATH_CLASSES},
        {"a band across the carry into bit 16", Band(Carry, 40, 8, 3), SORT_PATH_CLASSES},
        {"a band of 3,000 with repeats", Band(-123.456, 3000, 700, 4), SORT_PATH_CLASSES},
        {"longs beside floats of the same values",
         {Long(3), Float(3.0), Float(2.5), Long(-7), Float(-7.0), Long(INT32_MIN), Float(-2147483648.0), Long(INT32_MAX),
          Float(2147483647.5), Float(UlpsFrom(3.0, 1)), Long(3), Float(UlpsFrom(3.0, -1))},
         SORT_PATH_CLASSES},
        {"longs only, both extremes and repeats",
         {Long(5), Long(INT32_MIN), Long(-1), Long(INT32_MAX), Long(0), Long(5), Long(INT32_MIN), Long(65536), Long(65535)},
         SORT_PATH_CLASSES},
        {"keys without value among floats and longs",
         {None(), Float(-0.0), Long(0), None(), Float(UlpsFrom(0.0, 1)), Long(-2), Float(0.0), None()},
         SORT_PATH_CLASSES},
        {"2,000 floats, longs and keys without value drawn with repeats", Mixed, SORT_PATH_CLASSES},
        {"a NaN in a band", {Float(UlpsFrom(1.0, 2)), Float(NaN), Float(1.0), Float(UlpsFrom(1.0, 1)), Long(1), Float(-0.0), Float(0.0)},
         SORT_PATH_SCAN},
        {"floats beside texts", {Str("b"), Float(UlpsFrom(1.0, 1)), Float(1.0), Long(1), Str("a"), Float(-0.0), Float(0.0), Float(-Inf)},
         SORT_PATH_SCAN},
    };
    for (const auto& C : Cases)
        for (int32_t Mode = 0; Mode < 4; ++Mode) {
            const int32_t NoCase = Mode & 1, Descending = Mode >> 1;
            const std::string Label = std::string(C.Label) + (NoCase ? ", ArraySortNC" : ", ArraySort") +
                                      (Descending ? ", descending" : ", ascending");
            host::HostArray A = sortkit::BuildKeyArray(Host, C.Keys);
            std::vector<arrayvariable> Want;
            ASSERT_TRUE(sortkit::OracleStorage(Host, A, sortkit::Given(Descending), NoCase, &Want)) << Label;
            const sortkit::TracedOutcome Out = sortkit::TracedSort(Host, A, Descending, NoCase != 0);
            EXPECT_EQ(0, Out.Error) << Label;
            EXPECT_EQ(C.Path, Out.Trace.Path) << Label;
            EXPECT_EQ("", sortkit::StorageDifference(Host, A.Elements, Want, oracle::ShapeOf(A.WDim, A.CDims))) << Label;
        }
}

/* The merge sort of items against std::stable_sort, on entries whose order compares only
   their high half, so that equal entries (the low half their first position) show whether
   they kept their order: every size around the insertion runs and the merges' widths, few
   distinct values, all equal, and already sorted and reversed input. */
TEST(SortRank, TheMergeSortOfItemsIsStable) {
    const struct {
        const char* Label;
        uint32_t Count, Values;
        int Shape; /* 0 random, 1 ascending, 2 descending */
    } Cases[] = {
        {"none", 0, 1, 0},         {"one", 1, 1, 0},           {"seven, two values", 7, 2, 0},
        {"eight, all equal", 8, 1, 0}, {"nine, two values", 9, 2, 0}, {"seventeen, three values", 17, 3, 0},
        {"100, five values", 100, 5, 0}, {"1,000 random", 1000, 1000, 0}, {"4,097, all equal", 4097, 1, 0},
        {"3,000 ascending with repeats", 3000, 40, 1}, {"3,000 descending with repeats", 3000, 40, 2},
    };
    for (const auto& C : Cases) {
        Random R{0x5AB1Eu + C.Count};
        std::vector<uint32_t> Items(C.Count + 1, 0xA5A5A5A5u), Spare(C.Count + 1, 0xA5A5A5A5u);
        for (uint32_t i = 0; i < C.Count; ++i) {
            uint32_t Value = R.Below(C.Values);
            if (C.Shape) Value = static_cast<uint32_t>(static_cast<uint64_t>(i) * C.Values / C.Count);
            if (C.Shape == 2) Value = C.Values - 1 - Value;
            Items[i] = Value << 16 | i;
        }
        std::vector<uint32_t> Want(Items.begin(), Items.begin() + C.Count);
        auto Before = [](uint32_t A, uint32_t B) { return (A >> 16) < (B >> 16); };
        std::stable_sort(Want.begin(), Want.end(), Before);
        MergeSortItems(Items.data(), Spare.data(), C.Count, Before);
        for (uint32_t i = 0; i < C.Count; ++i)
            ASSERT_EQ(Want[i], Items[i]) << C.Label << " at " << i << ": value " << (Items[i] >> 16) << " from "
                                         << (Items[i] & 0xFFFF) << ", the stable sort has it from " << (Want[i] & 0xFFFF);
        EXPECT_EQ(0xA5A5A5A5u, Items[C.Count]) << C.Label << ": written past the items";
        EXPECT_EQ(0xA5A5A5A5u, Spare[C.Count]) << C.Label << ": written past the spare";
    }
}

/* The folded form of a text, as the ranking orders texts. */
std::string Folded(const std::string& Text, int32_t NoCase) {
    std::string Out = Text;
    for (char& C : Out) C = static_cast<char>(NoCase ? LowerTable[static_cast<unsigned char>(C)] : C);
    return Out;
}

/* Whether the neighbours at t - 1 and t of a ranking's sorted list (keys of Set) stand in
   lexicographic order of their folded texts, with equal Lex exactly for equal folded texts
   and equal cores exactly for equal folded cores; *Why, either way, the two as ranked. */
bool NeighboursRankRight(const SortRanking& R, const std::vector<TestKey>& Set, int32_t NoCase, uint32_t t,
                         std::string* Why) {
    const uint16_t A = R.SortedTexts[t - 1], B = R.SortedTexts[t];
    const std::string Fa = Folded(Set[A].Text, NoCase), Fb = Folded(Set[B].Text, NoCase);
    const auto CoreOf = [](std::string F) {
        while (!F.empty() && F.back() == ' ') F.pop_back();
        return F;
    };
    *Why = "at " + std::to_string(t) + " \"" + Set[A].Text + "\" (Lex " + std::to_string(R.Lex[A]) + ", core " +
           std::to_string(R.Core[A]) + ") then \"" + Set[B].Text + "\" (Lex " + std::to_string(R.Lex[B]) + ", core " +
           std::to_string(R.Core[B]) + ")";
    return Fa <= Fb && (Fa == Fb) == (R.Lex[A] == R.Lex[B]) && (CoreOf(Fa) == CoreOf(Fb)) == (R.Core[A] == R.Core[B]);
}

/* Whether the shared length the tie-break noted for the neighbours at t - 1 and t (Order[t])
   is right: NoShared, or the bytes their folded texts share, wherever both lie in one run
   of equal six-byte prefixes and go on past it. *Shared gets those bytes. */
bool NotedShareRight(const SortRanking& R, const std::vector<TestKey>& Set, int32_t NoCase, uint32_t t,
                     uint32_t* Shared) {
    const std::string Fa = Folded(Set[R.SortedTexts[t - 1]].Text, NoCase), Fb = Folded(Set[R.SortedTexts[t]].Text, NoCase);
    *Shared = 0;
    while (*Shared < Fa.size() && *Shared < Fb.size() && Fa[*Shared] == Fb[*Shared]) ++*Shared;
    const bool SameRun = *Shared >= PrefixBytes && Fa.size() > PrefixBytes;
    return !SameRun || R.Order[t] == NoShared || R.Order[t] == *Shared;
}

/* Texts that share long prefixes, the tie-break's hard case: a few stems of 0 to 70 bytes
   (one beyond 65,535 bytes), then a few pieces from a small alphabet, so that runs of
   equal six-byte prefixes of every size arise (single texts, small groups, groups sorted
   by merges of packed words and by radix, more groups than the refinement's stack holds),
   texts end inside and at the end of the six bytes compared, and equal texts recur. The
   pieces come from the first Letters of the alphabet; with six stems or more, the sixth
   is 70,000 bytes long (no shared length noted beyond 16 bits). */
std::vector<TestKey> SharedPrefixTexts(Random& R, uint32_t Count, uint32_t Stems, uint32_t Pieces, uint32_t Letters) {
    static const char* const Alphabet[] = {"a", "A", "b", "/", " ", "\xc9", "\xe9", "\t", "z"};
    std::vector<std::string> Stem;
    for (uint32_t s = 0; s < Stems; ++s) {
        std::string Text(s == 5 ? 70000 : R.Below(71), 'p');
        for (char& C : Text) C = Alphabet[R.Below(9)][0];
        Stem.push_back(Text);
    }
    std::vector<TestKey> Set;
    for (uint32_t i = 0; i < Count; ++i) {
        std::string Text = Stem[R.Below(Stems)];
        for (uint32_t p = R.Below(Pieces + 1); p > 0; --p) Text += Alphabet[R.Below(Letters)];
        Set.push_back(TextKey(Text));
    }
    return Set;
}

/* The texts ranked in plain lexicographic order of their folded bytes, equal Lex exactly
   for equal folded texts and equal cores exactly for equal folded cores, and each shared
   length the tie-break hands on (where it notes one) that of the neighbours' folded
   texts. */
TEST(SortRank, TheTieBreakOfSharedPrefixesIsLexicographicOrder) {
    const struct {
        const char* Label;
        uint32_t Count, Stems, Pieces, Letters;
    } Cases[] = {
        {"pairs and small groups, a long stem", 60, 6, 3, 9}, {"groups merged as words", 3000, 4, 6, 9},
        {"groups sorted by radix", 20000, 2, 9, 2},          {"more groups than the stack", 30000, 1, 12, 3},
        {"mostly equal texts", 5000, 3, 1, 9},
    };
    for (const auto& C : Cases)
        for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
            Random R{0x71EBu + C.Count + C.Pieces};
            const std::vector<TestKey> Set = SharedPrefixTexts(R, C.Count, C.Stems, C.Pieces, C.Letters);
            Ranked Rk(Set, NoCase, 0, false);
            const std::string Label = std::string(C.Label) + (NoCase ? ", NoCase" : ", case kept");
            ASSERT_EQ(C.Count, Rk.R.Texts) << Label;
            int Failures = 0;
            for (uint32_t t = 1; t < C.Count && Failures < 3; ++t) {
                std::string Why;
                uint32_t Shared = 0;
                const bool Ranked = NeighboursRankRight(Rk.R, Set, NoCase, t, &Why);
                if (NotedShareRight(Rk.R, Set, NoCase, t, &Shared) && Ranked) continue;
                ++Failures;
                ADD_FAILURE() << Label << ": " << Why << ", " << Shared << " bytes shared, " << Rk.R.Order[t] << " noted";
            }
        }
}

/* Texts that end at or just past their sixth byte, or agree far beyond it, each drawn many
   times (runs of equal texts, refined by merges under 128 and by radix above): ranked in
   lexicographic order of their folded bytes, equal Lex exactly for equal folded texts and
   equal cores exactly for equal folded texts without their trailing spaces. */
TEST(SortRank, TextsEndingNearOrFarPastTheirPrefixRankByTheirFoldedBytes) {
    const std::string Long(300, 'q');
    const struct {
        const char* Label;
        std::vector<std::string> Texts;
    } Cases[] = {
        {"equal texts past six bytes", {"abandon", "abandon", "abandoned", "abandons", "abandonment"}},
        {"equal but for trailing spaces", {"abandon", "abandon ", "abandon  ", "abando", "abando ", "abandon\t"}},
        {"equal under case folding", {"Abandon", "ABANDON", "abandon", "abandoN", "abandonS", "abandons"}},
        {"a long shared prefix", {Long, Long + "a", Long + "b", Long + " ", Long + "A", Long.substr(0, 200)}},
        {"differing only at the end", {"abcdefghij1", "abcdefghij2", "abcdefghij", "abcdefghiJ1", "abcdefg", "abcdefgh"}},
        {"ending at each byte from six to twelve",
         {"abcdef", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghij", "abcdefghijk", "abcdefghijkl"}},
        {"bytes above 127", {"abcdef\xc9", "abcdef\xe9", "abcdef\xc9\xc9", "abcdef\xe9x", "abcdef\x80"}},
    };
    for (const auto& C : Cases)
        for (const uint32_t Count : {40u, 1000u})
            for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
                Random R{0x5EEDu + Count};
                std::vector<TestKey> Set;
                for (uint32_t i = 0; i < Count; ++i)
                    Set.push_back(TextKey(C.Texts[R.Below(static_cast<uint32_t>(C.Texts.size()))]));
                Ranked Rk(Set, NoCase, 0, false);
                const std::string Label =
                    std::string(C.Label) + ", " + std::to_string(Count) + (NoCase ? " keys, NoCase" : " keys, case kept");
                ASSERT_EQ(Count, Rk.R.Texts) << Label;
                int Failures = 0;
                for (uint32_t t = 1; t < Count && Failures < 3; ++t) {
                    std::string Why;
                    if (NeighboursRankRight(Rk.R, Set, NoCase, t, &Why)) continue;
                    ++Failures;
                    ADD_FAILURE() << Label << ": " << Why;
                }
            }
}

/* The fetch's notes of one text, against the folded bytes themselves: the prefix word (bytes
   0 to 5, zeros past the end, above the key's number), the next six bytes (6 to 11, the tie
   word at the prefix's end), the length and the core's length; for texts of every length
   from 0 to 14, in both case modes, with capitals, spaces inside and at the end, and bytes
   above 127. */
TEST(SortRank, TheFetchNotesTheFirstTwelveFoldedBytesOfEveryText) {
    const std::string Texts[] = {"",          "A",           "aB c",         "ABCDE",        "abcdeF",
                                 "abcdefG",   "Abcdef  ",    "\xc9\xe9" "abcdXY", "abcdefghijK",  "ABCDEFGHIJKL",
                                 "abcdefghijklm", "abcdefghijkl  ", "      ",   "abcdef\xc9\xc9\xc9\xc9\xc9\xc9z"};
    const uint32_t N = sizeof Texts / sizeof Texts[0];
    for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
        TextRanking Gathered(Texts, N, NoCase, 0xA5A5A5A5A5A5A5A5ull);
        SortRanking& R = Gathered.R;
        for (uint32_t k = 0; k < N; ++k) {
            const std::string F = Folded(Texts[k], NoCase) + std::string(12, '\0');
            const auto Packed = [&F](uint32_t From) {
                uint64_t Word = 0;
                for (uint32_t b = 0; b < 6; ++b) Word |= static_cast<uint64_t>(static_cast<unsigned char>(F[From + b])) << (56 - 8 * b);
                return Word;
            };
            size_t Core = Texts[k].size();
            while (Core && Texts[k][Core - 1] == ' ') --Core;
            const std::string Label = "\"" + sortkit::Printable(Texts[k]) + (NoCase ? "\", NoCase" : "\", case kept");
            EXPECT_EQ(Packed(0) | k, R.Pairs[0].Key[k]) << Label << ": the prefix word";
            EXPECT_EQ(Packed(6) | k, NotedTieWord(&R, static_cast<uint16_t>(k))) << Label << ": the next six bytes";
            EXPECT_EQ(Texts[k].size(), R.Length[k]) << Label;
            EXPECT_EQ(Core, R.CoreLength[k]) << Label;
        }
        EXPECT_EQ(N, R.Texts);
    }
}

/* Runs of equal texts of every size the tie-break meets (one text, small groups of eight or
   fewer, words merged under 128, words sorted by radix from 128), each text drawn among
   near neighbours: equal but for the last byte, equal only when folded, equal but for
   trailing spaces, longer than the prefix by 1 to 14 bytes, and ending at the noted bytes'
   end or just past it. Each set must rank in lexicographic order of the folded bytes, with
   equal Lex exactly for equal folded texts, equal cores exactly for equal folded cores,
   and the shared lengths handed on those of the neighbours. */
TEST(SortRank, RunsOfEqualTextsOfEverySizeRankByTheirFoldedBytes) {
    const struct {
        const char* Label;
        std::vector<std::string> Texts;
    } Families[] = {
        {"equal but for the last byte", {"abandonment", "abandonmenu", "abandonmenT", "abandonmen"}},
        {"equal only when folded", {"Abandonment", "ABANDONMENT", "abandonment", "abandonmenT"}},
        {"equal but for trailing spaces", {"abandoned", "abandoned ", "abandoned  ", "abandone"}},
        {"one to fourteen past the prefix", {"prefixa", "prefixab", "prefixabcdef", "prefixabcdefg", "prefixabcdefghijklmn"}},
        {"at the noted bytes' end", {"abcdefghijkl", "abcdefghijk", "abcdefghijklm", "abcdefghijkL", "abcdefghijkl "}},
        {"one text repeated", {"repetition"}},
    };
    const uint32_t Sizes[] = {1, 2, 8, 9, 40, 127, 128, 129, 700};
    for (const auto& F : Families)
        for (const uint32_t Size : Sizes)
            for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
                Random R{0xE0A1u + Size};
                std::vector<TestKey> Set;
                for (const std::string& Text : F.Texts)
                    for (uint32_t i = 0; i < Size; ++i) Set.push_back(TextKey(Text));
                for (size_t i = Set.size() - 1; i > 0; --i) std::swap(Set[i], Set[R.Below(static_cast<uint32_t>(i + 1))]);
                if (Set.size() < 2) Set.push_back(TextKey("other"));
                const uint32_t N = static_cast<uint32_t>(Set.size());
                Ranked Rk(Set, NoCase, 0, false);
                const std::string Label = std::string(F.Label) + ", runs of " + std::to_string(Size) +
                                          (NoCase ? ", NoCase" : ", case kept");
                ASSERT_EQ(N, Rk.R.Texts) << Label;
                int Failures = 0;
                for (uint32_t t = 1; t < N && Failures < 3; ++t) {
                    std::string Why;
                    uint32_t Shared = 0;
                    const bool Ranked = NeighboursRankRight(Rk.R, Set, NoCase, t, &Why);
                    if (NotedShareRight(Rk.R, Set, NoCase, t, &Shared) && Ranked) continue;
                    ++Failures;
                    ADD_FAILURE() << Label << ": " << Why << ", " << Shared << " bytes shared, " << Rk.R.Order[t] << " noted";
                }
            }
}

/* The sort by distinct prefixes against a stable sort of the prefix words: for texts drawn
   from vocabularies of 1 to n / 2 words (some empty, some sharing their six-byte prefix and
   differing later, some in capitals for NoCase), in random and in sorted order, it either
   declines (more distinct prefixes than n / 8, or a first 32nd with too few repeats) or
   leaves exactly the stable order, prefixes in Key with their low bits clear and key
   numbers in Item; and it takes one word, or a vocabulary of at most n / 64. */
TEST(SortRank, TheSortByDistinctPrefixesIsTheStableSortOfThePrefixes) {
    const uint32_t Counts[] = {63, 64, 1000, 4096, 65535};
    const uint32_t Shares[] = {0, 64, 16, 9, 8, 4, 2}; /* vocabulary n / share; 0: one word */
    for (const uint32_t N : Counts)
        for (const uint32_t Share : Shares)
            for (int Sorted = 0; Sorted < 2; ++Sorted)
                for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
                    Random R{0xD15Cu + N + Share * 7 + Sorted};
                    const uint32_t Vocabulary = Share ? std::max(1u, N / Share) : 1;
                    std::vector<std::string> Words;
                    for (uint32_t v = 0; v < Vocabulary; ++v) {
                        std::string Word = v % 7 == 0 ? std::string("sharedpre") : std::string();
                        uint32_t x = v;
                        do Word += static_cast<char>((NoCase && R.Chance(30) ? 'A' : 'a') + x % 26);
                        while (x /= 26);
                        Word.append(R.Below(6), 'q');
                        Words.push_back(v == 1 ? std::string() : Word);
                    }
                    std::vector<std::string> Texts;
                    for (uint32_t k = 0; k < N; ++k) Texts.push_back(Words[R.Below(Vocabulary)]);
                    if (Sorted) std::sort(Texts.begin(), Texts.end());
                    TextRanking Gathered(Texts.data(), N, NoCase, 0xA5A5A5A5A5A5A5A5ull);
                    SortRanking& Rk = Gathered.R;
                    std::vector<uint64_t> Want(Rk.Pairs[0].Key, Rk.Pairs[0].Key + N);
                    std::stable_sort(Want.begin(), Want.end(),
                                     [](uint64_t A, uint64_t B) { return (A >> 16) < (B >> 16); });
                    const std::string Label = std::to_string(N) + " texts of " + std::to_string(Vocabulary) +
                                              " words" + (Sorted ? ", sorted" : ", random") +
                                              (NoCase ? ", NoCase" : ", case kept");
                    const RadixPairs* Got = SortFewPrefixes(&Rk);
                    if (N >= FewDistinctFrom && (Share == 0 || Share >= 64)) {
                        EXPECT_NE(nullptr, Got) << Label << ": declined";
                    }
                    if (N < FewDistinctFrom || (Share && Share < 8)) {
                        EXPECT_EQ(nullptr, Got) << Label << ": taken";
                    }
                    if (!Got) continue;
                    EXPECT_EQ(&Rk.Pairs[1], Got) << Label;
                    int Failures = 0;
                    for (uint32_t i = 0; i < N && Failures < 3; ++i) {
                        if (Got->Key[i] == (Want[i] & ~0xFFFFull) && Got->Item[i] == static_cast<uint16_t>(Want[i]))
                            continue;
                        ++Failures;
                        ADD_FAILURE() << Label << ": at " << i << " key " << Got->Item[i] << " prefix " << std::hex
                                      << Got->Key[i] << ", the stable sort's key " << std::dec
                                      << static_cast<uint16_t>(Want[i]) << " prefix " << std::hex
                                      << (Want[i] & ~0xFFFFull) << std::dec;
                    }
                }
}

/* The table of distinct entries that both sorts by distinct values keep: items whose hashes
   all fall on one slot cost at most their look-ups and the probes' budget in comparisons,
   the table giving up once it is spent (each value twice, past the sample), or keep going where they are few
   enough for the budget (three entries); random hashes fill it to its limit of entries
   and give up at one more; and the sample gives it up where the first 32nd repeats too
   little. */
TEST(SortRank, ATableOfDistinctEntriesStaysWithinItsBudgetOfProbes) {
    const uint32_t Items = 4096, Most = 512;
    std::vector<uint64_t> Slots(Most);
    std::vector<uint8_t> Counts(2 * Most);
    std::vector<uint16_t> EntryOf(Items);
    const struct {
        const char* Label;
        uint32_t Values; /* item i is value i, or (i / 2) % Values where fewer */
        bool OneSlot;    /* every hash the same */
        bool Kept;       /* the table takes every item */
    } Cases[] = {
        {"items in pairs on one slot", Items / 2, true, false},
        {"three values on one slot", 3, true, true},
        {"as many values as entries, random hashes", Most, false, true},
        {"one value more than entries, random hashes", Most + 1, false, false},
        {"every item distinct, random hashes (the sample)", Items, false, false},
    };
    for (const auto& C : Cases) {
        DistinctTable T;
        OpenDistinctTable(&T, Slots.data(), Items, Most, Counts.data(), EntryOf.data());
        std::vector<uint32_t> ValueOf;
        uint64_t Comparisons = 0;
        bool Kept = true;
        for (uint32_t i = 0; i < Items && Kept; ++i) {
            const uint32_t Value = C.Values == Items ? i : (i / 2) % C.Values; /* in pairs: past the sample */
            const uint32_t Hash = C.OneSlot ? 0 : Value * 0x9E3779B1u;
            Kept = NoteDistinct(
                &T, i, Hash,
                [&](uint32_t Entry) {
                    ++Comparisons;
                    return ValueOf[Entry] == Value;
                },
                [&](uint32_t Entry) { ValueOf.push_back(Value), (void)Entry; });
            if (Kept) {
                EXPECT_EQ(Value, ValueOf[EntryOf[i]]) << C.Label << ": item " << i;
            }
        }
        EXPECT_EQ(C.Kept, Kept) << C.Label << ", " << T.Entries << " entries";
        EXPECT_LE(Comparisons, static_cast<uint64_t>(DistinctProbesPerItem + 1) * Items) << C.Label;
    }
}

/* The ranking by distinct texts against the ranking of every text (the radix sort, the
   tie-break, RankSortedTexts) on the same gathered texts: for vocabularies of 1 to n / 4
   words built to meet each of its comparisons (texts equal in their twelve noted bytes and
   differing later or only in length, texts that are prefixes of others, trailing spaces
   that split cores, capitals that fold together under NoCase, the empty text, bytes above
   127), in random and in sorted order, it either declines (more distinct texts than n / 8,
   or a first 32nd with too few repeats) or gives every key the same Lex and core, the same
   count of distinct texts, the same answer on the total preorder and the same list in
   lexicographic order, equal texts in position order; and it takes a vocabulary of at most
   n / 64. */
TEST(SortRank, TheRankingByDistinctTextsIsTheRankingOfEveryText) {
    const uint32_t Counts[] = {63, 64, 1000, 4096, 65535};
    const uint32_t Shares[] = {0, 64, 16, 9, 8, 4}; /* vocabulary n / share; 0: one word */
    const char* const Stems[] = {"", "abcdefghijkl", "abcdefghijklmnop", "abcdef", "abc", "\xc9\xe9\xc0zz", "abcdefghijk"};
    for (const uint32_t N : Counts)
        for (const uint32_t Share : Shares)
            for (int Sorted = 0; Sorted < 2; ++Sorted)
                for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
                    Random R{0xF3Eu + N + Share * 5 + Sorted * 3 + NoCase};
                    const uint32_t Vocabulary = Share ? std::max(1u, N / Share) : 1;
                    std::vector<std::string> Words;
                    for (uint32_t v = 0; v < Vocabulary; ++v) {
                        std::string Word = Stems[v % 7];
                        for (uint32_t x = v / 7; x; x /= 26) Word += static_cast<char>('a' + x % 26);
                        if (v % 5 == 1) Word.append(1 + v % 3, ' ');
                        if (NoCase)
                            for (char& C : Word)
                                if (C >= 'a' && C <= 'z' && R.Chance(20)) C = static_cast<char>(C - 'a' + 'A');
                        Words.push_back(Word);
                    }
                    std::vector<std::string> Texts;
                    for (uint32_t k = 0; k < N; ++k) Texts.push_back(Words[R.Below(Vocabulary)]);
                    if (Sorted) std::sort(Texts.begin(), Texts.end());
                    const std::string Label = std::to_string(N) + " texts of " + std::to_string(Vocabulary) +
                                              " words" + (Sorted ? ", sorted" : ", random") +
                                              (NoCase ? ", NoCase" : ", case kept");
                    TextRanking Few(Texts.data(), N, NoCase, 0xA5A5A5A5A5A5A5A5ull);
                    TextRanking Every(Texts.data(), N, NoCase, 0x5A5A5A5A5A5A5A5Aull);
                    const bool Taken = RankFewTexts(&Few.R);
                    if (N >= FewDistinctFrom && (Share == 0 || Share >= 64)) {
                        EXPECT_TRUE(Taken) << Label << ": declined";
                    }
                    if (N < FewDistinctFrom || (Share && Share < 8)) {
                        EXPECT_FALSE(Taken) << Label << ": taken";
                    }
                    if (!Taken) continue;
                    SortRanking& E = Every.R;
                    RadixPairs* Radix = PackedRadixSort(&E.Pairs[0], &E.Pairs[1], E.Texts);
                    RadixPairs* Other = Radix == &E.Pairs[0] ? &E.Pairs[1] : &E.Pairs[0];
                    BreakPrefixTies(&E, Radix, Other->Key, Other->Item);
                    RankSortedTexts(&E, Radix, Other->Item);
                    EXPECT_EQ(E.DistinctTexts, Few.R.DistinctTexts) << Label;
                    EXPECT_EQ(E.TextsInTotalPreorder, Few.R.TextsInTotalPreorder) << Label;
                    int Failures = 0;
                    for (uint32_t t = 0; t < N && Failures < 3; ++t) {
                        const uint16_t Want = Radix->Item[t], Got = Few.R.SortedTexts[t];
                        if (Want == Got && E.Lex[Want] == Few.R.Lex[Want] && E.Core[Want] == Few.R.Core[Want] &&
                            Few.R.Order[t] == NoShared)
                            continue;
                        ++Failures;
                        ADD_FAILURE() << Label << ": at " << t << " key " << Got << " \"" << sortkit::Printable(Texts[Got])
                                      << "\" (Lex " << Few.R.Lex[Got] << ", core " << Few.R.Core[Got]
                                      << "), every text's ranking: key " << Want << " \""
                                      << sortkit::Printable(Texts[Want]) << "\" (Lex " << E.Lex[Want] << ", core "
                                      << E.Core[Want] << "); noted " << Few.R.Order[t];
                    }
                }
}

/* A class put in position order, at every size on both sides of the two ways it is sorted
   (insertion over packed words up to 32 keys, the merge sort of items above): the same
   keys after, in increasing positions, for keys drawn from 65,535 positions in any order,
   in order and in reverse. */
TEST(SortRank, AClassGoesIntoPositionOrderAtEverySize) {
    const uint32_t Count = 65535;
    std::vector<uint16_t> PositionOf(Count), Spare(Count);
    for (uint32_t k = 0; k < Count; ++k) PositionOf[k] = static_cast<uint16_t>(k);
    Random R{0xC1A55u};
    for (size_t i = Count - 1; i > 0; --i) std::swap(PositionOf[i], PositionOf[R.Below(static_cast<uint32_t>(i + 1))]);
    SortClasses Work{};
    Work.Count = Count;
    Work.PositionOf = PositionOf.data();
    Work.Spare = Spare.data();
    const char* const Orders[] = {"random", "in order", "reversed"};
    for (uint32_t Size = 1; Size <= 40; ++Size)
        for (int Order = 0; Order < 3; ++Order) {
            std::vector<uint16_t> Class;
            while (Class.size() < Size) {
                const uint16_t Key = static_cast<uint16_t>(R.Below(Count));
                if (std::find(Class.begin(), Class.end(), Key) == Class.end()) Class.push_back(Key);
            }
            const auto ByPosition = [&](uint16_t A, uint16_t B) { return PositionOf[A] < PositionOf[B]; };
            if (Order == 1) std::sort(Class.begin(), Class.end(), ByPosition);
            if (Order == 2) std::sort(Class.begin(), Class.end(), [&](uint16_t A, uint16_t B) { return ByPosition(B, A); });
            std::vector<uint16_t> Want = Class;
            std::sort(Want.begin(), Want.end(), ByPosition);
            SortClassByPosition(&Work, Class.data(), Size);
            EXPECT_EQ(Want, Class) << Size << " keys, " << Orders[Order];
        }
}

/* ArraySorter called directly on arrays of longs (no texts to fetch): one buffer, at most
   48 bytes a key plus one slice (and the scan's areas of fixed size, under 512 bytes, which
   count in small arrays), and the longs in order. */
TEST(SortRank, TheCallsOneBufferHoldsAtMostFortyEightBytesAKeyAndOneSlice) {
    const struct {
        uint16_t Slices, Columns;
    } Cases[] = {{2, 1}, {1000, 1}, {65535, 1}, {4097, 3}, {65535, 2}};
    for (const auto& C : Cases) {
        std::vector<arrayvariable> Storage(static_cast<size_t>(C.Slices) * C.Columns);
        for (size_t i = 0; i < C.Slices; ++i) {
            Storage[i * C.Columns].Ainittype = WIL_LONG;
            Storage[i * C.Columns].Ax = static_cast<int32_t>((i * 40503u) % 65521u);
        }
        resultants2 Array;
        std::memset(&Array, 0, sizeof Array);
        Array.wDim[0] = C.Slices;
        Array.wDim[1] = C.Columns;
        Array.cDims = C.Columns > 1 ? 2 : 1;
        Array.inittype = WIL_ARRAY;
        Array.lpBuffer = Storage.data();
        xCommonStruct Common;
        std::memset(&Common, 0, sizeof Common);
        Common.Type = RESULT_LONG;
        PortableMemoryReset();
        ArraySorter(&Common, &Array, 0, 0);
        const uint64_t Slice = C.Columns * sizeof(arrayvariable);
        const std::string Label = std::to_string(C.Slices) + " slices of " + std::to_string(C.Columns);
        EXPECT_EQ(1, Common.ToFreeTop) << Label;
        EXPECT_EQ(RESULT_LONG, Common.Type) << Label;
        EXPECT_LE(PortableLastAllocationSize(), 48ull * C.Slices + Slice + 512) << Label;
        if (C.Slices >= 1000) {
            EXPECT_LE(PortableLastAllocationSize(), 48ull * C.Slices + Slice) << Label;
        }
        EXPECT_GE(PortableLastAllocationSize(), 40ull * C.Slices) << Label << ": the figure docs/sort.md states";
        for (size_t i = 1; i < C.Slices; ++i)
            ASSERT_LE(Storage[(i - 1) * C.Columns].Ax, Storage[i * C.Columns].Ax) << Label << " at " << i;
        ReleaseBuffers(&Common);
    }
}

}  // namespace
