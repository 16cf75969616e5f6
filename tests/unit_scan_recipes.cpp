/* The recipes of scanbench's search (ScanRecipes.h): their text read and written back, the
   texts they give, the keys of the recipes kept as benchmark families, and real keys of
   either direction and case mode, whose scan must make the exchanges of the selection sort
   written out over the library's comparison and of the library's own sort, with its plan;
   and the abstract keys against real ones where they can be written so. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Compare.h"
#include "LiteralScan.h"
#include "ScanFamilies.h"
#include "ScanRecipes.h"
#include "KeyComparison.h"
#include "SortKeys.h"
#include "SortOracle.h"
#include "TestHost.h"
#include "TracedSort.h"

namespace {

using namespace scanfam;

TEST(ScanRecipe, TextReadAndWrittenBack) {
    const char* const Texts[] = {
        FoundRecipes[0],
        FoundRecipes[1],
        "mix=8 cores=3 order=4 n=4096 values=512 seed=7 desc=1 nc=0 case=50 set:12=2/40/00/5/3 rev:100+20",
        "mix=2 cores=1 order=0 n=2 values=1 seed=0 desc=0 nc=1 case=0",
    };
    for (const char* Text : Texts) {
        Recipe R;
        ASSERT_TRUE(ParseRecipe(Text, &R)) << Text;
        EXPECT_EQ(RecipeText(R), Text);
    }
}

TEST(ScanRecipe, OldRecipesAreAscendingAndCaseSensitive) {
    Recipe R;
    ASSERT_TRUE(ParseRecipe(FoundRecipes[1], &R));
    EXPECT_FALSE(R.Real);
    EXPECT_TRUE(RecipeSet(R).Ascending);
    ASSERT_TRUE(ParseRecipe("nc=1 mix=2 n=10 values=3", &R)); /* one of the words makes real keys */
    EXPECT_TRUE(R.Real && R.NoCase && !R.Descending && R.CasePercent == 0);
}

TEST(ScanRecipe, RejectsWhatIsNoRecipe) {
    const char* const Texts[] = {
        "mix=2 n=1 values=1",                             /* one key */
        "mix=2 n=10 values=0",                            /* no values */
        "mix=10 n=10 values=1",                           /* no such mix */
        "mix=2 cores=4 n=10 values=1",                    /* no such layout */
        "mix=2 order=7 n=10 values=1",                    /* no such order */
        "mix=2 n=10 values=1 desc=2",                     /* no such direction */
        "mix=2 n=10 values=1 case=101",                   /* more than all texts */
        "mix=2 n=10 values=1 set:1=4/0/00",               /* no such kind */
        "mix=2 n=10 values=1 set:1=2/0/00/1/2",           /* letters and a tail, abstract keys */
        "mix=2 n=10 values=1 nc=1 set:1=2/0/00/16/2",     /* five letters in capitals */
        "mix=2 n=10 values=1 nc=1 set:1=2/0/00/1",        /* letters without a tail */
        "mix=2 n=10 values=1 seed=1x",                    /* a number that goes on */
        "mix=2 n=10 values=1 size=3",                     /* an unknown word */
    };
    for (const char* Text : Texts) {
        Recipe R;
        EXPECT_FALSE(ParseRecipe(Text, &R)) << Text;
    }
}

TEST(ScanRecipe, TextsOfKeys) {
    struct Row {
        Abstract Key;
        int Layout;
        const char* Text;
    };
    auto Text = [](uint16_t Value, bool Numeric, uint8_t Upper, uint8_t Tail) {
        Abstract Key = {SCAN_TEXT, Value, Numeric, false};
        Key.Upper = Upper;
        Key.Tail = Tail;
        return Key;
    };
    const Row Rows[] = {
        {Text(0, false, 0, 0), 0, "aaaa"},
        {Text(27, false, 0, 0), 0, "aabb"},
        {Text(27, false, 0b1001, 0), 0, "AabB"},
        {Text(4, false, 0, 1), 3, "aaab\t"},         /* trailing-space cores: value / 3 */
        {Text(103, false, 0, 6), 1, "aaac   "},      /* runs of one core: value / 50 */
        {Text(13, false, 0b1111, 5), 2, "AAAC  \t"}, /* interleaved cores: value / 6 */
        {Text(12, true, 0b1111, 0), 0, "12"},        /* digits have no case */
        {Text(12, true, 0, 2), 0, "12 "},
    };
    for (const Row& R : Rows) EXPECT_EQ(TextOf(R.Key, R.Layout), R.Text) << R.Text;
    for (uint32_t Value = 0; Value + 1 < 600; ++Value) /* the layout's tails rise with the value */
        for (int Layout = 0; Layout < LayoutCount; ++Layout) {
            const Abstract A = Text(uint16_t(Value), false, 0, LayoutTail(Layout, Value));
            const Abstract B = Text(uint16_t(Value + 1), false, 0, LayoutTail(Layout, Value + 1));
            EXPECT_LE(TextOf(A, Layout), TextOf(B, Layout)) << Value << " in layout " << Layout;
        }
}

