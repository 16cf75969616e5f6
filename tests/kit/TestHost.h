/* What every end-to-end test needs: the library loaded once, as the interpreter loads it,
   a fresh interpreter stand-in per test, and small helpers to build calls and describe
   results in failure messages. */
#ifndef ZORBEL_TESTS_TEST_HOST_H
#define ZORBEL_TESTS_TEST_HOST_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FunctionNumbers.h"
#include "Interpreter.h"

namespace zorbeltest {

/* The library, loaded from the test program's folder; a test that cannot load it fails. */
inline const host::Extender& Library() {
    static host::Extender Loaded;
    static std::string Why;
    static bool Ok = host::LoadExtender(host::DefaultLibraryPath(), &Loaded, &Why);
    if (!Ok) ADD_FAILURE() << "cannot load the extender: " << Why;
    return Loaded;
}

/* Function numbers of the table, named where the tests name them. */
using ::FN_ARRAYDUPLICATE;
using ::FN_ARRAYIZEBYTES;
using ::FN_ARRAYRESIZE;
using ::FN_ARRAYSORT;
using ::FN_ARRAYSORTNC;
using ::FN_ARRAYTOLIST;
using ::FN_FIRST;
using ::FN_LAST;
using ::FN_ZORBELVERSION;
using ::FunctionCount;

/* A fresh interpreter for each test; scratch counters of the native platform reset. */
class ExtenderTest : public ::testing::Test {
protected:
    ExtenderTest() : Host(Library()) { host::Interpreter::ResetAllocations(); }
    ~ExtenderTest() override { Host.ClearFaults(); }
    host::Interpreter Host;
};

/* "code 0, inittype 1, x 7" or "code -1, error text ..." for failure messages. */
inline std::string Describe(const host::Result& R) {
    char Line[96];
    std::snprintf(Line, sizeof Line, "callbacks %d, code %d, inittype 0x%x, x %d", R.Callbacks,
                  static_cast<int>(R.Code), static_cast<unsigned>(R.Record.inittype),
                  static_cast<int>(R.Record.x));
    std::string Out = Line;
    if (R.Record.inittype == WIL_STRING) Out += ", text \"" + R.Text + "\"";
    return Out;
}

/* True when two copies of element storage hold the same bytes (either may be empty). */
inline bool SameElementBytes(const std::vector<arrayvariable>& A,
                             const std::vector<arrayvariable>& B) {
    return A.size() == B.size() &&
           (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof A[0]) == 0);
}

/* True when the host's allocator counts every scratch block given back. */
inline bool AllScratchReleased() {
    const int Outstanding = host::Interpreter::BlocksOutstanding();
    return Outstanding <= 0;
}

/* Checks what every call must leave behind: Array's storage byte for byte as Before, the
   argument records unchanged, every scratch block given back. What names the array in the
   failure message ("the source"). */
inline void ExpectArrayLeftAlone(const host::Interpreter& Host,
                                 const std::vector<arrayvariable>& Before,
                                 const host::HostArray& Array, const std::string& Label,
                                 const char* What) {
    EXPECT_TRUE(SameElementBytes(Before, Array.Elements)) << Label << ": " << What << " was written";
    EXPECT_FALSE(Host.ArgsChanged) << Label;
    EXPECT_TRUE(AllScratchReleased()) << Label;
}

/* Calls Ident with Args and returns the result; Lines receives, in order, a line for every
   request the library made and one for the result callback. */
inline host::Result CallTraced(host::Interpreter& Host, int32_t Ident,
                               std::vector<vipervariable>& Args, std::vector<std::string>& Lines) {
    Lines.clear();
    Host.Trace = [&Lines](const std::string& Line) { Lines.push_back(Line); };
    const host::Result R = Host.Call(Ident, Args);
    Host.Trace = nullptr;
    return R;
}

/* Checks that Lines holds as many lines as Expected and that each begins with its Expected
   text; a count that differs is fatal (wrap the call in ASSERT_NO_FATAL_FAILURE). */
inline void ExpectLinesBeginWith(const std::vector<std::string>& Expected,
                                 const std::vector<std::string>& Lines) {
    ASSERT_EQ(Expected.size(), Lines.size());
    for (size_t i = 0; i < Lines.size(); ++i)
        EXPECT_EQ(0u, Lines[i].find(Expected[i])) << "request " << i << ": " << Lines[i];
}

/* A fault plan and what must come of it: the FetchFailsAt-th fetch, the StoreFailsAt-th
   store and the AllocationFailsAt-th scratch allocation of the call fail (0: none); the
   host must receive Message with code -3, after Fetches fetches and Stores stores (the
   failed ones included). */
struct WorkerFault {
    const char* Label;
    int FetchFailsAt, StoreFailsAt, AllocationFailsAt;
    const char* Message;
    int Fetches, Stores;
};

/* Calls Ident with Args under the faults of C, counters reset before and faults cleared
   after, and checks the outcome: one callback, code -3, C.Message as the text (so no array
   or list was delivered), the requests counted, every scratch block released. A case with
   an allocation fault is passed over where those cannot be planned (the host plans them in
   both builds). */
inline void ExpectFaultOutcome(host::Interpreter& Host, int32_t Ident,
                               std::vector<vipervariable>& Args, const WorkerFault& C) {
    host::Interpreter::ResetAllocations();
    if (C.AllocationFailsAt && !host::Interpreter::FailAllocationAt(C.AllocationFailsAt)) return;
    Host.ResetCounters();
    Host.FailFetchAt(C.FetchFailsAt);
    Host.FailStoreAt(C.StoreFailsAt);
    const host::Result R = Host.Call(Ident, Args);
    Host.ClearFaults();
    const std::string Label = std::string(C.Label) + ": " + Describe(R);
    EXPECT_EQ(1, R.Callbacks) << Label;
    EXPECT_EQ(-3, R.Code) << Label;
    EXPECT_EQ(C.Message, R.Text) << Label;
    EXPECT_EQ(C.Fetches, Host.Count.Fetches) << Label;
    EXPECT_EQ(C.Stores, Host.Count.Stores) << Label;
    EXPECT_FALSE(Host.ArgsChanged) << Label;
    EXPECT_TRUE(AllScratchReleased()) << Label;
}

/* As above, and Untouched, the array Args hand over, must come out byte for byte as it went
   in; What names it in the failure message ("the source"). */
inline void ExpectFaultOutcome(host::Interpreter& Host, int32_t Ident,
                               std::vector<vipervariable>& Args, const WorkerFault& C,
                               const host::HostArray& Untouched, const char* What) {
    const std::vector<arrayvariable> Before = Untouched.Elements;
    ExpectFaultOutcome(Host, Ident, Args, C);
    EXPECT_TRUE(SameElementBytes(Before, Untouched.Elements)) << C.Label << ": " << What << " was written";
}

}  // namespace zorbeltest

#endif
