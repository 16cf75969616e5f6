/* The oracle for ArraySort and ArraySortNC: the selection sort written out literally, step
   by step, with the comparison rules of the library's texts and numbers transcribed on
   their own (not taken from the library), so that a test can run both on the same array
   and demand the same storage. It works on a copy of the element records and asks Fetch
   for a text every time it examines a string key, as the plain algorithm does. */
#ifndef ZORBEL_TESTS_SORT_ORACLE_H
#define ZORBEL_TESTS_SORT_ORACLE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Interpreter.h"

namespace oracle {

/* The lower-case form of a byte, written from its definition: A-Z, 0x8A, 0x8C, 0x9F,
   0xC0-0xD6 and 0xD8-0xDE have one; every other byte is its own. */
inline unsigned char Lower(unsigned char C) {
    if (C >= 'A' && C <= 'Z') return static_cast<unsigned char>(C - 'A' + 'a');
    if (C == 0x8A) return 0x9A;
    if (C == 0x8C) return 0x9C;
    if (C == 0x9F) return 0xFF;
    if (C >= 0xC0 && C <= 0xD6) return static_cast<unsigned char>(C + 0x20);
    if (C >= 0xD8 && C <= 0xDE) return static_cast<unsigned char>(C + 0x20);
    return C;
}

inline unsigned char Take(const char* P, int32_t NoCase) {
    const unsigned char C = static_cast<unsigned char>(*P);
    return NoCase ? Lower(C) : C;
}

/* Text against text: 0 equal, 1 A less, 2 A greater. */
inline int32_t CompareStrings(const char* A, const char* B, int32_t NoCase) {
    for (;;) {
        const unsigned char Ac = Take(A, NoCase);
        const unsigned char Bc = Take(B, NoCase);
        ++A;
        ++B;
        if (Ac != 0 && Bc != 0) {
            if (Ac > Bc) return 2;
            if (Ac < Bc) return 1;
            continue;
        }
        if (Ac == 0) {
            /* A has ended: B's byte in hand, then the rest of B */
            for (unsigned char C = Bc;; C = Take(B++, NoCase)) {
                if (C == 0) return 0;
                if (C != ' ') return 1;
            }
        }
        for (unsigned char C = Ac;; C = Take(A++, NoCase)) {
            if (C == 0) return 0;
            if (C != ' ') return 2;
        }
    }
}

/* Reads S as a numeric text: blanks, at most one sign, digits, the end. False at the
   first byte that does not fit; else true with the value, wrapping modulo 2^32. */
inline bool NumericValue(const char* S, int32_t* Value) {
    const unsigned char* P = reinterpret_cast<const unsigned char*>(S);
    while (*P == ' ') ++P;
    bool Negative = false;
    if (*P == '+') {
        ++P;
    } else if (*P == '-') {
        ++P;
        Negative = true;
    }
    uint32_t N = 0;
    for (; *P != 0; ++P) {
        const unsigned char C = *P;
        if (C < '0' || C > '9') return false;
        N = N * 10u + static_cast<uint32_t>(C - '0');
    }
    if (Negative) N = 0u - N;
    *Value = static_cast<int32_t>(N);
    return true;
}

inline int32_t CompareLong2String(int32_t L, const char* S) {
    int32_t N = 0;
    if (!NumericValue(S, &N)) return 1;
    if (L < N) return 1;
    if (L > N) return 2;
    return 0;
}

inline int32_t CompareString2Long(const char* S, int32_t L) {
    int32_t N = 0;
    if (!NumericValue(S, &N)) return 2;
    if (N < L) return 1;
    if (N > L) return 2;
    return 0;
}

/* The kind of an element by its bits, string first, then long, then float; -1 for none. */
inline int32_t ItemType(const arrayvariable& Item) {
    if (Item.Ainittype & 0x02) return 2;
    if (Item.Ainittype & 0x01) return 1;
    if (Item.Ainittype & 0x20) return 0x20;
    return -1;
}

/* A key under examination: its place (the index of its slice), kind and value. */
struct Key {
    size_t Place;
    int32_t Kind;
    int32_t Long;
    double Flt;
    const char* Text;
};

inline int32_t CompareAsNumbers(double A, double B) {
    if (A < B) return 1;
    if (A > B) return 2;
    return 0;
}

/* Low against Next by the table of kinds (rows Low, columns Next). */
inline int32_t CompareKeys(const Key& Low, const Key& Next, int32_t NoCase) {
    const int32_t L = Low.Kind, N = Next.Kind;
    if (L == -1) return N == -1 ? 0 : 1;
    if (N == -1) return 2;
    if (L == 1 && N == 1) return Low.Long < Next.Long ? 1 : (Low.Long > Next.Long ? 2 : 0);
    if (L == 1 && N == 2) return CompareLong2String(Low.Long, Next.Text);
    if (L == 1 && N == 0x20) return CompareAsNumbers(static_cast<double>(Low.Long), Next.Flt);
    if (L == 2 && N == 1) return CompareString2Long(Low.Text, Next.Long);
    if (L == 2 && N == 2) return CompareStrings(Low.Text, Next.Text, NoCase);
    if (L == 2 && N == 0x20) return 0;
    if (L == 0x20 && N == 1) return CompareAsNumbers(Low.Flt, static_cast<double>(Next.Long));
    if (L == 0x20 && N == 2) return 0;
    return CompareAsNumbers(Low.Flt, Next.Flt);
}

/* The slices of an array as the sort sees them: n along the first subscript, each Stride
   records long. Both 0 when there is nothing to sort. */
struct Shape {
    size_t N = 0;
    size_t Stride = 0;
};

inline Shape ShapeOf(const uint16_t WDim[5], uint8_t CDims) {
    Shape S;
    const unsigned Dims = CDims < 5 ? CDims : 5;
    if (Dims == 0) return S;
    size_t Stride = 1;
    for (unsigned d = 1; d < Dims; ++d) Stride *= WDim[d];
    if (WDim[0] < 2 || Stride == 0) return S;
    S.N = WDim[0];
    S.Stride = Stride;
    return S;
}

/* Reads the key of slice Place; false when its text cannot be had. */
template <class FetchFn>
bool ReadKey(const arrayvariable* Storage, const Shape& S, size_t Place, FetchFn& Fetch, Key* K) {
    const arrayvariable& Item = Storage[Place * S.Stride];
    K->Place = Place;
    K->Kind = ItemType(Item);
    K->Long = Item.Ax;
    K->Flt = Item.Aflt;
    K->Text = nullptr;
    if (K->Kind == 2) K->Text = Fetch(Item.Astrptr);
    return K->Kind != 2 || K->Text != nullptr;
}

/* The selection sort: for each position I the candidate Low starts at slice I, every later
   slice J replaces it where the replacement table says so, and then slice I and Low's
   slice are exchanged through a buffer of one slice. Returns false at a failed fetch,
   leaving the storage as far as it got. */
template <class FetchFn>
bool SelectionSort(arrayvariable* Storage, const Shape& S, int32_t Descending, int32_t NoCase,
                   FetchFn Fetch) {
    const bool Replace[3] = {false, Descending != 0, Descending == 0};
    std::vector<arrayvariable> Buffer(S.Stride);
    for (size_t I = 0; I + 1 < S.N; ++I) {
        Key Low, Next;
        if (!ReadKey(Storage, S, I, Fetch, &Low)) return false;
        for (size_t J = I + 1; J < S.N; ++J) {
            if (!ReadKey(Storage, S, J, Fetch, &Next)) return false;
            if (Replace[CompareKeys(Low, Next, NoCase)]) Low = Next;
        }
        if (Low.Place == I) continue;
        const size_t Bytes = S.Stride * sizeof(arrayvariable);
        std::memcpy(Buffer.data(), Storage + Low.Place * S.Stride, Bytes);
        std::memcpy(Storage + Low.Place * S.Stride, Storage + I * S.Stride, Bytes);
        std::memcpy(Storage + I * S.Stride, Buffer.data(), Bytes);
    }
    return true;
}

}  // namespace oracle