/* FNV-1a over every array of the set: a digest of its keys. */
uint64_t Digest(const KeySet& Set) {
    uint64_t Hash = 1469598103934665603ull;
    auto Add = [&Hash](const void* Bytes, size_t Size) {
        for (size_t i = 0; i < Size; ++i) Hash = (Hash ^ static_cast<const unsigned char*>(Bytes)[i]) * 1099511628211ull;
    };
    Add(Set.Kind.data(), Set.Kind.size());
    Add(Set.Class.data(), Set.Class.size());
    for (const auto& Rank : Set.Rank) Add(Rank.data(), 2 * Rank.size());
    Add(Set.Own.data(), 2 * Set.Own.size());
    Add(Set.Lex.data(), 2 * Set.Lex.size());
    Add(Set.Core.data(), 2 * Set.Core.size());
    Add(&Set.Ascending, 1);
    return Hash;
}

/* The benchmark families made from recipes keep the keys they were measured with (the
   digests as they were when real keys came to recipes), at every count the benchmark uses. */
TEST(ScanRecipe, FoundRecipesKeepTheirKeys) {
    struct Row {
        int Which;
        uint32_t Count;
        uint64_t Digest;
    };
    const Row Rows[] = {
        {0, 4096, 0x5b765c90ade3458bull}, {0, 16384, 0x9eb14bf1239be1e1ull}, {0, 65535, 0x15efc8429f075313ull},
        {1, 4096, 0xa155e53c8048337aull}, {1, 16384, 0x57b658be767b8777ull}, {1, 65535, 0xd7fdad1ea6100b77ull},
    };
    for (const Row& R : Rows)
        EXPECT_EQ(Digest(RecipeSetAt(FoundRecipes[R.Which], R.Count)), R.Digest) << R.Which << " at " << R.Count;
}

/* Under either case mode, two texts of real keys get one Lex exactly when their folded
   bytes are equal, and one core exactly when the library's comparison finds them equal. */
TEST(ScanRecipe, RealTextsRankAsTheyCompare) {
    for (int NoCase = 0; NoCase < 2; ++NoCase) {
        Recipe R;
        ASSERT_TRUE(ParseRecipe("mix=2 cores=2 order=0 n=300 values=60 seed=3 case=50 nc=" + std::to_string(NoCase), &R));
        const RealKeys Real = RealKeysOf(RecipeKeys(R), R.Layout);
        const KeySet Set = RecipeSet(R);
        auto Folded = [NoCase](std::string Text) {
            for (char& C : Text) C = char(FoldByte(static_cast<unsigned char>(C), NoCase != 0));
            return Text;
        };
        uint32_t SameCore = 0;
        for (uint32_t A = 0; A < R.Count; ++A)
            for (uint32_t B = A + 1; B < R.Count; ++B) {
                const char* TextA = Real.Texts[A].c_str();
                const char* TextB = Real.Texts[B].c_str();
                const bool Equal = CompareStrings(TextA, TextB, NoCase != 0) == CMP_EQUAL;
                ASSERT_EQ(Set.Lex[A] == Set.Lex[B], Folded(TextA) == Folded(TextB)) << TextA << "|" << TextB;
                ASSERT_EQ(Set.Core[A] == Set.Core[B], Equal) << TextA << "|" << TextB;
                SameCore += Equal && Set.Lex[A] != Set.Lex[B];
            }
        EXPECT_GT(SameCore, 0u) << "no two texts of one core that differ";
    }
}

