/* The sort against the best sorting libraries, on the data scripts sort: ArraySort (or
   ArraySortNC) through the export against std::sort, std::stable_sort and Boost.Sort's
   spreadsort, pdqsort and flat_stable_sort of typed (key, index) pairs, each moving the
   records into the order it found as the DLL does; and the limit: one read of every key,
   the host's one fetch per text, one copy of the storage. At 65,535 keys on fresh pages
   (every call's working memory newly mapped, as Windows' heap maps every block above
   512 KB) and warm, at 4,096 keys warm. Every figure is a median of rounds in which the
   methods take turns, caches evicted before each; beside it the working memory in bytes a
   key and the page faults a call; every order is checked after its timed run. */
#include <boost/sort/flat_stable_sort/flat_stable_sort.hpp>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/spreadsort.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>

#include "ArrayAccess.h"
#include "Bench.h"
#include "Compare.h"
#include "FunctionNumbers.h"
#include "SortOracle.h"
#include "portable/PortableMemory.h"

namespace bench {
namespace {

using sortkit::Random;

enum class KeyKind { Long, Float, Text };

enum class Workload {
    Longs, Floats, Words, WordRepeats, Paths, ShortPaths, MixedCase, NumericTexts, Rows, RowRepeats, Workloads
};
struct WorkloadInfo {
    const char* Name;
    KeyKind Kind;
    bool NoCase;   /* sorted by ArraySortNC, the peers comparing case-folded texts */
    size_t Stride; /* records a slice: 10 for the rows of a 2-D array */
};
const WorkloadInfo Workloads[] = {
    {"random longs", KeyKind::Long, false, 1},  {"random floats", KeyKind::Float, false, 1},
    {"words", KeyKind::Text, false, 1},         {"words, repeats", KeyKind::Text, false, 1},
    {"paths", KeyKind::Text, false, 1},         {"short paths", KeyKind::Text, false, 1},
    {"mixed case NC", KeyKind::Text, true, 1},  {"numeric texts", KeyKind::Text, false, 1},
    {"rows of 10", KeyKind::Text, false, 10},   {"rows, repeats", KeyKind::Text, false, 10},
};
constexpr size_t MaxStride = 10;
const WorkloadInfo& Info(Workload W) { return Workloads[static_cast<int>(W)]; }

/* The words of Debian's wamerican list, read once. */
const std::vector<std::string>& WordList() {
    static std::vector<std::string> Words;
    if (Words.empty()) {
        std::ifstream In("/usr/share/dict/american-english");
        for (std::string Line; std::getline(In, Line);)
            if (!Line.empty()) Words.push_back(Line);
        if (Words.empty()) {
            std::fprintf(stderr, "zorbelbench: no word list at /usr/share/dict/american-english (wamerican)\n");
            std::exit(1);
        }
    }
    return Words;
}

/* The words of the list written in small letters a-z alone (no capitals, no "'s"). */
const std::vector<std::string>& LowerWords() {
    static std::vector<std::string> Words;
    if (Words.empty())
        for (const std::string& Word : WordList())
            if (std::all_of(Word.begin(), Word.end(), [](char C) { return C >= 'a' && C <= 'z'; }))
                Words.push_back(Word);
    return Words;
}

/* N words of the list in random order, each at most once while the list lasts. */
std::vector<std::string> RandomWords(uint32_t N, Random& R) {
    std::vector<std::string> Words = WordList();
    for (size_t i = Words.size() - 1; i > 0; --i) std::swap(Words[i], Words[R.Below(static_cast<uint32_t>(i + 1))]);
    while (Words.size() < N) Words.push_back(Words[R.Below(static_cast<uint32_t>(Words.size()))]);
    Words.resize(N);
    return Words;
}

/* N lower-case words drawn with repeats from a vocabulary of N / 16 of them (at least 64),
   so that each word stands about 16 times: the many equal keys of a column of names,
   departments or tags. */
std::vector<std::string> RepeatedWords(uint32_t N, Random& R) {
    std::vector<std::string> Vocabulary = LowerWords();
    const uint32_t Size = std::max<uint32_t>(64, N / 16);
    for (uint32_t i = 0; i < Size; ++i)
        std::swap(Vocabulary[i], Vocabulary[i + R.Below(static_cast<uint32_t>(Vocabulary.size() - i))]);
    Vocabulary.resize(Size);
    std::vector<std::string> Words;
    for (uint32_t i = 0; i < N; ++i) Words.push_back(Vocabulary[R.Below(Size)]);
    return Words;
}

/* Word in one of the cases a script meets: mostly as written, else Capitalised, in
   CAPITALS, or with random capitals. */
std::string MixCase(std::string Word, Random& R) {
    const uint32_t Pick = R.Below(100);
    if (Pick < 50) return Word;
    for (size_t i = 0; i < Word.size(); ++i)
        if ((Pick < 80 && i == 0) || (Pick >= 80 && Pick < 92) || (Pick >= 92 && R.Chance(50)))
            Word[i] = static_cast<char>(Word[i] - 'a' + 'A');
    return Word;
}

/* A text of 1 to 40 bytes like a file's path: a few roots and folders shared by many. */
std::string RandomPath(Random& R) {
    static const char* const Roots[] = {"C:\\Program Files\\", "C:\\Users\\anna\\Documents\\", "C:\\Users\\bob\\",
                                        "C:\\Windows\\System32\\", "D:\\data\\2026\\", "src\\", "\\\\server\\share\\",
                                        "C:\\temp\\"};
    static const char* const Folders[] = {"bin", "lib", "include", "docs", "old", "backup", "photos", "music",
                                          "reports", "drivers", "config", "x86", "cache", "logs", "tests", "build"};
    const std::vector<std::string>& Words = WordList();
    std::string Path = Roots[R.Below(8)];
    for (uint32_t Depth = R.Below(4); Depth > 0; --Depth) Path += std::string(Folders[R.Below(16)]) + "\\";
    Path += Words[R.Below(static_cast<uint32_t>(Words.size()))] + (R.Chance(50) ? ".txt" : ".dll");
    if (R.Chance(5)) Path.resize(1 + R.Below(static_cast<uint32_t>(Path.size())));
    if (Path.size() > 40) Path.resize(40);
    return Path;
}

/* A short path, about 10 to 25 bytes: a drive or a short root, at most one folder, a name
   of at most eight letters and an extension ("C:\tmp\report.txt", "D:\setup.ini"). */
std::string ShortPath(Random& R) {
    static const char* const Roots[] = {"C:\\", "D:\\", "C:\\tmp\\", "C:\\docs\\", "E:\\", "\\\\srv\\"};
    static const char* const Folders[] = {"bin", "lib", "src", "doc", "old", "log", "x86", "img"};
    static const char* const Extensions[] = {".txt", ".dll", ".exe", ".ini", ".log", ".bat"};
    const std::vector<std::string>& Words = LowerWords();
    std::string Path = Roots[R.Below(6)];
    if (R.Chance(50)) Path += std::string(Folders[R.Below(8)]) + "\\";
    return Path + Words[R.Below(static_cast<uint32_t>(Words.size()))].substr(0, 8) + Extensions[R.Below(6)];
}

/* The array of workload W with N keys, the same for every run. */
void FillWorkload(host::HostArray& A, Workload W, uint32_t N) {
    Random R{0x9EE75ull + N * 13 + static_cast<uint64_t>(W) * 101};
    const size_t Stride = Info(W).Stride;
    std::vector<std::string> Words;
    if (W == Workload::Words || W == Workload::Rows) Words = RandomWords(N, R);
    if (W == Workload::WordRepeats || W == Workload::MixedCase || W == Workload::RowRepeats)
        Words = RepeatedWords(N, R);
    for (uint32_t i = 0; i < N; ++i) {
        const size_t At = i * Stride;
        switch (W) {
            case Workload::Longs: A.SetLong(At, static_cast<int32_t>(R.Next())); break;
            case Workload::Floats:
                A.SetFloat(At, (static_cast<double>(R.Next()) - 2147483648.0) / (1.0 + R.Below(1000)));
                break;
            case Workload::Paths: A.SetString(At, RandomPath(R)); break;
            case Workload::ShortPaths: A.SetString(At, ShortPath(R)); break;
            case Workload::NumericTexts: A.SetString(At, std::to_string(R.Below(10000000))); break;
            case Workload::MixedCase: A.SetString(At, MixCase(Words[i], R)); break;
            default: A.SetString(At, Words[i]);
        }
        for (size_t c = 1; c < Stride; ++c) {
            if (c % 2) A.SetLong(At + c, static_cast<int32_t>(c * i));
            else A.SetString(At + c, "column " + std::to_string(c));
        }
    }
}

/* Typed (key, index) pairs, as a program that sorts these keys itself would hold them: a
   text as its pointer and length (compared by memcmp, the length breaking ties) or as its
   pointer alone (compared by strcmp). */
struct LongPair {
    int32_t Key;
    uint32_t Index;
};
struct FloatPair {
    double Key;
    uint32_t Index;
};
struct TextPair {
    const unsigned char* Text;
    uint32_t Length;
    uint32_t Index;
};
struct ZeroEndedPair {
    const char* Text;
    uint32_t Index;
};

struct LongLess {
    bool operator()(const LongPair& A, const LongPair& B) const { return A.Key < B.Key; }
};
struct FloatLess {
    bool operator()(const FloatPair& A, const FloatPair& B) const { return A.Key < B.Key; }
};
struct TextLess {
    bool operator()(const TextPair& A, const TextPair& B) const {
        const uint32_t Shared = A.Length < B.Length ? A.Length : B.Length;
        const int Code = std::memcmp(A.Text, B.Text, Shared);
        return Code ? Code < 0 : A.Length < B.Length;
    }
};
struct ZeroEndedLess {
    bool operator()(const ZeroEndedPair& A, const ZeroEndedPair& B) const { return std::strcmp(A.Text, B.Text) < 0; }
};
/* The key with its sign bit flipped, unsigned: the same order, and integer_sort's range
   (its largest key less its smallest) cannot overflow as it does on signed keys spanning
   the whole range. */
struct LongShift {
    uint32_t operator()(const LongPair& X, unsigned Offset) const {
        return (static_cast<uint32_t>(X.Key) ^ 0x80000000u) >> Offset;
    }
};
struct FloatShift {
    int64_t operator()(const FloatPair& X, unsigned Offset) const {
        return boost::sort::spreadsort::float_mem_cast<double, int64_t>(X.Key) >> Offset;
    }
};
struct TextByte {
    unsigned char operator()(const TextPair& X, size_t Offset) const { return X.Text[Offset]; }
};
struct TextLength {
    size_t operator()(const TextPair& X) const { return X.Length; }
};

enum Peer { STD_SORT, STD_STABLE, SPREADSORT, PDQSORT, FLAT_STABLE, Peers };
const char* const PeerNames[] = {"std::sort", "std::stable", "spreadsort", "pdqsort", "flat_stable"};

/* How a peer compares texts: by memcmp and length, or by strcmp (spreadsort reads bytes). */
enum TextCompare { BY_MEMCMP, BY_STRCMP };
/* How a peer moves the records into the order it found: through one copy of the storage,
   or in place along the cycles of the permutation (no copy, one slice held aside). */
enum Move { THROUGH_COPY, BY_CYCLES };
const char* const MoveNames[] = {"copy", "cycles"};

template <class Pair, class Less>
void SortBy(Peer P, std::vector<Pair>& Pairs, Less L) {
    switch (P) {
        case STD_SORT: std::sort(Pairs.begin(), Pairs.end(), L); break;
        case STD_STABLE: std::stable_sort(Pairs.begin(), Pairs.end(), L); break;
        case PDQSORT: boost::sort::pdqsort(Pairs.begin(), Pairs.end(), L); break;
        case FLAT_STABLE: boost::sort::flat_stable_sort(Pairs.begin(), Pairs.end(), L); break;
        default: break;
    }
}

void SortPairs(Peer P, std::vector<LongPair>& Pairs) {
    if (P == SPREADSORT) boost::sort::spreadsort::integer_sort(Pairs.begin(), Pairs.end(), LongShift(), LongLess());
    else SortBy(P, Pairs, LongLess());
}
void SortPairs(Peer P, std::vector<FloatPair>& Pairs) {
    if (P == SPREADSORT) boost::sort::spreadsort::float_sort(Pairs.begin(), Pairs.end(), FloatShift(), FloatLess());
    else SortBy(P, Pairs, FloatLess());
}
void SortPairs(Peer P, std::vector<TextPair>& Pairs) {
    if (P == SPREADSORT)
        boost::sort::spreadsort::string_sort(Pairs.begin(), Pairs.end(), TextByte(), TextLength(), TextLess());
    else SortBy(P, Pairs, TextLess());
}
void SortPairs(Peer P, std::vector<ZeroEndedPair>& Pairs) { SortBy(P, Pairs, ZeroEndedLess()); }

/* Everything a peer's run writes besides the storage: its pairs, the case-folded copy of the
   texts under NC, the copy of the storage it moves the records through. A run on fresh
   pages builds one of these inside the timed call and drops it there; a warm run reuses one
   (assign and resize keep the blocks). */
struct PeerScratch {
    std::vector<LongPair> Longs;
    std::vector<FloatPair> Floats;
    std::vector<TextPair> Texts;
    std::vector<ZeroEndedPair> ZeroEnded;
    std::unique_ptr<unsigned char[]> Folded; /* not zeroed: every byte is written before it is read */
    size_t FoldedBytes = 0;
    std::vector<arrayvariable> Copy;
};

/* The methods of one row, in the order they take turns. */
enum Method { LIBRARY, LIMIT, PEER0, Methods = PEER0 + Peers };

/* One workload's array and everything the methods need of it: the keys pre-fetched (their
   texts' pointers and lengths), so that no peer pays the host's requests. */
struct Bench {
    host::Interpreter Host{Library()};
    host::HostArray A;
    std::vector<arrayvariable> Original, LimitCopy;
    std::vector<std::string> OriginalSlices; /* the slices' bytes, sorted: for the permutation check */
    const WorkloadInfo& W;
    size_t Stride;
    uint32_t N;
    size_t TextBytes = 0; /* the texts' bytes, zeros not counted */
    std::vector<LongPair> Longs;
    std::vector<FloatPair> Floats;
    std::vector<TextPair> Texts;
    std::vector<PeerScratch> Warm; /* each method's own for its warm runs (only the peers use theirs) */
    Bench(Workload Which, uint32_t Count)
        : A(Host, Info(Which).Stride > 1 ? std::vector<uint16_t>{static_cast<uint16_t>(Count),
                                                                  static_cast<uint16_t>(Info(Which).Stride)}
                                          : std::vector<uint16_t>{static_cast<uint16_t>(Count)}),
          W(Info(Which)), Stride(Info(Which).Stride), N(Count), Warm(Methods) {
        if (Stride > MaxStride) {
            std::fprintf(stderr, "zorbelbench: %s: slices of %zu records, more than %zu\n", W.Name, Stride, MaxStride);
            std::exit(1);
        }
        FillWorkload(A, Which, N);
        Original = LimitCopy = A.Elements;
        OriginalSlices = SlicesNow();
        for (uint32_t i = 0; i < N; ++i) {
            const arrayvariable& E = A[i * Stride];
            if (W.Kind == KeyKind::Long) Longs.push_back({E.Ax, i});
            else if (W.Kind == KeyKind::Float) Floats.push_back({E.Aflt, i});
            else {
                const std::string* S = Host.StringOf(E.Astrptr);
                Texts.push_back({reinterpret_cast<const unsigned char*>(S->c_str()), static_cast<uint32_t>(S->size()), i});
                TextBytes += S->size();
            }
        }
    }

