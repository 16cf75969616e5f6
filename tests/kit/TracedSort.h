/* The library's sort run in this process, traced, on an array of the interpreter stand-in:
   for the tests and the benchmark that link the library's objects (zorbel_core), which
   read what the sort did (SortPlan.h) instead of deciding it again themselves. */
#ifndef ZORBEL_TESTS_TRACED_SORT_H
#define ZORBEL_TESTS_TRACED_SORT_H

#include <cstring>
#include <vector>

#include "ArrayView.h"
#include "Interpreter.h"
#include "Scratch.h"
#include "SortOracle.h"
#include "SortPlan.h"

namespace sortkit {

/* The bytes a key the call's path uses, its slice left out. */
inline double PathBytesAKey(const SortTrace* Trace) {
    if (Trace->Keys == 0 || Trace->PathBytes == 0) return 0;
    return static_cast<double>(Trace->PathBytes - Trace->Stride) / Trace->Keys;
}

/* The name of each use of the region, for failure messages. */
inline const char* RegionUseName(uint8_t Use) {
    static const char* const Names[REGION_USES] = {"ranking", "classes", "scan", "finish", "copy", "scan work", "cluster scan", "cluster work"};
    return Use < REGION_USES ? Names[Use] : "?";
}


/* What a traced sort left: the trace, and the error the call recorded (0: none). */
struct TracedOutcome {
    SortTrace Trace;
    int32_t Error;
};

/* Sorts A in place with ArraySorterTraced as the dispatcher would call ArraySorter, the
   texts fetched through Host's services; the call's buffers are released after it. */
/* A host array of Keys: one-dimensional, or Columns wide with the keys in the first column
   and each further element the long of its index, so that rows that move whole show it. */
inline host::HostArray BuildKeyArray(host::Interpreter& Host, const std::vector<Value>& Keys,
                                     uint16_t Columns = 1) {
    const uint16_t N = static_cast<uint16_t>(Keys.size());
    host::HostArray A(Host, Columns == 1 ? std::vector<uint16_t>{N} : std::vector<uint16_t>{N, Columns});
    for (size_t i = 0; i < A.Count(); ++i)
        Put(A, i, i % Columns ? Long(static_cast<int32_t>(i)) : Keys[i / Columns]);
    return A;
}

inline TracedOutcome TracedSort(const host::Interpreter& Host, host::HostArray& A, int32_t Descending,
                                bool NoCase) {
    xCommonStruct Common;
    std::memset(&Common, 0, sizeof Common);
    Common.Type = RESULT_LONG;
    Common.ErrorType = ERRTYPE_SCRIPT;
    Common.lpfnDllServices = Host.Viper.lpfnDllServices;
    Common.hBatData = Host.Viper.hBatData;
    const vipervariable Record = A.Record();
    resultants2 Array;
    ReadArrayRecord(&Record, &Array);
    const resultants2 Items = ItemsView(&Array);
    TracedOutcome Out;
    ArraySorterTraced(&Common, &Items, Descending, NoCase, &Out.Trace);
    Out.Error = ErrorRecorded(&Common) ? Common.Long : 0;
    ReleaseBuffers(&Common);
    return Out;
}

}  // namespace sortkit

#endif