/* The literal selection sort over the real keys with the library's comparison
   (CompareKeys) and the replacement table of the direction. */
Exchanges LiteralSortOfReal(RealKeys Real, bool Descending, bool NoCase) {
    std::vector<KeyValue> Values;
    const SortKeys Keys = Real.Keys(&Values, NoCase);
    uint8_t Replace[3];
    SetReplacement(Replace, Descending);
    Exchanges Done;
    ScanSort(Real.Count(), Replace, [&](uint32_t A, uint32_t B) { return CompareKeys(&Keys, A, B); },
             [&](uint32_t I, uint32_t P) {
                 std::swap(Values[I], Values[P]);
                 std::swap(Real.Kind[I], Real.Kind[P]);
                 Done.emplace_back(I, P);
             });
    return Done;
}

/* The modes a scan runs in: the race as the library runs it, the race with probes of four
   units a key (so that the scans take turns on most inputs), and each scan alone. */
enum class Mode { Race, ShortRace, Blocked, Bounded };
const Mode Modes[] = {Mode::Race, Mode::ShortRace, Mode::Blocked, Mode::Bounded};
const char* const ModeNames[] = {"race", "short race", "blocked scan", "bounded scan"};

/* The library's scan run to the end over the recipe's keys, its exchanges in order. */
Exchanges ScanOf(KeySet Set, Mode How = Mode::Race) {
    ScanKeys Keys = Set.View();
    ScanShape Shape = ScanShapeOf(Keys.Count);
    if (How == Mode::ShortRace) Shape.Probe = 4 * Keys.Count;
    if (How == Mode::Blocked) Shape.Mode = SCAN_BLOCKED_ALONE;
    if (How == Mode::Bounded) Shape.Mode = SCAN_BOUNDED_ALONE;
    std::vector<uint64_t> Area(ScanAreaBytesFor(Keys.Count, Shape) / 8 + 1);
    ScanReport Report;
    Exchanges Done;
    BlockScanSort(&Keys, Area.data(), Shape, ScanCpuHasSse2(), &Report,
                  [&](uint32_t I, uint32_t P) { Done.emplace_back(I, P); });
    return Done;
}

/* Recipes of real keys in both directions and case modes, rebuilt from their text: the
   scan's exchanges are the literal loop's over the views, and the literal selection
   sort's over the keys themselves. */
TEST(ScanRecipe, RealKeysScanAsTheSelectionSort) {
    const char* const Texts[] = {
        "mix=2 cores=3 order=4 n=2048 values=1024 seed=11 desc=1 nc=1 case=50 set:2000=2/512/00/2/2 rev:100+400",
        "mix=2 cores=2 order=5 n=2048 values=512 seed=12 desc=0 nc=1 case=100",
        "mix=8 cores=3 order=1 n=2048 values=2048 seed=13 desc=1 nc=0 case=10 set:7=3/5/01/0/0",
        "mix=9 cores=1 order=6 n=2048 values=300 seed=14 desc=1 nc=1 case=50 set:1500=2/20/10/0/2",
        "mix=4 cores=0 order=3 n=2048 values=2048 seed=15 desc=1 nc=0 case=0",
        "mix=6 cores=2 order=2 n=4096 values=1365 seed=16 desc=0 nc=0 case=50",
        "base=1 n=2048 values=1 seed=17 desc=0 nc=1 case=0 rev:1000+300",
        "base=2 n=2048 values=1 seed=18 desc=1 nc=0 case=0 set:1500=2/20/10/0/2",
        "base=2 n=2048 values=1 seed=19 desc=0 nc=1 case=0",
        "base=3 n=2048 values=1 seed=20 desc=1 nc=1 case=0",
        "base=4 n=2048 values=1 seed=21 desc=0 nc=0 case=50",
        "base=5 n=2048 values=1 seed=22 desc=1 nc=1 case=50",
    };
    for (const char* Text : Texts) {
        Recipe R;
        ASSERT_TRUE(ParseRecipe(Text, &R)) << Text;
        KeySet Set = RecipeSet(R);
        EXPECT_EQ(Set.Ascending, !R.Descending) << Text;
        Recipe Again;
        ASSERT_TRUE(ParseRecipe(RecipeText(R), &Again));
        EXPECT_TRUE(RecipeSet(Again) == Set) << Text;
        KeySet Literal = Set;
        const Exchanges Want = LiteralScan(&Literal);
        for (Mode How : Modes) EXPECT_EQ(ScanOf(Set, How), Want) << Text << ", " << ModeNames[int(How)];
        EXPECT_EQ(Want, LiteralSortOfReal(RecipeRealKeys(R), R.Descending, R.NoCase)) << Text;
    }
}