    /* Moves the records into the order of the sorted pairs. THROUGH_COPY: one copy of the
       storage, then each slice from the copy to its place. BY_CYCLES: position p takes the
       slice that started at Sorted[p].Index; each cycle of that permutation is followed once
       from its lowest position, its first slice held aside, and a position filled is marked
       by setting its Index to itself (the pairs are the peer's own). */
    template <class Pair>
    void MoveRecords(std::vector<Pair>& Sorted, Move M, PeerScratch& S) {
        const size_t Bytes = Stride * sizeof(arrayvariable);
        arrayvariable* Storage = A.Elements.data();
        if (M == THROUGH_COPY) {
            S.Copy.assign(A.Elements.begin(), A.Elements.end());
            for (uint32_t p = 0; p < N; ++p) std::memcpy(Storage + p * Stride, &S.Copy[Sorted[p].Index * Stride], Bytes);
            return;
        }
        arrayvariable Held[MaxStride];
        for (uint32_t p = 0; p < N; ++p) {
            if (Sorted[p].Index == p) continue;
            std::memcpy(Held, Storage + p * Stride, Bytes);
            for (uint32_t j = p;;) {
                const uint32_t From = Sorted[j].Index;
                Sorted[j].Index = j;
                if (From == p) {
                    std::memcpy(Storage + j * Stride, Held, Bytes);
                    break;
                }
                std::memcpy(Storage + j * Stride, Storage + From * Stride, Bytes);
                j = From;
            }
        }
    }

