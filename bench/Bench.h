/* Shared pieces of the benchmark program: a clock, repetition with the median, and the
   table printer. Each area (sorting, the array workers) adds its own Run function. */
#ifndef ZORBEL_BENCH_BENCH_H
#define ZORBEL_BENCH_BENCH_H

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Interpreter.h"

namespace bench {

/* Seconds taken by Work, the median of Repeats runs; Setup runs before each, untimed. */
inline double MedianSeconds(int Repeats, const std::function<void()>& Setup,
                            const std::function<void()>& Work) {
    std::vector<double> Times;
    for (int i = 0; i < Repeats; ++i) {
        if (Setup) Setup();
        const auto Start = std::chrono::steady_clock::now();
        Work();
        const auto End = std::chrono::steady_clock::now();
        Times.push_back(std::chrono::duration<double>(End - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

/* Options from the command line: --quick runs smaller sizes and fewer repeats. */
struct Options {
    bool Quick = false;
    std::string Only; /* run only the area of this name, if set */
    std::string ScalingFile; /* --scaling FILE: write the sort's scaling CSV there, nothing else */
    bool KeepHeap = false;   /* --keep-heap: the sort's buffer stays in the heap between calls */
    std::string Family, Order; /* --family NAME, --order NAME: only the sort rows of these (a profile's) */
    uint32_t Size = 0;         /* --size N: the sort rows at N keys only (any N from 2 to 65,535) */
};

/* Keeps freed blocks in the heap for the next call: without this every block of 1.3 MB
   is mapped afresh and its page faults, the same on both sides, would swamp the work
   being compared. Undone (to glibc's default thresholds) by RestoreAllocator. */
inline void PinAllocator() {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}
inline void RestoreAllocator() {
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
}

/* Fresh pages for the next call, as the Windows heap gives every block above 512 KB: glibc
   maps each block of 512 KB or more anew and unmaps it when it is freed, and the heap's free
   memory goes back to the system first (malloc_trim), so that no block is served from pages
   an earlier call touched. Pages stay fresh until PinAllocator. */
inline void FreshPages() {
    mallopt(M_MMAP_THRESHOLD, 512 << 10);
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
}

/* Minor page faults of the process so far (a first touch of a page the process was given). */
inline long MinorFaults() {
    rusage Usage;
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_minflt;
}

/* Bytes the program holds through operator new (BenchMemory.cpp), and the most it held
   since the last MarkHeapPeak. */
size_t HeapBytesLive();
void MarkHeapPeak();
size_t HeapBytesPeak();

/* The library loaded from the program's folder. */
const host::Extender& Library();

void RunSortBenchmarks(const Options& Opt);
/* The sort against sorting libraries on the same keys (Boost.Sort, headers only); 0, or 1
   when a check of the run failed (a wrong order, an error, a fresh call without page faults). */
int RunPeerBenchmarks(const Options& Opt);
/* The CSV of the literal sort's and the library's seconds over n; 0, or 1 when unwritable. */
int WriteSortScaling(const Options& Opt);
void RunWorkerBenchmarks(const Options& Opt);

}  // namespace bench

#endif
