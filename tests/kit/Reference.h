/* Plain transcriptions of what ArrayDuplicate, ArrayResize, ArrayizeBytes and ArrayToList
   promise (docs/functions.md, and the choices the end-to-end tests pin down), written from
   those words alone, for tests that check the library's results against them. Each works on
   copies of the records, asks a Host model for texts and new strings in the order the
   function does, and gives the outcome: an error, an array whose elements say what each must
   be, or a text. */
#ifndef ZORBEL_TESTS_KIT_REFERENCE_H
#define ZORBEL_TESTS_KIT_REFERENCE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HostRecords.h"

namespace reference {

/* The interpreter as the functions see it: the text of a handle (false when it gives none)
   and the making of a new string (false when it cannot), with the faults of a plan: the
   FetchFailsAt-th fetch and the StoreFailsAt-th store fail (0: none). */
class Host {
public:
    Host(std::function<bool(uint32_t, std::string*)> TextOf, int FetchFailsAt, int StoreFailsAt)
        : TextOf(std::move(TextOf)), FetchFailsAt(FetchFailsAt), StoreFailsAt(StoreFailsAt) {}
    bool Fetch(uint32_t Handle, std::string* Text) {
        ++Fetches;
        return Fetches != FetchFailsAt && TextOf(Handle, Text);
    }
    bool Store() { return ++Stores != StoreFailsAt; }
    int Fetches = 0;
    int Stores = 0;

private:
    std::function<bool(uint32_t, std::string*)> TextOf;
    int FetchFailsAt, StoreFailsAt;
};

/* What one element of a result must be. */
struct Element {
    enum Rule {
        Same,       /* all 20 bytes as Record */
        NewString,  /* type exactly 2, a new handle whose text is Text; Aflt and Ax as Record's */
        Filled,     /* type Record.Ainittype, and the one value field that type names */
        FilledText, /* type exactly 2 and a new handle whose text is Text; nothing else */
    } Is = Same;
    arrayvariable Record{};
    std::string Text;
};

struct Outcome {
    int32_t Message = 0;  /* 0: no error; else the message number */
    int32_t Code = 0;     /* the error's code */
    /* an array result */
    uint16_t WDim[5] = {0, 0, 0, 0, 0};
    uint8_t CDims = 0, CFlags = 0;
    std::vector<Element> Elements;
    /* a text result */
    std::string Text;
};

/* The array argument as the functions read it. */
struct Array {
    uint16_t WDim[5] = {0, 0, 0, 0, 0};
    uint8_t CDims = 0, CFlags = 0;
    std::vector<arrayvariable> Elements; /* storage order, as many as the sizes count */
};

inline Outcome Error(int32_t Message, int32_t Code) {
    Outcome O;
    O.Message = Message;
    O.Code = Code;
    return O;
}

/* Elements the sizes count: the first size always, the others up to cDims (at most 5). */
inline uint64_t Count(const uint16_t WDim[5], uint8_t CDims) {
    uint64_t N = WDim[0];
    for (unsigned d = 1; d < CDims && d < 5; ++d) N *= WDim[d];
    return N;
}

inline bool IsString(const arrayvariable& E) { return (E.Ainittype & WIL_STRING) != 0; }

/* ArrayDuplicate: the same shape and flags; every element as it is but strings, which get
   a new string of the same text. A failed fetch leaves the element and goes on (103 at the
   end); a failed store ends the copy (104, which wins). */
inline Outcome Duplicate(const Array& Source, Host& H) {
    Outcome O;
    std::memcpy(O.WDim, Source.WDim, sizeof O.WDim);
    O.CDims = Source.CDims;
    O.CFlags = Source.CFlags;
    bool FetchFailed = false;
    for (const arrayvariable& From : Source.Elements) {
        Element E;
        E.Record = From;
        if (IsString(From)) {
            if (!H.Fetch(From.Astrptr, &E.Text)) {
                FetchFailed = true;
                O.Elements.push_back(E);
                continue;
            }
            if (!H.Store()) return Error(104, -3);
            E.Is = Element::NewString;
        }
        O.Elements.push_back(E);
    }
    return FetchFailed ? Error(103, -3) : O;
}

/* The sizes of ArrayResize from the records after the first two: the low 16 bits of x,
   0 for a record not given; cDims counts the sizes before the first 0. */
inline void ResizeShape(const std::vector<vipervariable>& Args, Outcome* O) {
    for (size_t d = 0; d < 5; ++d) O->WDim[d] = d + 2 < Args.size() ? static_cast<uint16_t>(Args[d + 2].x) : 0;
    while (O->CDims < 5 && O->WDim[O->CDims] != 0) ++O->CDims;
}

/* The old element at the subscripts Sub, or null where the old array has none: every
   subscript of an old counted dimension below its size, and none beyond those dimensions. */
inline const arrayvariable* OldElement(const Array& Old, const uint16_t Sub[5]) {
    const unsigned Dims = Old.CDims < 5 ? Old.CDims : 5;
    size_t Index = 0;
    for (unsigned d = 0; d < 5; ++d) {
        if (d < Dims && Sub[d] >= Old.WDim[d]) return nullptr;
        if (d >= Dims && Sub[d] != 0) return nullptr;
        if (d < Dims) Index = Index * Old.WDim[d] + Sub[d];
    }
    return Dims && Index < Old.Elements.size() ? &Old.Elements[Index] : nullptr;
}

/* The subscripts of element Index of an array of these sizes (the last counted fastest). */
inline void Subscripts(size_t Index, const uint16_t WDim[5], uint8_t CDims, uint16_t Sub[5]) {
    for (int d = 4; d >= 0; --d) {
        const bool Counted = d < CDims || d == 0;
        Sub[d] = Counted ? static_cast<uint16_t>(d == 0 ? Index : Index % WDim[d]) : 0;
        if (Counted && d > 0) Index /= WDim[d];
    }
}

/* What the initial value writes into one new element. */
inline Element FillElement(const vipervariable& Initial) {
    Element E;
    E.Is = Element::Filled;
    if (Initial.inittype & WIL_STRING) {
        E.Is = Element::FilledText;
        E.Record.Ainittype = WIL_STRING;
        E.Text = Initial.lpstr;
    } else if (Initial.inittype & WIL_FLOAT) {
        E.Record.Ainittype = WIL_FLOAT;
        E.Record.Aflt = Initial.flt;
    } else if (Initial.inittype & WIL_LONG) {
        E.Record.Ainittype = Initial.inittype;
        E.Record.Ax = Initial.x;
    } else {
        E.Record.Ainittype = WIL_LONG;
        E.Record.Ax = 0;
    }
    return E;
}

/* ArrayResize(old, initial, sizes...): 102 for sizes that count no element or more bytes
   (20 an element) than a long holds, 913 past MemoryLimit bytes; then each position of the
   new array whose subscripts the old array also has, looking only at the dimensions both
   count (none when the old array counts none), holds a copy of the old element (a string
   a new one of the same text; a failed fetch or store ends the call), and every other the
   initial value (a string a new one each; a failed store ends the call). The old array's
   flags. */
inline Outcome Resize(const Array& Old, const std::vector<vipervariable>& Args, uint64_t MemoryLimit, Host& H) {
    Outcome O;
    ResizeShape(Args, &O);
    O.CFlags = Old.CFlags;
    const uint64_t N = O.CDims ? Count(O.WDim, O.CDims) : 0;
    if (N < 1 || N * sizeof(arrayvariable) > INT32_MAX) return Error(102, -1);
    if (N * sizeof(arrayvariable) > MemoryLimit) return Error(913, -3);
    const unsigned Shared = Old.CDims < O.CDims ? Old.CDims : O.CDims;
    std::vector<bool> Copied(N, false);
    O.Elements.resize(N);
    for (size_t i = 0; i < N && Shared > 0; ++i) {
        uint16_t Sub[5];
        Subscripts(i, O.WDim, O.CDims, Sub);
        bool Beyond = false;
        for (unsigned d = Shared; d < 5; ++d) Beyond |= Sub[d] != 0;
        const arrayvariable* From = Beyond ? nullptr : OldElement(Old, Sub);
        if (!From) continue;
        Element& E = O.Elements[i];
        E.Record = *From;
        Copied[i] = true;
        if (!IsString(*From)) continue;
        if (!H.Fetch(From->Astrptr, &E.Text)) return Error(103, -3);
        if (!H.Store()) return Error(104, -3);
        E.Is = Element::NewString;
    }
    const vipervariable Initial = Args.size() > 1 ? Args[1] : vipervariable{};
    for (size_t i = 0; i < N; ++i) {
        if (Copied[i]) continue;
        O.Elements[i] = FillElement(Initial);
        if (O.Elements[i].Is == Element::FilledText && !H.Store()) return Error(104, -3);
    }
    return O;
}

/* ArrayizeBytes(text): one new one-byte string per byte (a blank for the empty text); 102
   past 65535 bytes, 913 when the elements (20 bytes each) pass MemoryLimit bytes; a failed
   store ends the call (104). */
inline Outcome ArrayizeBytes(const char* Text, uint64_t MemoryLimit, Host& H) {
    std::string Bytes = Text;
    if (Bytes.empty()) Bytes = " ";
    if (Bytes.size() > 65535) return Error(102, -1);
    if (Bytes.size() * sizeof(arrayvariable) > MemoryLimit) return Error(913, -3);
    Outcome O;
    O.CDims = 1;
    O.WDim[0] = static_cast<uint16_t>(Bytes.size());
    for (char C : Bytes) {
        if (!H.Store()) return Error(104, -3);
        Element E;
        E.Is = Element::FilledText;
        E.Record.Ainittype = WIL_STRING;
        E.Text = std::string(1, C);
        O.Elements.push_back(E);
    }
    return O;
}

/* The text of one item: a string's text, else a long as %d, a float as %g, no value as
   the %d of Ax; kinds by bits, string first, then long, then float. */
inline bool ItemText(const arrayvariable& E, Host& H, std::string* Text) {
    char Number[32];
    if (IsString(E)) return H.Fetch(E.Astrptr, Text);
    if (!(E.Ainittype & WIL_LONG) && (E.Ainittype & WIL_FLOAT))
        std::snprintf(Number, sizeof Number, "%.6g", E.Aflt);
    else
        std::snprintf(Number, sizeof Number, "%d", static_cast<int>(E.Ax));
    *Text = Number;
    return true;
}

/* ArrayToList(array [, delimiter]): the items along the first dimension (the first element
   of each slice) joined by the delimiter's first byte (a tab when none is given, nothing
   when it is empty); no items without dimensions or with a later size of 0; a failed fetch
   ends the call (103). */
inline Outcome ArrayToList(const Array& A, const char* Delimiter, Host& H) {
    Outcome O;
    const char Delim = Delimiter ? Delimiter[0] : '\t';
    const uint64_t Slices = A.CDims ? A.WDim[0] : 0;
    const uint64_t Stride = Slices ? Count(A.WDim, A.CDims) / Slices : 0;
    for (uint64_t i = 0; Stride && i < Slices; ++i) {
        std::string Text;
        if (!ItemText(A.Elements[i * Stride], H, &Text)) return Error(103, -3);
        if (i && Delim) O.Text += Delim;
        O.Text += Text;
    }
    return O;
}

}  // namespace reference

#endif