    /* The texts' pairs into S: the host's texts, or under NC each text folded through the
       library's case table into S.Folded (zero-ended), the pairs pointing there. */
    template <class Pair, class MakePair>
    void TextPairs(std::vector<Pair>& Pairs, PeerScratch& S, MakePair Make) {
        Pairs.resize(N);
        if (!W.NoCase) {
            for (uint32_t i = 0; i < N; ++i) Pairs[i] = Make(Texts[i].Text, Texts[i].Length, i);
            return;
        }
        if (S.FoldedBytes != TextBytes + N) {
            S.Folded.reset(new unsigned char[TextBytes + N]);
            S.FoldedBytes = TextBytes + N;
        }
        unsigned char* To = S.Folded.get();
        for (uint32_t i = 0; i < N; ++i) {
            const TextPair& T = Texts[i];
            for (uint32_t b = 0; b < T.Length; ++b) To[b] = LowerTable[T.Text[b]];
            To[T.Length] = 0;
            Pairs[i] = Make(To, T.Length, i);
            To += T.Length + 1;
        }
    }

    /* One run of peer P: its pairs built, sorted, the records moved. */
    void RunPeer(Peer P, TextCompare C, Move M, PeerScratch& S) {
        if (W.Kind == KeyKind::Long) {
            S.Longs.assign(Longs.begin(), Longs.end());
            SortPairs(P, S.Longs);
            MoveRecords(S.Longs, M, S);
        } else if (W.Kind == KeyKind::Float) {
            S.Floats.assign(Floats.begin(), Floats.end());
            SortPairs(P, S.Floats);
            MoveRecords(S.Floats, M, S);
        } else if (C == BY_STRCMP && P != SPREADSORT) {
            TextPairs(S.ZeroEnded, S, [](const unsigned char* T, uint32_t, uint32_t i) {
                return ZeroEndedPair{reinterpret_cast<const char*>(T), i};
            });
            SortPairs(P, S.ZeroEnded);
            MoveRecords(S.ZeroEnded, M, S);
        } else {
            TextPairs(S.Texts, S, [](const unsigned char* T, uint32_t L, uint32_t i) { return TextPair{T, L, i}; });
            SortPairs(P, S.Texts);
            MoveRecords(S.Texts, M, S);
        }
    }
    /* Bytes S holds (for a warm run, whose scratch was there before the call). */
    static size_t HeldBytes(const PeerScratch& S) {
        return S.Longs.capacity() * sizeof(LongPair) + S.Floats.capacity() * sizeof(FloatPair) +
               S.Texts.capacity() * sizeof(TextPair) + S.ZeroEnded.capacity() * sizeof(ZeroEndedPair) +
               S.FoldedBytes + S.Copy.capacity() * sizeof(arrayvariable);
    }

