/* The library as a guest that the interpreter loads and unloads for ever: thousands of
   load, call-every-function, unload cycles must leave the process as they found it (handles,
   TLS indexes, committed memory), also while other threads of the host run. Both builds:
   LoadLibrary/FreeLibrary of the real DLL under wine, dlopen/dlclose natively. */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FunctionNumbers.h"
#include "Interpreter.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

constexpr int WarmUpCycles = 100;
constexpr int Cycles = 5000;
/* Committed memory may move a little with the C library's own caches; a leak of even a
   few hundred bytes a cycle would pass this many times over. */
constexpr long long MemoryNoise = 1 << 20;

/* What the process holds that a leaking DLL would make grow. */
struct Footprint {
    long Handles = -1;       /* kernel handles (Windows) or open descriptors */
    long NextHandle = -1;    /* the handle (or descriptor) the system would give next */
    long NextTlsIndex = -1;  /* the TLS index (or thread key) the system would give next */
    long long Memory = -1;   /* committed private memory (Windows) or mapped bytes */
};

#if defined(_WIN32)

Footprint Measure() {
    Footprint F;
    DWORD Handles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &Handles)) F.Handles = static_cast<long>(Handles);
    /* wine counts no handles; the lowest free handle value shows a leak on every system. */
    if (HANDLE Probe = CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        F.NextHandle = static_cast<long>(reinterpret_cast<intptr_t>(Probe));
        CloseHandle(Probe);
    }
    const DWORD Index = TlsAlloc();
    F.NextTlsIndex = static_cast<long>(Index);
    if (Index != TLS_OUT_OF_INDEXES) TlsFree(Index);
    MEMORY_BASIC_INFORMATION Region;
    long long Committed = 0;
    for (const char* At = nullptr; VirtualQuery(At, &Region, sizeof Region) == sizeof Region;
         At = static_cast<const char*>(Region.BaseAddress) + Region.RegionSize) {
        if (Region.State == MEM_COMMIT && Region.Type == MEM_PRIVATE) Committed += Region.RegionSize;
        if (static_cast<const char*>(Region.BaseAddress) + Region.RegionSize < At) break;
    }
    F.Memory = Committed;
    return F;
}

#else

Footprint Measure() {
    Footprint F;
    if (DIR* Fds = opendir("/proc/self/fd")) {
        long Count = 0;
        while (readdir(Fds)) ++Count;
        closedir(Fds);
        F.Handles = Count;
    }
    const int Probe = dup(0);
    F.NextHandle = Probe;
    if (Probe >= 0) close(Probe);
    pthread_key_t Key;
    if (pthread_key_create(&Key, nullptr) == 0) {
        F.NextTlsIndex = static_cast<long>(Key);
        pthread_key_delete(Key);
    }
    if (FILE* Maps = std::fopen("/proc/self/maps", "r")) {
        unsigned long Low, High;
        long long Mapped = 0;
        char Line[512];
        while (std::fgets(Line, sizeof Line, Maps))
            if (std::sscanf(Line, "%lx-%lx", &Low, &High) == 2) Mapped += static_cast<long long>(High - Low);
        std::fclose(Maps);
        F.Memory = Mapped;
    }
    return F;
}

#endif

/* Calls every function once with real arguments and checks each result; returns what went
   wrong, empty when nothing did. */
