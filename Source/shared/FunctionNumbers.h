/* The script functions' numbers, as the interpreter passes them back in a call: the one
   list that the library's table is checked against and that the test kit, the fuzz targets
   and the benchmarks call the functions by. Numbers run without a gap from FN_FIRST. */
#ifndef ZORBEL_FUNCTION_NUMBERS_H
#define ZORBEL_FUNCTION_NUMBERS_H

#include <cstdint>

enum : int32_t {
    FN_ZORBELVERSION = 10,
    FN_ARRAYSORT = 11,
    FN_ARRAYSORTNC = 12,
    FN_ARRAYDUPLICATE = 13,
    FN_ARRAYRESIZE = 14,
    FN_ARRAYIZEBYTES = 15,
    FN_ARRAYTOLIST = 16,
    FN_FIRST = FN_ZORBELVERSION,
    FN_LAST = FN_ARRAYTOLIST,
};

/* The functions of the table, one row each before its terminator. */
constexpr int32_t FunctionCount = FN_LAST - FN_FIRST + 1;

#endif
