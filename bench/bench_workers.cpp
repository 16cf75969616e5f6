/* Benchmarks of the array workers: each one through the export against a baseline in the
   same run that does the irreducible work alone: the new storage allocated and block-copied
   plus the same host requests, or for joining the same items formatted into one buffer. */
#include <malloc.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "FunctionNumbers.h"
#include "PortableWindows.h"
#include "Bench.h"

namespace bench {
namespace {

enum class Kind { Strings, Longs, Floats };

const char* KindName(Kind K) {
    return K == Kind::Strings ? "strings" : K == Kind::Longs ? "longs" : "floats";
}

/* The code of the last result: the callback takes nothing else, as the baselines keep
   nothing either. */
int32_t LastCode = 0;
int32_t ZORBEL_STDCALL KeepCode(int32_t Code, int32_t, ViperStruct*, vipervariable*) {
    LastCode = Code;
    return 1;
}

/* One call of function Ident through the export. */
void CallExport(host::Interpreter& Host, int32_t Ident, std::vector<vipervariable>& Args) {
    vipervariable Return;
    std::memset(&Return, 0, sizeof Return);
    int32_t HostLong = 0;
    Host.Library.Call(nullptr, nullptr, 0, Ident, KeepCode, &Host.Viper, &HostLong, Args.data(),
                      static_cast<int32_t>(Args.size()), &Return);
}

/* The two host requests, made as the library makes them. */
const char* Fetch(host::Interpreter& Host, uint32_t Handle) {
    const int32_t Answer = host::Interpreter::Services(&Host, DLLSVC_GET_STRING, "", "", 0, Handle);
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(Answer)));
}
uint32_t Store(host::Interpreter& Host, const char* Text) {
    return static_cast<uint32_t>(host::Interpreter::Services(&Host, DLLSVC_MAKE_STRING, Text, "", 0, 0));
}

/* A source array of one kind: texts of nine bytes, longs across the range, floats of
   every magnitude. */
host::HostArray MakeArray(host::Interpreter& Host, const std::vector<uint16_t>& Dims, Kind K) {
    host::HostArray A(Host, Dims);
    for (size_t i = 0; i < A.Count(); ++i) {
        if (K == Kind::Strings) A.SetString(i, "item" + std::to_string(10000 + i % 90000));
        else if (K == Kind::Longs) A.SetLong(i, static_cast<int32_t>(i * 2654435761u));
        else A.SetFloat(i, (i + 1) * 1.2345678 * std::pow(10.0, static_cast<int>(i % 40) - 20));
    }
    return A;
}

/* Gives the string element E a new handle for the text of Source's handle. */
void NewStringFrom(host::Interpreter& Host, const arrayvariable& Source, arrayvariable& E) {
    E.Astrptr = Store(Host, Fetch(Host, Source.Astrptr));
    E.Ainittype = WIL_STRING;
}

/* Baseline of duplication and of a resize to the same size: the block copy and a fetch
   and a store for every string. */
void CopyBaseline(host::Interpreter& Host, const host::HostArray& Source) {
    const size_t N = Source.Count();
    arrayvariable* Copy = static_cast<arrayvariable*>(GlobalAlloc(GMEM_FIXED, N * sizeof(arrayvariable)));
    std::memcpy(Copy, Source.Elements.data(), N * sizeof(arrayvariable));
    for (size_t i = 0; i < N; ++i)
        if (Copy[i].Ainittype & WIL_STRING) NewStringFrom(Host, Source[i], Copy[i]);
    GlobalFree(Copy);
}

/* Sets E to the initial value of the resize benchmarks: the long 7, or the text "init". */
void SetInitial(host::Interpreter& Host, Kind K, arrayvariable& E) {
    if (K == Kind::Strings) {
        E.Astrptr = Store(Host, "init");
        E.Ainittype = WIL_STRING;
    } else {
        E.Ax = 7;
        E.Ainittype = WIL_LONG;
    }
}

/* Baseline of the 2-D resize from Rows x Cols to NewRows x NewCols (both larger): each old
   row block-copied into its place, strings given new handles, the rest set to the initial
   value. */