/* Keys written out, in both directions and case modes, each scan mode against the literal
   selection sort over the keys themselves. */
TEST(ScanRecipe, WrittenKeysScanAsTheSelectionSortInEveryMode) {
    struct Row {
        const char* Name;
        std::vector<Abstract> Keys;
    };
    std::vector<Abstract> Zeros(64, Abstract{SCAN_LONG, 0, false, false});
    Zeros.push_back({SCAN_NONE, 0, false, false});
    Zeros.push_back({SCAN_LONG, 5, false, false});
    std::vector<Abstract> NaNs = Zeros;
    NaNs[10] = {SCAN_FLOAT, 0, false, true};
    NaNs[40] = {SCAN_TEXT, 3, false, false};
    const Row Rows[] = {
        /* a key without value before the last: descending, every other key replaces it,
           so the first exchange is (0, 65), inside the array */
        {"64 zeros, a key without value, 5", Zeros},
        {"the same with a NaN and a text among the zeros", NaNs},
    };
    for (const Row& Row : Rows)
        for (bool Descending : {false, true})
            for (bool NoCase : {false, true}) {
                const RealKeys Real = RealKeysOf(Row.Keys, int(Cores::Distinct));
                const KeySet Set = RankAsLibrary(Real, Descending, NoCase);
                const Exchanges Want = LiteralSortOfReal(Real, Descending, NoCase);
                for (Mode How : Modes) {
                    const Exchanges Got = ScanOf(Set, How);
                    EXPECT_EQ(Got, Want) << Row.Name << (Descending ? ", descending" : ", ascending")
                                         << (NoCase ? ", without case" : "") << ", " << ModeNames[int(How)]
                                         << ": first exchange (" << (Got.empty() ? 0 : Got[0].first) << ", "
                                         << (Got.empty() ? 0 : Got[0].second) << ")";
                }
            }
}

/* Where abstract keys can be written as real ones (the mixes without numeric texts, the
   layouts but interleaved cores, small letters, ascending and case-sensitive), Rank of
   ScanFamilies.h and the library's ranking give the scan the same exchanges. */
TEST(ScanRecipe, AbstractKeysScanAsTheirRealOnes) {
    const int MixesWritten[] = {0, 1, 2, 3, 5, 6, 7};
    const int LayoutsWritten[] = {0, 1, 3};
    for (int Mix : MixesWritten)
        for (int Layout : LayoutsWritten)
            for (int How = 0; How < OrderCount; How += 2) {
                const std::string Text = "mix=" + std::to_string(Mix) + " cores=" + std::to_string(Layout) +
                                         " order=" + std::to_string(How) + " n=600 values=300 seed=" +
                                         std::to_string(Mix * 100 + Layout * 10 + How);
                Recipe Abstract, Real;
                ASSERT_TRUE(ParseRecipe(Text, &Abstract) && ParseRecipe(Text + " desc=0 nc=0 case=0", &Real));
                EXPECT_EQ(ScanOf(RecipeSet(Abstract)), ScanOf(RecipeSet(Real))) << Text;
            }
}

class ScanRecipeThroughLibrary : public zorbeltest::ExtenderTest {};

/* The library's sort of the recipes' real keys, traced, takes the plan the recipe reports
   for them and makes as many exchanges as the scan over the recipe's keys. */