/* What the sort tests share: values to put into host arrays, calls of the two functions,
   the oracle run on a copy of a host array, and descriptions for failure messages. */
namespace sortkit {

/* splitmix64: the same numbers on every build and every run. */
struct Random {
    uint64_t State;
    uint64_t Next() {
        uint64_t Z = (State += 0x9E3779B97F4A7C15ull);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
        return Z ^ (Z >> 31);
    }
    uint32_t Below(uint32_t N) { return static_cast<uint32_t>(Next() % N); }
    bool Chance(uint32_t Percent) { return Below(100) < Percent; }
};

enum class Kind { None, Long, Float, String };

/* One element to put: its kind, value, and extra type bits beside the kind's own. */
struct Value {
    Kind Is = Kind::None;
    int32_t L = 0;
    double F = 0;
    std::string S;
    int32_t ExtraBits = 0;
};

inline Value None(int32_t Bits = 0) { return Value{Kind::None, 0, 0, "", Bits}; }
inline Value Long(int32_t L, int32_t Bits = 0) { return Value{Kind::Long, L, 0, "", Bits}; }
inline Value Float(double F, int32_t Bits = 0) { return Value{Kind::Float, 0, F, "", Bits}; }
inline Value Str(const std::string& S, int32_t Bits = 0) {
    return Value{Kind::String, 0, 0, S, Bits};
}

/* Puts V at Index. The fields the kind does not use get values of their own (from Index),
   so that every record can be told from every other by its bytes. */
inline void Put(host::HostArray& A, size_t Index, const Value& V) {
    arrayvariable& E = A[Index];
    E.Aflt = static_cast<double>(Index) + 0.25;
    E.Ax = static_cast<int32_t>(Index * 7 + 3);
    E.Astrptr = static_cast<uint32_t>(0xA0000000u + Index);
    if (V.Is == Kind::Long) A.SetLong(Index, V.L);
    if (V.Is == Kind::Float) A.SetFloat(Index, V.F);
    if (V.Is == Kind::String) A.SetString(Index, V.S);
    if (V.Is == Kind::None) A.SetNone(Index);
    E.Ainittype |= V.ExtraBits;
}

/* A text with its unprintable bytes as \xNN. */
inline std::string Printable(const std::string& Text) {
    std::string Out;
    for (unsigned char C : Text) {
        char Hex[8];
        std::snprintf(Hex, sizeof Hex, "\\x%02x", C);
        Out += (C < 0x20 || C >= 0x7F || C == '\\') ? std::string(Hex)
                                                    : std::string(1, static_cast<char>(C));
    }
    return Out;
}

/* One record as the sort sees its key: 5, 1.5, "abc", - (no value), with its tag. */
inline std::string Show(const host::Interpreter& Host, const arrayvariable& E) {
    char Line[64];
    const int32_t K = oracle::ItemType(E);
    if (K == 2) {
        const std::string* Text = Host.StringOf(E.Astrptr);
        return "\"" + (Text ? Printable(*Text) : std::string("?unknown handle")) + "\"";
    }
    if (K == 1)
        std::snprintf(Line, sizeof Line, "%d", static_cast<int>(E.Ax));
    else if (K == 0x20)
        std::snprintf(Line, sizeof Line, "%.17g", E.Aflt);
    else
        std::snprintf(Line, sizeof Line, "-(%.2f)", E.Aflt);
    return Line;
}

/* The keys of the slices of Storage, one line: [3, "a", -(1.25)]. */
inline std::string ShowKeys(const host::Interpreter& Host,
                            const std::vector<arrayvariable>& Storage, const oracle::Shape& S) {
    std::string Out = "[";
    for (size_t i = 0; i < S.N; ++i) Out += (i ? ", " : "") + Show(Host, Storage[i * S.Stride]);
    return Out + "]";
}

/* The direction argument of a call: absent, or the long given. */
struct Direction {
    bool Given;
    int32_t Value;
};
constexpr Direction Absent = {false, 0};
inline Direction Given(int32_t V) { return Direction{true, V}; }

/* Calls function Ident (11 or 12) on A, which the interpreter sorts in place. */
inline host::Result CallSort(host::Interpreter& Host, host::HostArray& A, int32_t Ident,
                             Direction D) {
    std::vector<vipervariable> Args = {A.Record()};
    if (D.Given) Args.push_back(host::Interpreter::Long(D.Value));
    return Host.Call(Ident, Args);
}

/* The storage the oracle leaves for A, reading texts from the host's store; false when a
   text is missing. */
inline bool OracleStorage(const host::Interpreter& Host, const host::HostArray& A, Direction D,
                          int32_t NoCase, std::vector<arrayvariable>* Out) {
    *Out = A.Elements;
    const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
    auto Fetch = [&Host](uint32_t Handle) -> const char* {
        const std::string* Text = Host.StringOf(Handle);
        return Text ? Text->c_str() : nullptr;
    };
    return oracle::SelectionSort(Out->data(), S, D.Given ? D.Value : 0, NoCase, Fetch);
}

/* The string keys of A: the texts a sort must fetch, each once. */
inline int StringKeys(const host::HostArray& A) {
    const oracle::Shape S = oracle::ShapeOf(A.WDim, A.CDims);
    int Count = 0;
    for (size_t i = 0; i < S.N; ++i) Count += oracle::ItemType(A.Elements[i * S.Stride]) == 2;
    return Count;
}

/* "" when the two storages agree byte for byte; else where and how they differ. */
inline std::string StorageDifference(const host::Interpreter& Host,
                                     const std::vector<arrayvariable>& Got,
                                     const std::vector<arrayvariable>& Want,
                                     const oracle::Shape& S) {
    if (Got.size() != Want.size()) return "storage sizes differ";
    if (Got.empty() || !std::memcmp(Got.data(), Want.data(), Got.size() * sizeof Got[0])) return "";
    size_t First = 0;
    while (!std::memcmp(&Got[First], &Want[First], sizeof Got[0])) ++First;
    const size_t Slice = S.Stride ? First / S.Stride : First;
    return "first difference in record " + std::to_string(First) + " (slice " +
           std::to_string(Slice) + ")\n  library: " + ShowKeys(Host, Got, S) +
           "\n  oracle:  " + ShowKeys(Host, Want, S);
}

}  // namespace sortkit

#endif