void GrowBaseline(host::Interpreter& Host, const host::HostArray& Old, Kind K, size_t NewRows,
                  size_t NewCols) {
    const size_t Rows = Old.WDim[0], Cols = Old.WDim[1];
    arrayvariable* New = static_cast<arrayvariable*>(
        GlobalAlloc(GMEM_FIXED, NewRows * NewCols * sizeof(arrayvariable)));
    for (size_t r = 0; r < NewRows; ++r) {
        arrayvariable* Row = New + r * NewCols;
        const size_t Copied = r < Rows ? Cols : 0;
        if (Copied) std::memcpy(Row, &Old[r * Cols], Cols * sizeof(arrayvariable));
        for (size_t c = 0; c < Copied; ++c)
            if (Row[c].Ainittype & WIL_STRING) NewStringFrom(Host, Old[r * Cols + c], Row[c]);
        for (size_t c = Copied; c < NewCols; ++c) SetInitial(Host, K, Row[c]);
    }
    GlobalFree(New);
}

/* Baseline of ArrayizeBytes: the copy of the text, the element storage, a store a byte. */
void SplitBaseline(host::Interpreter& Host, const std::string& Text) {
    char* Copy = static_cast<char*>(GlobalAlloc(GMEM_FIXED, Text.size() + 1));
    std::memcpy(Copy, Text.c_str(), Text.size() + 1);
    arrayvariable* Elements = static_cast<arrayvariable*>(
        GlobalAlloc(GMEM_FIXED, Text.size() * sizeof(arrayvariable)));
    char OneByte[2] = {0, 0};
    for (size_t i = 0; i < Text.size(); ++i) {
        OneByte[0] = Copy[i];
        Elements[i].Astrptr = Store(Host, OneByte);
        Elements[i].Ainittype = WIL_STRING;
    }
    GlobalFree(Elements);
    GlobalFree(Copy);
}

/* Baseline of joining: one fetch per string item, the buffer, and every item's text with
   a comma after it written into it (numbers by std::to_chars, as "%d" and "%g"). */
void JoinBaseline(host::Interpreter& Host, const host::HostArray& Array) {
    const size_t N = Array.Count();
    std::vector<const char*> Texts(N, nullptr);
    size_t Bytes = 2;
    for (size_t i = 0; i < N; ++i) {
        if (Array[i].Ainittype & WIL_STRING) Texts[i] = Fetch(Host, Array[i].Astrptr);
        Bytes += Texts[i] ? std::strlen(Texts[i]) + 1 : 14;
    }
    char* Buffer = static_cast<char*>(GlobalAlloc(GMEM_FIXED, Bytes));
    char* Append = Buffer;
    for (size_t i = 0; i < N; ++i) {
        const arrayvariable& E = Array[i];
        if (Texts[i]) {
            const size_t Length = std::strlen(Texts[i]);
            Append = static_cast<char*>(std::memcpy(Append, Texts[i], Length)) + Length;
        } else if (E.Ainittype & WIL_LONG) {
            Append = std::to_chars(Append, Append + 13, E.Ax).ptr;
        } else {
            Append = std::to_chars(Append, Append + 13, E.Aflt, std::chars_format::general, 6).ptr;
        }
        *Append++ = ',';
    }
    Append[N ? -1 : 0] = 0;
    GlobalFree(Buffer);
}

/* One line of the table. */
struct Row {
    std::string Worker, Data;
    double WorkerSeconds, BaselineSeconds;
};

/* The median times of Work and of Baseline, run by turns so that both see the same state
   of the host's store and of the allocator; a worker call that fails is reported. */
Row Measure(const Options& Opt, const std::string& Worker, const std::string& Data,
            const std::function<void()>& Work, const std::function<void()>& Baseline) {
    const int Repeats = Opt.Quick ? 5 : 31;
    LastCode = -99;
    Work();
    Baseline();
    if (LastCode != 0)
        std::fprintf(stderr, "zorbelbench: %s on %s gave code %d\n", Worker.c_str(), Data.c_str(),
                     static_cast<int>(LastCode));
    std::vector<double> WorkTimes, BaselineTimes;
    for (int i = 0; i < Repeats; ++i) {
        WorkTimes.push_back(MedianSeconds(1, nullptr, Work));
        BaselineTimes.push_back(MedianSeconds(1, nullptr, Baseline));
    }
    std::sort(WorkTimes.begin(), WorkTimes.end());
    std::sort(BaselineTimes.begin(), BaselineTimes.end());
    return {Worker, Data, WorkTimes[Repeats / 2], BaselineTimes[Repeats / 2]};
}

