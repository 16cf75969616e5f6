/* Where the scan hands the rest of a sort to the classes, through the library with its
   trace: a NaN that never moves again once no key without value is left, floats and texts
   that no long joins, and the order still the literal selection sort's, byte for byte. */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SortOracle.h"
#include "TestHost.h"
#include "TracedSort.h"

namespace {

using sortkit::Float;
using sortkit::Long;
using sortkit::None;
using sortkit::Str;
using sortkit::Value;

const double NaN = std::numeric_limits<double>::quiet_NaN();

class SortFinishTest : public zorbeltest::ExtenderTest {};

/* Floats in rising runs, each run below the one before. */
std::vector<Value> FallingRuns(uint32_t Count) {
    std::vector<Value> Keys;
    for (uint32_t i = 0; i < Count; ++i) Keys.push_back(Float(double(Count - i / 20 * 20) + (i % 20) / 32.0));
    return Keys;
}

/* Words of one letter and a number, in rising runs, each run below the one before; none
   of them splits another's core, and all of them go before "zorbel". */
std::vector<Value> FallingWords(uint32_t Count) {
    std::vector<Value> Keys;
    for (uint32_t i = 0; i < Count; ++i) Keys.push_back(Str("w" + std::to_string(10000 + Count - i / 20 * 20 + i % 20)));
    return Keys;
}

/* FallingWords(600) with a cluster of 200 texts of the core Base at every third position
   from 1 on: Base, Base + space, and Base + tab + a number between them; and a float first,
   which equals every text, so that the scan takes the array and places the float first
   (the cluster alone would go by classes, scanned on its own). */
std::vector<Value> WordsWithCluster(const std::string& Base) {
    std::vector<Value> Keys = FallingWords(600);
    Keys[0] = Float(0.5);
    for (uint32_t i = 0; i < 200; ++i)
        Keys[3 * i + 1] = Str(i == 50 ? Base : i == 150 ? Base + " " : Base + "\t" + std::to_string(500 - i));
    return Keys;
}

TEST_F(SortFinishTest, TheScanStopsOnceTheRestFallsIntoClasses) {
    std::vector<Value> NaNLast = FallingRuns(600);
    NaNLast.back() = Float(NaN);
    std::vector<Value> NaNsAmong = FallingRuns(600);
    NaNsAmong[100] = NaNsAmong[333] = Float(NaN);
    NaNsAmong[200] = Long(7);
    std::vector<Value> FloatsAndTexts;
    for (uint32_t i = 0; i < 600; ++i)
        FloatsAndTexts.push_back(i % 3 ? Str("w" + std::to_string(1000 - i)) : Float(double(i % 7) - 3));
    FloatsAndTexts[5] = Float(NaN);
    std::vector<Value> NoneFirst = NaNLast;
    NoneFirst[300] = None();
    /* Words in falling runs with a cluster of 200 texts too large for the early finish (Base,
       Base + tab + a number, Base + space: Base split around them all), so that the scan
       places them itself; and three texts of which "zorbel\t" splits the core "zorbel" ("zorbel" =
       "zorbel " while "zorbel" < "zorbel\t" < "zorbel "), which the selection sort leaves
       as "zorbel\t", "zorbel", "zorbel ". With the cluster at "a" (ascending, the best) the
       scan places it first; at "zz" (descending, the best) likewise. */
    const std::vector<Value> BestLow = WordsWithCluster("a"), BestHigh = WordsWithCluster("zz");
    std::vector<Value> SplitLast = BestLow;
    SplitLast[597] = Str("zorbel ");
    SplitLast[598] = Str("zorbel");
    SplitLast[599] = Str("zorbel\t");
    std::vector<Value> SplitLastAndAfter = SplitLast; /* two words after them */
    SplitLastAndAfter[11] = Str("zz top");
    SplitLastAndAfter[400] = Str("zorbels");
    std::vector<Value> SplitAmong = BestLow; /* split texts of one core here and there */
    SplitAmong[11] = Str("zorbel ");
    SplitAmong[200] = Str("zorbel\tx");
    SplitAmong[333] = Str("zorbel");
    SplitAmong[450] = Str("zorbel\t");
    SplitAmong[599] = Str("zorbel  ");
    std::vector<Value> LongsNonesSplitLast = SplitLast;
    for (uint32_t i = 7; i < 600; i += 7) /* the float, a number, goes among the longs */
        if (i % 3 != 1 && i < 597) LongsNonesSplitLast[i] = i % 2 ? Long(int32_t(i) - 300) : None();
    std::vector<Value> SplitFirst = BestHigh; /* the split texts before every word */
    SplitFirst[101] = Str("a ");
    SplitFirst[302] = Str("a\t");
    SplitFirst[500] = Str("a");
    /* A float first among words, the split core "a" ("a" = "a " while "a" < "a\t" < "a "),
       and a core of several texts that no text splits ("w10300", "w10300 ", "w10300  ", in
       the middle of the words): only the split texts hold the scan. Ascending it stops once
       the float and the three a's are placed; descending the a's are the worst texts, last,
       from the first step on. Counting the unsplit core's texts as split would change where
       the scan ends and nothing else. */
    std::vector<Value> CoreOfSeveral = FallingWords(600);
    CoreOfSeveral[0] = Float(0.5);
    CoreOfSeveral[50] = Str("a");
    CoreOfSeveral[150] = Str("a\t");
    CoreOfSeveral[250] = Str("a ");
    CoreOfSeveral[100] = Str("w10300  ");
    CoreOfSeveral[200] = Str("w10300");
    CoreOfSeveral[300] = Str("w10300 ");
    const struct {
        const char* Label;
        std::vector<Value> Keys;
        int32_t Descending;
        uint32_t ScanEnd;    /* 0: later than the first position, and before the end */
        uint32_t LastByLoop; /* the worst texts the loop placed */
    } Cases[] = {
        {"floats in falling runs, a NaN last", NaNLast, 0, 1, 0},
        {"the same, descending", NaNLast, 1, 1, 0},
        {"NaNs among floats and a long", NaNsAmong, 0, 1, 0},
        {"floats and texts, a NaN among them", FloatsAndTexts, 0, 1, 0},
        {"the same, descending", FloatsAndTexts, 1, 1, 0},
        {"a NaN last, a key without value placed first", NoneFirst, 0, 1, 0},
        {"words, a split core's texts the worst", SplitLast, 0, 0, 3},
        {"the same, two words after them", SplitLastAndAfter, 0, 0, 5},
        {"words, split texts of one core among them the worst", SplitAmong, 0, 0, 5},
        {"the same with longs and keys without value", LongsNonesSplitLast, 0, 0, 3},
        {"words, a split core's texts the worst, descending", SplitFirst, 1, 0, 3},
        {"words and the cluster only: classes once it is placed", BestLow, 0, 0, 0},
        {"the same, descending", BestHigh, 1, 0, 0},
        {"a float first, a core of several texts not split", CoreOfSeveral, 0, 4, 0},
        {"the same, descending", CoreOfSeveral, 1, 1, 3},
    };
    for (const auto& C : Cases)
        for (int32_t NoCase = 0; NoCase < 2; ++NoCase) {
            host::HostArray A = sortkit::BuildKeyArray(Host, C.Keys);
            const std::string Label = std::string(C.Label) + (NoCase ? ", ArraySortNC" : ", ArraySort");
            std::vector<arrayvariable> Want;
            ASSERT_TRUE(sortkit::OracleStorage(Host, A, sortkit::Given(C.Descending), NoCase, &Want)) << Label;
            const sortkit::TracedOutcome Out = sortkit::TracedSort(Host, A, C.Descending, NoCase != 0);
            EXPECT_EQ(0, Out.Error) << Label;
            EXPECT_EQ("", sortkit::StorageDifference(Host, A.Elements, Want, oracle::ShapeOf(A.WDim, A.CDims))) << Label;
            EXPECT_EQ(SORT_PATH_SCAN, Out.Trace.Path) << Label;
            if (C.ScanEnd) EXPECT_EQ(C.ScanEnd, Out.Trace.ScanEnd) << Label;
            else EXPECT_TRUE(Out.Trace.ScanEnd > 1 && Out.Trace.ScanEnd < 600) << Label << ": " << Out.Trace.ScanEnd;
            EXPECT_TRUE(Out.Trace.FinishedByClasses) << Label;
            EXPECT_EQ(C.LastByLoop, Out.Trace.LastByLoop) << Label;
            EXPECT_EQ(Out.Trace.Keys, Out.Trace.Scan.BoundedFrom) << Label << ": the blocked scan kept it";
        }
}

}  // namespace