TEST_F(ScanRecipeThroughLibrary, PlanAndExchangesAreTheLibrarys) {
    const char* const Texts[] = {
        "mix=2 cores=3 order=4 n=1000 values=500 seed=21 desc=1 nc=1 case=50",   /* split cores */
        "mix=2 cores=1 order=2 n=1000 values=1000 seed=22 desc=0 nc=1 case=50", /* cores in runs */
        "mix=4 cores=0 order=0 n=1000 values=1000 seed=23 desc=1 nc=0 case=0",  /* numeric texts */
        "mix=8 cores=2 order=5 n=1000 values=333 seed=24 desc=0 nc=0 case=10",  /* every kind */
        "mix=0 cores=0 order=2 n=1000 values=20 seed=25 desc=1 nc=0 case=0 set:500=3/7/01/0/0",
        "mix=2 cores=1 order=2 n=1000 values=1000 seed=26 desc=1 nc=0 case=0 set:500=2/400/00/0/1", /* one split */
    };
    for (const char* Text : Texts) {
        Recipe R;
        ASSERT_TRUE(ParseRecipe(Text, &R)) << Text;
        SortPlan Plan;
        const KeySet Set = RecipeSet(R, &Plan);
        const RealKeys Real = RealKeysOf(RecipeKeys(R), R.Layout);
        std::vector<sortkit::Value> Keys;
        for (uint32_t k = 0; k < Real.Count(); ++k)
            switch (Real.Kind[k]) {
            case KEY_LONG: Keys.push_back(sortkit::Long(Real.Items[k].Ax)); break;
            case KEY_FLOAT: Keys.push_back(sortkit::Float(Real.Items[k].Aflt)); break;
            case KEY_STRING: Keys.push_back(sortkit::Str(Real.Texts[k])); break;
            default: Keys.push_back(sortkit::None());
            }
        host::HostArray A = sortkit::BuildKeyArray(Host, Keys);
        const sortkit::TracedOutcome Out = sortkit::TracedSort(Host, A, R.Descending, R.NoCase);
        ASSERT_EQ(0, Out.Error) << Text;
        EXPECT_EQ(Plan.Path, Out.Trace.Path) << Text;
        EXPECT_EQ(Plan.Reason, Out.Trace.Reason) << Text;
        EXPECT_EQ(ScanOf(Set).size(), Out.Trace.Exchanges) << Text;
    }
}

/* The race through the library at its own probe sizes, on the group repair's trap at the
   largest count: the blocked scan's repairs cost it more than its steps and a position more
   than the bounded scan's, so the bounded scan takes the rest early; the library makes the
   exchanges the blocked scan alone makes on the same keys, and its storage is in the
   order of the trap's keys sorted (the numbers rising, then the texts). */
TEST_F(ScanRecipeThroughLibrary, TheTrapHandsOverAtTheRealRate) {
    Recipe R;
    ASSERT_TRUE(ParseRecipe("base=2 n=65535 values=1 seed=1 desc=0 nc=0 case=0", &R));
    const RealKeys Real = RecipeRealKeys(R);
    std::vector<sortkit::Value> Keys;
    for (uint32_t k = 0; k < Real.Count(); ++k)
        Keys.push_back(Real.Kind[k] == KEY_LONG ? sortkit::Long(Real.Items[k].Ax) : sortkit::Str(Real.Texts[k]));
    host::HostArray A = sortkit::BuildKeyArray(Host, Keys);
    const sortkit::TracedOutcome Out = sortkit::TracedSort(Host, A, 0, false);
    ASSERT_EQ(0, Out.Error);
    EXPECT_EQ(SORT_PATH_SCAN, Out.Trace.Path);
    EXPECT_LT(Out.Trace.Scan.BoundedFrom, Out.Trace.Keys / 4) << "the bounded scan took over at step "
                                                             << Out.Trace.Scan.BoundedFrom;
    const Exchanges Blocked = ScanOf(RecipeSet(R), Mode::Blocked);
    EXPECT_EQ(Blocked.size(), Out.Trace.Exchanges);
    /* The blocked scan's exchanges, exact on their own (the tests above), applied to the
       keys give the storage the library must leave. */
    for (const auto& E : Blocked) std::swap(Keys[E.first], Keys[E.second]);
    for (size_t P = 0; P < Keys.size(); ++P) {
        const arrayvariable& Got = A.Elements[P];
        if (Keys[P].Is == sortkit::Kind::Long) {
            ASSERT_TRUE(oracle::ItemType(Got) == 1 && Got.Ax == Keys[P].L) << "position " << P;
        } else {
            ASSERT_TRUE(oracle::ItemType(Got) == 2 && *Host.StringOf(Got.Astrptr) == Keys[P].S) << "position " << P;
        }
    }
}

}  // namespace