    bool Library_() {
        std::vector<vipervariable> Args = {A.Record()};
        return Host.Call(W.NoCase ? FN_ARRAYSORTNC : FN_ARRAYSORT, Args).Code == 0;
    }
    /* The least any sort must do here: read every key from its record (fetching each text
       from the host once), and copy the storage once. */
    uint32_t Limit() {
        uint32_t Sum = 0;
        for (uint32_t i = 0; i < N; ++i) {
            const arrayvariable* E = &A.Elements[i * Stride];
            if (ArrayItemType(E) == ITEM_STRING)
                Sum += *reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(static_cast<uint32_t>(
                    host::Interpreter::Services(&Host, DLLSVC_GET_STRING, "", "", 0, E->Astrptr))));
            else Sum += static_cast<uint32_t>(E->Ax);
        }
        std::memcpy(LimitCopy.data(), A.Elements.data(), A.Elements.size() * sizeof(arrayvariable));
        return Sum;
    }

    /* True when the keys in the storage stand in ascending order under the library's
       comparison (texts by CompareStrings, folded under NC; numbers by value). */
    bool InOrder() const {
        for (uint32_t i = 1; i < N; ++i) {
            const arrayvariable& P = A.Elements[(i - 1) * Stride];
            const arrayvariable& Q = A.Elements[i * Stride];
            const bool Ordered =
                W.Kind == KeyKind::Long    ? P.Ax <= Q.Ax
                : W.Kind == KeyKind::Float ? P.Aflt <= Q.Aflt
                                           : CompareStrings(Host.StringOf(P.Astrptr)->c_str(),
                                                            Host.StringOf(Q.Astrptr)->c_str(), W.NoCase) != CMP_GREATER;
            if (!Ordered) return false;
        }
        return true;
    }
    /* The storage's slices as byte strings, sorted: two storages that hold the same records
       give the same list. */
    std::vector<std::string> SlicesNow() const {
        std::vector<std::string> Slices;
        const size_t Bytes = Stride * sizeof(arrayvariable);
        for (uint32_t i = 0; i < N; ++i)
            Slices.emplace_back(reinterpret_cast<const char*>(&A.Elements[i * Stride]), Bytes);
        std::sort(Slices.begin(), Slices.end());
        return Slices;
    }
};

/* Writes over a block larger than the last-level cache, so that no method finds the keys
   or its buffer left in the cache by the one before. */
void EvictCaches() {
    static std::vector<uint32_t> Block(48u << 18); /* 48 MB */
    static uint32_t Round = 0;
    ++Round;
    for (size_t i = 0; i < Block.size(); i += 16) Block[i] = Round;
}

double Median(std::vector<double> T) {
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
}

/* What one row measured. Faults and bytes are a call's: the mean page faults of the timed
   calls, and the working memory (the library's scratch blocks; a peer's pairs, copies and
   what its sort allocates inside, at their most). */
struct PeerRow {
    Workload W;
    uint32_t N;
    bool Fresh;
    double Median[Methods];
    double Faults[Methods];
    double Bytes[Methods];  /* a key */
    int LibraryBlocks;      /* scratch blocks the library took a call */
    TextCompare Compare[Peers];
    Move MoveBy;
    bool Ok[Methods];       /* no error, every order and every permutation checked */
};

/* The pages the next timed call meets: fresh (FreshPages) or warm (PinAllocator, and the
   method run once before, untimed, so that its blocks are in the heap and touched). */
struct Turns {
    Bench& B;
    bool Fresh;
    Move MoveBy = THROUGH_COPY;
    TextCompare Compare[Peers] = {BY_MEMCMP, BY_MEMCMP, BY_MEMCMP, BY_MEMCMP, BY_MEMCMP};

