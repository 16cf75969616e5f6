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
    const struct {
        const char* Label;
        std::vector<Value> Keys;
        int32_t Descending;
        uint32_t ScanEnd; /* 0: later than the first position, and before the end */
    } Cases[] = {
        {"floats in falling runs, a NaN last", NaNLast, 0, 1},
        {"the same, descending", NaNLast, 1, 1},
        {"NaNs among floats and a long", NaNsAmong, 0, 1},
        {"floats and texts, a NaN among them", FloatsAndTexts, 0, 1},
        {"the same, descending", FloatsAndTexts, 1, 1},
        {"a NaN last, a key without value placed first", NoneFirst, 0, 1},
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
            EXPECT_EQ(C.ScanEnd, Out.Trace.ScanEnd) << Label;
            EXPECT_TRUE(Out.Trace.FinishedByClasses) << Label;
            EXPECT_EQ(Out.Trace.Keys, Out.Trace.Scan.BoundedFrom) << Label << ": the blocked scan kept it";
        }
}

}  // namespace
