/* The sort's line of `--trace`: the library's traced sort run again in wilrun on a copy of
   the array the extender was given (see SortTraceLine.h). */
#include "SortTraceLine.h"

#include <cstring>

#include "ArrayView.h"
#include "Scratch.h"
#include "SortPlan.h"
#include "Session.h"

namespace wilrun {

namespace {

/* What the trace says, in words. */
std::string TraceWords(const SortTrace& T, int32_t Error) {
    const std::string Keys = std::to_string(T.Keys) + (T.Keys == 1 ? " key" : " keys");
    // No path has two causes: an error that came before the plan, or nothing to sort. Only the
    // error code tells them apart, so it is passed in beside the trace.
    if (T.Path == SORT_PATH_NONE)
        return Keys + (Error ? ", stopped by error " + std::to_string(Error) + " before its plan" : ", nothing to sort");
    std::string Out = Keys + ", path " + SortPathName(T.Path) + " (" + PlanReasonText(T.Reason) + ")";
    if (T.Path == SORT_PATH_SCAN) {
        // With ScanEnd 6 and LastByLoop 2 this reads "the scan placed 6, classes the rest but the
        // last 2 texts, the loop those"; with LastByLoop 0 it stops after "the rest".
        if (T.FinishedByClasses)
            Out += ", the scan placed " + std::to_string(T.ScanEnd) + ", classes the rest" +
                   (T.LastByLoop ? " but the last " + std::to_string(T.LastByLoop) + " texts, the loop those" : "");
        else
            Out += ", the scan placed them all";
    }
    return Out + ", " + std::to_string(T.Exchanges) + (T.Exchanges == 1 ? " exchange" : " exchanges");
}

}  // namespace

SortCallCopy CopySortCall(const host::FunctionInfo& F, const std::vector<vipervariable>& Records) {
    SortCallCopy Copy;
    const std::string Name = Lowered(F.Name);
    // Any other function, or a call without records, gets the default copy, whose Sorting is
    // false; SortTraceLine then returns "".
    if ((Name != "arraysort" && Name != "arraysortnc") || Records.empty()) return Copy;
    resultants2 Array;
    ReadArrayRecord(&Records[0], &Array);
    const resultants2 Items = ItemsView(&Array);
    const arrayvariable* Storage = static_cast<const arrayvariable*>(Items.lpBuffer);
    // The elements are copied by value because the extender reorders the same storage in place;
    // after the call the order before it exists only here.
    if (Storage) Copy.Elements.assign(Storage, Storage + ArrayElementCount(&Items));
    Copy.Sorting = true;
    Copy.Record = Records[0];
    Copy.Descending = Records.size() > 1 ? Records[1].x : 0;
    Copy.NoCase = Name == "arraysortnc";
    return Copy;
}

std::string SortTraceLine(host::Interpreter& Host, SortCallCopy& Copy,
                          const std::vector<vipervariable>& Records) {
    if (!Copy.Sorting) return "";
    resultants2 Array;
    ReadArrayRecord(&Copy.Record, &Array);
    resultants2 Items = ItemsView(&Array);
    // The view read from the saved record still points at the array the extender has already
    // sorted, so it is turned to the copied elements before the second run.
    Items.lpBuffer = Copy.Elements.empty() ? nullptr : Copy.Elements.data();
    xCommonStruct Common;
    std::memset(&Common, 0, sizeof Common);
    Common.Type = RESULT_LONG;
    Common.lpfnDllServices = Host.Viper.lpfnDllServices;
    Common.hBatData = Host.Viper.hBatData;
    const auto Trace = Host.Trace;
    const host::Counters Count = Host.Count;
    // The second run uses Host's services too. Trace stays off and the counters are put back only
    // after ReleaseBuffers, so neither the sort nor the release of its buffers shows in the
    // script's own figures.
    Host.Trace = nullptr;
    SortTrace T;
    ArraySorterTraced(&Common, &Items, Copy.Descending, Copy.NoCase, &T);
    ReleaseBuffers(&Common);
    Host.Trace = Trace;
    Host.Count = Count;
    std::string Line = "trace: sort: " + TraceWords(T, ErrorRecorded(&Common) ? Common.Long : 0);
    const void* Sorted = Records.empty() ? nullptr : Records[0].lpstr;
    // The comparison is by bytes, so string elements match by handle, not by text: two equal texts
    // under different handles in swapped places count as a different order. Without a path there
    // is no order to compare.
    if (T.Path != SORT_PATH_NONE && Sorted)
        Line += std::memcmp(Sorted, Copy.Elements.data(), Copy.Elements.size() * sizeof(arrayvariable)) == 0
                    ? ", the extender's order"
                    : ", NOT the extender's order";
    return Line + "\n";
}

}  // namespace wilrun