    void Run(int M, PeerScratch& S) {
        if (M == LIBRARY) {
            Library_Ok = B.Library_() && Library_Ok;
        } else if (M == LIMIT) {
            const uint32_t Sink = B.Limit();
            asm volatile("" : : "r"(Sink));
        } else {
            B.RunPeer(static_cast<Peer>(M - PEER0), Compare[M - PEER0], MoveBy, S);
        }
    }
    bool Library_Ok = true;

    struct Sample {
        double Seconds;
        long Faults;
        size_t Bytes;
        int Blocks;
    };
    /* One timed call of method M from the original storage: the pages prepared, the caches
       evicted; the scratch of a peer on fresh pages made and dropped inside the call. */
    Sample Timed(int M) {
        B.A.Elements = B.Original;
        if (Fresh) {
            FreshPages();
        } else {
            PinAllocator();
            Run(M, B.Warm[M]);
            B.A.Elements = B.Original;
        }
        EvictCaches();
        const size_t HeldBefore = Fresh ? 0 : Bench::HeldBytes(B.Warm[M]);
        const size_t LiveBefore = HeapBytesLive();
        MarkHeapPeak();
        const int32_t BlocksBefore = PortableAllocationCount();
        const long FaultsBefore = MinorFaults();
        const auto Start = std::chrono::steady_clock::now();
        if (Fresh && M >= PEER0) {
            PeerScratch Own;
            Run(M, Own);
        } else {
            Run(M, B.Warm[M]);
        }
        const auto End = std::chrono::steady_clock::now();
        const long Faults = MinorFaults() - FaultsBefore;
        const int Blocks = PortableAllocationCount() - BlocksBefore;
        const size_t Bytes = M == LIBRARY ? (Blocks ? PortableLastAllocationSize() : 0)
                             : M == LIMIT ? 0
                                          : HeldBefore + (HeapBytesPeak() - LiveBefore);
        return {std::chrono::duration<double>(End - Start).count(), Faults, Bytes, Blocks};
    }
};

/* Whether the second of two choices for method M is to be taken: by the medians of Calls
   timed calls each, taken in turn, the second's within (1 + Slack) of the first's. */
template <class Set>
bool TakeSecond(Turns& T, int M, Set&& Choose, int Calls, double Slack) {
    std::vector<double> First, Second;
    for (int i = 0; i < Calls; ++i) {
        Choose(false);
        First.push_back(T.Timed(M).Seconds);
        Choose(true);
        Second.push_back(T.Timed(M).Seconds);
    }
    return Median(Second) < Median(First) * (1 + Slack);
}

/* Rounds of every method in turn on the pages asked for. Before them, the peers' move for
   this row (through a copy or by cycles), pdqsort's calls on these pages deciding for every
   peer; Compare holds each peer's way of comparing texts (ChooseTextCompare). */
PeerRow MeasureRow(Bench& B, Workload W, bool Fresh, int Rounds, const TextCompare* Compare) {
    PeerRow Row{};
    Row.W = W;
    Row.N = B.N;
    Row.Fresh = Fresh;
    Turns T{B, Fresh};
    std::copy(Compare, Compare + Peers, T.Compare);
    /* Cycles unless the copy is faster by more than 3 %: where the two are within the noise
       the one that needs no copy of the storage. */
    const bool Cycles =
        TakeSecond(T, PEER0 + PDQSORT, [&](bool Second) { T.MoveBy = Second ? BY_CYCLES : THROUGH_COPY; }, 5, 0.03);
    T.MoveBy = Cycles ? BY_CYCLES : THROUGH_COPY;
    Row.MoveBy = T.MoveBy;
    std::copy(T.Compare, T.Compare + Peers, Row.Compare);
    /* The warm scratch holds only what the chosen ways use, so that its bytes are theirs. */
    for (PeerScratch& S : B.Warm) S = PeerScratch();

    std::vector<double> Times[Methods];
    long Faults[Methods] = {};
    size_t Bytes[Methods] = {};
    for (int M = 0; M < Methods; ++M) Row.Ok[M] = true;
    for (int Round = 0; Round < Rounds; ++Round)
        for (int M = 0; M < Methods; ++M) {
            T.Library_Ok = true;
            const Turns::Sample S = T.Timed(M);
            Times[M].push_back(S.Seconds);
            Faults[M] += S.Faults;
            Bytes[M] = std::max(Bytes[M], S.Bytes);
            if (M == LIBRARY) Row.LibraryBlocks = std::max(Row.LibraryBlocks, S.Blocks);
            if (M == LIMIT) continue;
            /* Outside the timing: the order, every round; the records, the first. */
            Row.Ok[M] = Row.Ok[M] && T.Library_Ok && B.InOrder() && (Round > 0 || B.SlicesNow() == B.OriginalSlices);
        }
    PinAllocator();
    for (int M = 0; M < Methods; ++M) {
        Row.Median[M] = Median(Times[M]);
        Row.Faults[M] = static_cast<double>(Faults[M]) / Rounds;
        Row.Bytes[M] = static_cast<double>(Bytes[M]) / B.N;
    }
    return Row;
}

/* Each comparison peer's faster way to compare texts on this workload (warm). */
void ChooseTextCompare(Bench& B, TextCompare* Compare) {
    for (int P = 0; P < Peers; ++P) Compare[P] = BY_MEMCMP;
    if (B.W.Kind != KeyKind::Text) return;
    Turns T{B, false};
    for (int P = 0; P < Peers; ++P) {
        if (P == SPREADSORT) continue;
        const bool Strcmp =
            TakeSecond(T, PEER0 + P, [&](bool Second) { T.Compare[P] = Second ? BY_STRCMP : BY_MEMCMP; }, 3, 0);
        Compare[P] = T.Compare[P] = Strcmp ? BY_STRCMP : BY_MEMCMP;
    }
    PinAllocator();
}

double BestPeer(const PeerRow& R, int* Which) {
    *Which = PEER0;
    for (int M = PEER0; M < Methods; ++M)
        if (R.Median[M] < R.Median[*Which]) *Which = M;
    return R.Median[*Which];
}

bool RowOk(const PeerRow& R) {
    for (int M = 0; M < Methods; ++M)
        if (M != LIMIT && !R.Ok[M]) return false;
    return true;
}

/* A fresh row whose library or peer took no page fault did not measure fresh pages. */
bool FreshPagesTaken(const PeerRow& R) {
    if (!R.Fresh) return true;
    for (int M = 0; M < Methods; ++M)
        if (M != LIMIT && R.Faults[M] <= 0) return false;
    return true;
}

const char* Pages(const PeerRow& R) { return R.Fresh ? "fresh" : "warm"; }

void PrintTimesHeader() {
    std::printf("%-14s %6s %5s %8s", "workload", "n", "pages", "library");
    for (int P = 0; P < Peers; ++P) std::printf(" %12s", PeerNames[P]);
    std::printf(" %7s %6s  %-11s %8s  %s\n", "limit", "move", "best peer", "lib/best", "check");
}

void PrintTimesRow(const PeerRow& R) {
    int Best;
    const double BestTime = BestPeer(R, &Best);
    std::printf("%-14s %6u %5s %8.2f", Info(R.W).Name, R.N, Pages(R), R.Median[LIBRARY] * 1e3);
    for (int P = 0; P < Peers; ++P)
        std::printf(" %11.2f%c", R.Median[PEER0 + P] * 1e3,
                    Info(R.W).Kind == KeyKind::Text && P != SPREADSORT ? (R.Compare[P] == BY_STRCMP ? 's' : 'm') : ' ');
    std::printf(" %7.2f %6s  %-11s %8.2f  %s\n", R.Median[LIMIT] * 1e3, MoveNames[R.MoveBy], PeerNames[Best - PEER0],
                R.Median[LIBRARY] / BestTime,
                !RowOk(R) ? "WRONG ORDER OR ERROR" : !FreshPagesTaken(R) ? "NO PAGE FAULTS" : "ok");
}

/* Bytes a key of the pages a fresh call faulted in: what it touched of its working memory. */
double TouchedBytes(const PeerRow& R, int M) {
    return R.Faults[M] * static_cast<double>(sysconf(_SC_PAGESIZE)) / R.N;
}

void PrintMemoryTable(const std::vector<PeerRow>& Rows) {
    std::printf(
        "\nWorking memory, bytes a key, and minor page faults a call (getrusage around the timed calls):\n"
        "the library's scratch blocks (from the portable GlobalAlloc's sizes; touched: the pages its fresh\n"
        "calls faulted in, bytes a key), each peer's pairs, folded texts, copy of the storage and what its\n"
        "sort allocates inside, at their most.\n");
    std::printf("%-14s %6s %5s %21s", "workload", "n", "pages", "library   touched");
    for (int P = 0; P < Peers; ++P) std::printf(" %14s", PeerNames[P]);
    std::printf("\n");
    for (const PeerRow& R : Rows) {
        std::printf("%-14s %6u %5s %7.1f", Info(R.W).Name, R.N, Pages(R), R.Bytes[LIBRARY]);
        if (R.Fresh) std::printf(" %6.1f", TouchedBytes(R, LIBRARY));
        else std::printf(" %6s", "-");
        std::printf(" %6.0f", R.Faults[LIBRARY]);
        for (int P = 0; P < Peers; ++P) std::printf(" %7.1f %6.0f", R.Bytes[PEER0 + P], R.Faults[PEER0 + P]);
        if (R.LibraryBlocks > 1) std::printf("  (library: %d blocks a call, the last one's size shown)", R.LibraryBlocks);
        std::printf("\n");
    }
}

/* The targets against the best peer at each size and pages; the library's working memory. */
void PrintPeerTargets(const std::vector<PeerRow>& Rows) {
    struct Target {
        uint32_t N;
        bool Fresh;
        double Most;
        double Worst = 0;
        const char* Name = "";
    } Targets[] = {{65535, true, 0.9}, {65535, false, 1.0}, {4096, false, 0.9}};
    double TextBytes = 0, NumberBytes = 0, TextTouched = 0, NumberTouched = 0;
    bool Checks = true;
    for (const PeerRow& R : Rows) {
        int Best;
        const double Ratio = R.Median[LIBRARY] / BestPeer(R, &Best);
        for (Target& T : Targets)
            if (T.N == R.N && T.Fresh == R.Fresh && Ratio > T.Worst) {
                T.Worst = Ratio;
                T.Name = Info(R.W).Name;
            }
        const bool Texts = Info(R.W).Kind == KeyKind::Text;
        double& Bytes = Texts ? TextBytes : NumberBytes;
        Bytes = std::max(Bytes, R.Bytes[LIBRARY]);
        double& Touched = Texts ? TextTouched : NumberTouched;
        if (R.Fresh) Touched = std::max(Touched, TouchedBytes(R, LIBRARY));
        Checks = Checks && RowOk(R) && FreshPagesTaken(R);
    }
    std::printf("\ntargets against the best peer:\n");
    for (const Target& T : Targets)
        std::printf("  n = %5u, %-5s pages, library / best <= %.1f:  worst %.2f (%s)   %s\n", T.N, T.Fresh ? "fresh" : "warm",
                    T.Most, T.Worst, T.Name, T.Worst == 0 ? "not run" : T.Worst <= T.Most ? "met" : "NOT MET");
    std::printf("  the library's scratch, most bytes a key: texts %.1f, numbers %.1f\n", TextBytes, NumberBytes);
    std::printf("  the library's pages touched on fresh pages, most bytes a key (aim: about 30 on texts, 18 on\n"
                "  numbers): texts %.1f, numbers %.1f\n", TextTouched, NumberTouched);
    std::printf("  every order checked, every fresh call with page faults:  %s\n", Checks ? "yes" : "NO");
}

}  // namespace

