/* abbench: two builds of the library in one process, their calls taking turns on the same
   keys with the caches evicted before each, so that a change is measured against the code
   before it under the same load (a shared machine's speed drifts by more than most changes).
   Usage: abbench BEFORE.so AFTER.so WORKLOAD [N [ROUNDS]]
   WORKLOAD: words, repeats, mixed (ArraySortNC), rows (rows of ten keyed by repeated words).
   Prints each build's median in ms and AFTER / BEFORE; warm pages (each build run once
   untimed before each timed call). */
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Interpreter.h"
#include "FunctionNumbers.h"
#include "SortOracle.h"
#include "portable/PortableMemory.h"

namespace {

using sortkit::Random;

struct Workload {
    const char* Name;
    bool NoCase;
    uint16_t Stride;
    bool Repeats, MixedCase;
};
const Workload Workloads[] = {
    {"words", false, 1, false, false},
    {"repeats", false, 1, true, false},
    {"mixed", true, 1, true, true},
    {"rows", false, 10, true, false},
};

std::vector<std::string> LowerWords() {
    std::vector<std::string> Words;
    std::ifstream In("/usr/share/dict/american-english");
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty() && std::all_of(Line.begin(), Line.end(), [](char C) { return C >= 'a' && C <= 'z'; }))
            Words.push_back(Line);
    if (Words.empty()) {
        std::fprintf(stderr, "abbench: no word list at /usr/share/dict/american-english (wamerican)\n");
        std::exit(1);
    }
    return Words;
}

/* The keys of W: distinct words, or words drawn from a vocabulary of N / 16 (at least 64),
   mixed in case for NC as a script's column meets them. */
std::vector<std::string> Keys(const Workload& W, uint32_t N) {
    Random R{0xAB5EEDull + N};
    std::vector<std::string> Words = LowerWords();
    for (size_t i = Words.size() - 1; i > 0; --i) std::swap(Words[i], Words[R.Below(static_cast<uint32_t>(i + 1))]);
    if (W.Repeats) Words.resize(std::max<uint32_t>(64, N / 16));
    std::vector<std::string> Out;
    for (uint32_t i = 0; i < N; ++i) {
        std::string Word = W.Repeats ? Words[R.Below(static_cast<uint32_t>(Words.size()))] : Words[i % Words.size()];
        if (W.MixedCase && R.Below(2))
            for (size_t c = 0; c < Word.size(); ++c)
                if (c == 0 || R.Below(4) == 0) Word[c] = static_cast<char>(Word[c] - 'a' + 'A');
        Out.push_back(Word);
    }
    return Out;
}

/* One build: its own interpreter and array of the same keys. */
struct Side {
    host::Extender Library;
    host::Interpreter* Host = nullptr;
    host::HostArray* Array = nullptr;
    std::vector<arrayvariable> Original;
    std::vector<double> Times;
};

void Evict() {
    static std::vector<uint32_t> Block(48u << 18);
    static uint32_t Round = 0;
    ++Round;
    for (size_t i = 0; i < Block.size(); i += 16) Block[i] = Round;
}

bool Sort(Side& S, const Workload& W) {
    std::vector<vipervariable> Args = {S.Array->Record()};
    return S.Host->Call(W.NoCase ? FN_ARRAYSORTNC : FN_ARRAYSORT, Args).Code == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: abbench BEFORE.so AFTER.so words|repeats|mixed|rows [N [ROUNDS]]\n");
        return 2;
    }
    const Workload* W = nullptr;
    for (const Workload& Each : Workloads)
        if (!std::strcmp(Each.Name, argv[3])) W = &Each;
    if (!W) {
        std::fprintf(stderr, "abbench: no workload %s\n", argv[3]);
        return 2;
    }
    const uint32_t N = argc > 4 ? static_cast<uint32_t>(std::atoi(argv[4])) : 4096;
    const int Rounds = argc > 5 ? std::atoi(argv[5]) : 101;
    if (N < 2 || N > 65535 || Rounds < 1) {
        std::fprintf(stderr, "abbench: N from 2 to 65535, ROUNDS at least 1\n");
        return 2;
    }
    PortableSetGuardBytes(0);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const std::vector<std::string> Texts = Keys(*W, N);
    Side Sides[2];
    for (int s = 0; s < 2; ++s) {
        std::string Why;
        if (!host::LoadExtender(argv[1 + s], &Sides[s].Library, &Why)) {
            std::fprintf(stderr, "abbench: %s\n", Why.c_str());
            return 1;
        }
        Sides[s].Host = new host::Interpreter(Sides[s].Library);
        Sides[s].Array = W->Stride > 1 ? new host::HostArray(*Sides[s].Host, {static_cast<uint16_t>(N), W->Stride})
                                       : new host::HostArray(*Sides[s].Host, {static_cast<uint16_t>(N)});
        for (uint32_t i = 0; i < N; ++i) {
            Sides[s].Array->SetString(i * W->Stride, Texts[i]);
            for (uint16_t c = 1; c < W->Stride; ++c) {
                if (c % 2) Sides[s].Array->SetLong(i * W->Stride + c, static_cast<int32_t>(c * i));
                else Sides[s].Array->SetString(i * W->Stride + c, "column " + std::to_string(c));
            }
        }
        Sides[s].Original = Sides[s].Array->Elements;
    }
    for (int Round = 0; Round < Rounds; ++Round)
        for (int t = 0; t < 2; ++t) {
            Side& S = Sides[Round % 2 ? 1 - t : t]; /* each build goes first every other round */
            S.Array->Elements = S.Original;
            if (!Sort(S, *W)) return 1;
            S.Array->Elements = S.Original;
            Evict();
            const auto Start = std::chrono::steady_clock::now();
            if (!Sort(S, *W)) return 1;
            S.Times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
        }
    if (std::memcmp(Sides[0].Array->Elements.data(), Sides[1].Array->Elements.data(),
                    Sides[0].Array->Elements.size() * sizeof(arrayvariable))) {
        std::fprintf(stderr, "abbench: the two builds left different orders\n");
        return 1;
    }
    double Median[2];
    for (int s = 0; s < 2; ++s) {
        std::sort(Sides[s].Times.begin(), Sides[s].Times.end());
        Median[s] = Sides[s].Times[Sides[s].Times.size() / 2] * 1e3;
    }
    std::printf("%-8s n=%u rounds=%d  before %.4f ms  after %.4f ms  after/before %.3f\n", W->Name, N, Rounds,
                Median[0], Median[1], Median[1] / Median[0]);
    return 0;
}