std::string CallEveryFunction(host::Interpreter& Host) {
    char Name[64] = {};
    if (Host.Library.Query(1, Name, sizeof Name) != 20100 || std::string(Name) != "Zorbel WIL Extender")
        return "query 1 answered wrong";
    if (Host.Call(FN_ZORBELVERSION, {host::Interpreter::Long(0)}).Long() != 20100) return "ZorbelVersion(0)";

    host::HostArray Words(Host, {3});
    Words.SetString(0, "cherry").SetString(1, "Banana").SetString(2, "apple");
    std::vector<vipervariable> SortArgs = {Words.Record()};
    if (Host.Call(FN_ARRAYSORT, SortArgs).Long() != 1 || Words.TextAt(0) != "Banana") return "ArraySort";
    if (Host.Call(FN_ARRAYSORTNC, SortArgs).Long() != 1 || Words.TextAt(0) != "apple") return "ArraySortNC";

    const host::Result Copy = Host.Call(FN_ARRAYDUPLICATE, {Words.Record()});
    if (Copy.Elements.size() != 3 || Copy.ElementTexts[1] != "Banana") return "ArrayDuplicate";
    const host::Result Resized =
        Host.Call(FN_ARRAYRESIZE, {Words.Record(), Host.String("x"), host::Interpreter::Long(5)});
    if (Resized.Elements.size() != 5 || Resized.ElementTexts[4] != "x") return "ArrayResize";
    const host::Result Bytes = Host.Call(FN_ARRAYIZEBYTES, {Host.String("abc")});
    if (Bytes.Elements.size() != 3 || Bytes.ElementTexts[2] != "c") return "ArrayizeBytes";

    host::HostArray Mixed(Host, {3});
    Mixed.SetLong(0, 1).SetString(1, "ab").SetFloat(2, 2.5);
    if (Host.Call(FN_ARRAYTOLIST, {Mixed.Record()}).Text != "1\tab\t2.5") return "ArrayToList";
    return std::string();
}

/* One cycle: load, call everything, unload. */
std::string LoadCallUnload() {
    host::Extender Library;
    std::string Why;
    if (!host::LoadExtender(host::DefaultLibraryPath(), &Library, &Why)) return Why;
    std::string Fault;
    {
        host::Interpreter Host(Library);
        Fault = CallEveryFunction(Host);
    }
    if (!host::UnloadExtender(&Library) && Fault.empty()) Fault = "the system refused to unload it";
    return Fault;
}

/* Runs Count cycles; the first fault ends them and is returned with its cycle number. */
std::string RunCycles(int Count) {
    for (int Cycle = 0; Cycle < Count; ++Cycle) {
        const std::string Fault = LoadCallUnload();
        if (!Fault.empty()) return "cycle " + std::to_string(Cycle) + ": " + Fault;
    }
    return std::string();
}

TEST(LoadCycles, ThousandsOfCyclesLeaveNothingBehind) {
    ASSERT_EQ("", RunCycles(WarmUpCycles));
    const Footprint Before = Measure();
    ASSERT_EQ("", RunCycles(Cycles));
    const Footprint After = Measure();
    std::printf("after %d cycles: handles %ld -> %ld, next handle %ld -> %ld, next TLS index %ld -> %ld, "
                "memory %lld -> %lld bytes\n",
                Cycles, Before.Handles, After.Handles, Before.NextHandle, After.NextHandle,
                Before.NextTlsIndex, After.NextTlsIndex, Before.Memory, After.Memory);
    EXPECT_EQ(Before.Handles, After.Handles) << "handles";
    EXPECT_EQ(Before.NextHandle, After.NextHandle) << "handles";
    EXPECT_EQ(Before.NextTlsIndex, After.NextTlsIndex) << "TLS indexes";
#if !defined(__SANITIZE_ADDRESS__)
    /* Under AddressSanitizer freed memory waits in its quarantine, so the mapped bytes grow
       by design; its leak checker looks at the heap instead when the program ends. */
    EXPECT_LE(After.Memory - Before.Memory, MemoryNoise) << "memory";
#endif
}

TEST(LoadCycles, CyclesWhileAnotherThreadCyclesToo) {
    std::string OtherFault;
    std::thread Other([&OtherFault] { OtherFault = RunCycles(200); });
    const std::string Fault = RunCycles(200);
    Other.join();
    EXPECT_EQ("", Fault) << "main thread";
    EXPECT_EQ("", OtherFault) << "other thread";
}

TEST(LoadCycles, ThreadsStartAndEndWhileTheLibraryIsLoaded) {
    host::Extender Library;
    std::string Why;
    ASSERT_TRUE(host::LoadExtender(host::DefaultLibraryPath(), &Library, &Why)) << Why;
    std::atomic<int> Answers{0};
    std::vector<std::thread> Threads;
    for (int i = 0; i < 16; ++i)
        Threads.emplace_back([&Library, &Answers] {
            host::Interpreter Host(Library);
            if (CallEveryFunction(Host).empty()) ++Answers;
        });
    for (std::thread& T : Threads) T.join();
    EXPECT_EQ(16, Answers.load());
    EXPECT_TRUE(host::UnloadExtender(&Library));
}

}  // namespace