void PrintTable(const std::vector<Row>& Rows) {
    std::printf("\n| Worker | Data | worker (ms) | baseline (ms) | ratio | target <= 1.5 |\n");
    std::printf("|---|---|---:|---:|---:|---|\n");
    for (const Row& R : Rows) {
        const double Ratio = R.WorkerSeconds / R.BaselineSeconds;
        std::printf("| %s | %s | %.3f | %.3f | %.2f | %s |\n", R.Worker.c_str(), R.Data.c_str(),
                    R.WorkerSeconds * 1e3, R.BaselineSeconds * 1e3, Ratio, Ratio <= 1.5 ? "met" : "NOT met");
    }
}

}  // namespace

void RunWorkerBenchmarks(const Options& Opt) {
    PinAllocator();
    const uint16_t N = Opt.Quick ? 4095 : 65535;
    const uint16_t Side = Opt.Quick ? 50 : 200, NewSide = Opt.Quick ? 64 : 256;
    const std::string Count = std::to_string(N);
    std::vector<Row> Rows;
    for (Kind K : {Kind::Strings, Kind::Longs, Kind::Floats}) {
        host::Interpreter Host(Library());
        host::HostArray A = MakeArray(Host, {N}, K);
        std::vector<vipervariable> Args = {A.Record()};
        Rows.push_back(Measure(Opt, "ArrayDuplicate", Count + " " + KindName(K),
                               [&] { CallExport(Host, FN_ARRAYDUPLICATE, Args); },
                               [&] { CopyBaseline(Host, A); }));
    }
    for (Kind K : {Kind::Strings, Kind::Longs, Kind::Floats}) {
        host::Interpreter Host(Library());
        host::HostArray A = MakeArray(Host, {N}, K);
        std::vector<vipervariable> Args = {A.Record(), host::Interpreter::Long(7), host::Interpreter::Long(N)};
        Rows.push_back(Measure(Opt, "ArrayResize", Count + " " + KindName(K) + " to " + Count,
                               [&] { CallExport(Host, FN_ARRAYRESIZE, Args); },
                               [&] { CopyBaseline(Host, A); }));
    }
    for (Kind K : {Kind::Longs, Kind::Strings}) {
        host::Interpreter Host(Library());
        host::HostArray A = MakeArray(Host, {Side, Side}, K);
        const vipervariable Initial = K == Kind::Strings ? Host.String("init") : host::Interpreter::Long(7);
        std::vector<vipervariable> Args = {A.Record(), Initial, host::Interpreter::Long(NewSide),
                                           host::Interpreter::Long(NewSide)};
        const std::string Data = std::to_string(Side) + " x " + std::to_string(Side) + " " + KindName(K) +
                                 " to " + std::to_string(NewSide) + " x " + std::to_string(NewSide);
        Rows.push_back(Measure(Opt, "ArrayResize", Data, [&] { CallExport(Host, FN_ARRAYRESIZE, Args); },
                               [&] { GrowBaseline(Host, A, K, NewSide, NewSide); }));
    }
    {
        host::Interpreter Host(Library());
        std::string Text(N, 'x');
        for (size_t i = 0; i < Text.size(); ++i) Text[i] = static_cast<char>('a' + i % 26);
        std::vector<vipervariable> Args = {Host.String(Text)};
        Rows.push_back(Measure(Opt, "ArrayizeBytes", "a text of " + Count + " bytes",
                               [&] { CallExport(Host, FN_ARRAYIZEBYTES, Args); },
                               [&] { SplitBaseline(Host, Text); }));
    }
    for (Kind K : {Kind::Strings, Kind::Longs, Kind::Floats}) {
        host::Interpreter Host(Library());
        host::HostArray A = MakeArray(Host, {N}, K);
        std::vector<vipervariable> Args = {A.Record(), Host.String(",")};
        Rows.push_back(Measure(Opt, "ArrayToList", Count + " " + KindName(K),
                               [&] { CallExport(Host, FN_ARRAYTOLIST, Args); },
                               [&] { JoinBaseline(Host, A); }));
    }
    RestoreAllocator();
    PrintTable(Rows);
}

}  // namespace bench
