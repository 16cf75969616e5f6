/* The line `--trace` adds after each ArraySort and ArraySortNC: which path the sort took
   and why, how far its scan went and its exchanges. wilrun works it out itself:
   the extender exports nothing but its two entries, so wilrun runs the library's own sort
   (linked in as a tool library) with its trace on a copy of the array it passes, and says
   whether that order is the extender's. */
#ifndef WILRUN_SORT_TRACE_LINE_H
#define WILRUN_SORT_TRACE_LINE_H

#include <string>
#include <vector>

#include "Interpreter.h"

namespace wilrun {

/* The array of a sort call as it stood before the call, with the sort's direction and
   case mode; Sorting false for every other function. */
struct SortCallCopy {
    bool Sorting = false;
    std::vector<arrayvariable> Elements;
    vipervariable Record{};
    int32_t Descending = 0;
    bool NoCase = false;
};

/* Takes the copy before function F is called with Records. */
SortCallCopy CopySortCall(const host::FunctionInfo& F, const std::vector<vipervariable>& Records);

/* After the call: "trace: sort: ..." and a line end, or "" when Copy is of no sort. Runs
   the traced sort on the copy with Host's services, Host's own trace and counters left as
   they were; Records' array, now sorted by the extender, is compared with it. */
std::string SortTraceLine(host::Interpreter& Host, SortCallCopy& Copy,
                          const std::vector<vipervariable>& Records);

}  // namespace wilrun

#endif
