/* Value comparison: CompareStrings, CompareLong2String, CompareString2Long and LowerTable. */
#include "Compare.h"

namespace {

// Evaluated while compiling, for both the check below and LowerTable. The offset differs by range:
// 0xC9 + 0x20 gives 0xE9, 0x8A + 0x10 gives 0x9A, and 0x9F has a line of its own because its small
// letter lies 0x60 higher.
constexpr unsigned char LowerOf(unsigned Byte) {
    if (Byte >= 0x41 && Byte <= 0x5A) return static_cast<unsigned char>(Byte + 0x20);
    if (Byte == 0x8A || Byte == 0x8C) return static_cast<unsigned char>(Byte + 0x10);
    if (Byte == 0x9F) return 0xFF;
    if (Byte >= 0xC0 && Byte <= 0xDE && Byte != 0xD7) return static_cast<unsigned char>(Byte + 0x20);
    return static_cast<unsigned char>(Byte);
}

/* The rule the sort and CompareStrings rely on (Compare.h): only 0 folds onto 0, only the
   space onto the space. */
constexpr bool FoldKeepsEndsAndSpaces() {
    for (unsigned Byte = 0; Byte < 256; ++Byte)
        if ((LowerOf(Byte) == 0) != (Byte == 0) || (LowerOf(Byte) == ' ') != (Byte == ' ')) return false;
    return true;
}
static_assert(FoldKeepsEndsAndSpaces(), "the fold maps only 0 onto 0 and only the space onto the space");

/* After one text has ended: the rest of Tail is equal to nothing if it holds only spaces. */
int32_t CompareTail(const unsigned char* Tail, bool NoCase, int32_t IfNotSpace) {
    for (;; ++Tail) {
        // The end test comes before the space test, since the closing zero is itself not a space.
        // After "ab", a tail of two spaces gives CMP_EQUAL, while " c" gives IfNotSpace at the c.
        const unsigned char C = FoldByte(*Tail, NoCase);
        if (C == 0) return CMP_EQUAL;
        if (C != ' ') return IfNotSpace;
    }
}

inline int32_t CompareLongs(int32_t A, int32_t B) {
    // Compared rather than subtracted, because the difference of two distant longs can overflow.
    return A < B ? CMP_LESS : (A > B ? CMP_GREATER : CMP_EQUAL);
}

}  // namespace

// No digit is required, so an empty text, blanks alone or a lone sign read as 0. On false, *Value
// is not written.
bool ReadNumericText(const char* S, int32_t* Value) {
    const unsigned char* P = reinterpret_cast<const unsigned char*>(S);
    while (*P == ' ') ++P;
    bool Negative = false;
    if (*P == '+') {
        ++P;
    } else if (*P == '-') {
        Negative = true;
        ++P;
    }
    uint32_t N = 0;
    for (; *P; ++P) {
        // A blank after the digits fails here too: "12 " is not numeric.
        if (*P < '0' || *P > '9') return false;
        // Unsigned, so that overflow wraps by definition: "4294967297" gives 1.
        N = N * 10u + (*P - '0');
    }
    *Value = static_cast<int32_t>(Negative ? 0u - N : N);
    return true;
}

#define LOWER4(b) LowerOf(b), LowerOf(b + 1), LowerOf(b + 2), LowerOf(b + 3)
#define LOWER16(b) LOWER4(b), LOWER4(b + 4), LOWER4(b + 8), LOWER4(b + 12)
// Indexed by the byte itself, so the rows must stay in ascending order.
const unsigned char LowerTable[256] = {
    LOWER16(0x00), LOWER16(0x10), LOWER16(0x20), LOWER16(0x30), LOWER16(0x40), LOWER16(0x50),
    LOWER16(0x60), LOWER16(0x70), LOWER16(0x80), LOWER16(0x90), LOWER16(0xA0), LOWER16(0xB0),
    LOWER16(0xC0), LOWER16(0xD0), LOWER16(0xE0), LOWER16(0xF0),
};
#undef LOWER16
#undef LOWER4

int32_t CompareStrings(const char* A, const char* B, bool NoCase) {
    const unsigned char* Ap = reinterpret_cast<const unsigned char*>(A);
    const unsigned char* Bp = reinterpret_cast<const unsigned char*>(B);
    for (;; ++Ap, ++Bp) {
        const unsigned char Ac = FoldByte(*Ap, NoCase);
        const unsigned char Bc = FoldByte(*Bp, NoCase);
        // Texts that end together also leave here: B's tail is then empty, hence equal.
        if (Ac == 0) return CompareTail(Bp, NoCase, CMP_LESS);
        if (Bc == 0) return CompareTail(Ap, NoCase, CMP_GREATER);
        if (Ac != Bc) return Ac > Bc ? CMP_GREATER : CMP_LESS;
    }
}

int32_t CompareLong2String(int32_t L, const char* S) {
    int32_t N;
    if (!ReadNumericText(S, &N)) return CMP_LESS;
    return CompareLongs(L, N);
}

int32_t CompareString2Long(const char* S, int32_t L) {
    int32_t N;
    // N is unset after a failed read, so it must not reach CompareLongs.
    if (!ReadNumericText(S, &N)) return CMP_GREATER;
    return CompareLongs(N, L);
}