int RunPeerBenchmarks(const Options& Opt) {
    std::printf(
        "\nArraySort against sorting libraries, ms, medians of rounds in which every method takes its turn\n"
        "(caches evicted before each). pages fresh: every call's working memory newly mapped (blocks of\n"
        "512 KB or more mapped anew and unmapped when freed, the heap trimmed before each call, as the DLL\n"
        "meets it on Windows above 512 KB), for the library and the peers alike; warm: the method run once\n"
        "untimed before, its blocks kept in the heap. Peers: typed (key, index) pairs built from the\n"
        "pre-fetched keys (under NC from the texts folded by the library's case table), sorted, the records\n"
        "moved into that order (move: by cycles, or through a copy of the storage where that was more than\n"
        "3 %% faster); texts by memcmp and length (m) or strcmp (s), whichever was faster for the peer.\n"
        "limit: one read of every key, the host's one fetch per text, one copy of the storage (warm).\n"
        "check: every order in ascending order and a permutation of the records; fresh calls took faults.\n\n");
    PrintTimesHeader();
    struct Size {
        uint32_t N;
        bool Fresh, Warm;
        int Rounds;
    };
    const std::vector<Size> Sizes = Opt.Quick ? std::vector<Size>{{65535, true, false, 3}, {4096, false, true, 5}}
                                              : std::vector<Size>{{65535, true, true, 15}, {4096, false, true, 31}};
    std::vector<PeerRow> Rows;
    for (const Size& S : Sizes)
        for (int Wi = 0; Wi < static_cast<int>(Workload::Workloads); ++Wi) {
            const Workload W = static_cast<Workload>(Wi);
            if ((Opt.Size && Opt.Size != S.N) || (!Opt.Family.empty() && Opt.Family != Info(W).Name)) continue;
            /* --quick: fresh pages on one workload, enough to show the check works. */
            if (Opt.Quick && S.Fresh && W != Workload::Longs && W != Workload::MixedCase) continue;
            Bench B(W, S.N);
            TextCompare Compare[Peers];
            ChooseTextCompare(B, Compare);
            for (const bool Fresh : {true, false}) {
                if (!(Fresh ? S.Fresh : S.Warm)) continue;
                const PeerRow R = MeasureRow(B, W, Fresh, S.Rounds, Compare);
                PrintTimesRow(R);
                std::fflush(stdout);
                Rows.push_back(R);
            }
        }
    PrintMemoryTable(Rows);
    PrintPeerTargets(Rows);
    RestoreAllocator();
    int Failed = 0;
    for (const PeerRow& R : Rows)
        for (int M = 0; M < Methods; ++M) {
            if (M == LIMIT) continue;
            const char* Name = M == LIBRARY ? (Info(R.W).NoCase ? "ArraySortNC" : "ArraySort") : PeerNames[M - PEER0];
            if (!R.Ok[M])
                std::fprintf(stderr, "zorbelbench: %s, %u keys, %s pages: %s left the keys out of order, lost a "
                                     "record or failed\n", Info(R.W).Name, R.N, Pages(R), Name);
            else if (R.Fresh && R.Faults[M] <= 0)
                std::fprintf(stderr, "zorbelbench: %s, %u keys, fresh pages: %s took no page fault, so its "
                                     "memory was not fresh\n", Info(R.W).Name, R.N, Name);
            else continue;
            Failed = 1;
        }
    return Failed;
}

}  // namespace bench
