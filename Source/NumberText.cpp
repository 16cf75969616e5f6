/* Number texts of joined lists. A long goes through the header-only integer std::to_chars;
   a double is written here as "%g" writes it, from the double's exact binary value with
   integer arithmetic alone: no floating-point operation, no table beyond 56 bytes, no
   allocation and no call into any run-time library. */
#include "NumberText.h"

#include <charconv>
#include <system_error>

namespace {

/* ---- The value scaled to six or seven whole digits ---- */

/* Where the part of a scaled value below its integer part lies against one half: all the
   rounding to nearest, ties to even, needs to know of it. */
enum Fraction { FractionZero, FractionBelowHalf, FractionHalf, FractionAboveHalf };

/* A double's exact value times a power of ten: the integer part Whole and where the rest
   lies. The scaling aims at six digits and may give seven (never more, never fewer). */
struct Scaled {
    uint32_t Whole;
    Fraction Rest;
};

/* Six significant digits (100000 to 999999) and the decimal exponent of the first one. */
struct Decimal {
    uint32_t Digits;
    int Exponent;
};

constexpr uint32_t PowersOfFive[14] = {
    1u, 5u, 25u, 125u, 625u, 3125u, 15625u, 78125u, 390625u, 1953125u, 9765625u, 48828125u,
    244140625u, 1220703125u,
};
constexpr int LargestPowerOfFive = 13;
static_assert(sizeof PowersOfFive == 56, "the only table: fourteen 32-bit powers of five");

/* floor(log10(2^Power2)) for Power2 in -1074..1023, with integers: 78913 / 2^18 lies just
   below log10(2), close enough that no power of two in that range comes out one low
   (checked for each, and by the tests of every binade's edges). */
int DecimalExponentOfPowerOfTwo(int Power2) {
    return (Power2 * 78913) >> 18;
}

/* Where a remainder Rest of a division by Divisor lies against one half of Divisor. */
Fraction FractionOfRemainder(uint64_t Rest, uint64_t Divisor) {
    if (Rest == 0) return FractionZero;
    const uint64_t Other = Divisor - Rest;
    return Rest < Other ? FractionBelowHalf : Rest == Other ? FractionHalf : FractionAboveHalf;
}

/* Where a fraction lies against one half, given as 128 bits, the first worth 1/2. */
Fraction FractionOfBits(uint64_t High, uint64_t Low) {
    constexpr uint64_t Half = 1ull << 63;
    if (High == Half && Low == 0) return FractionHalf;
    if (High >= Half) return FractionAboveHalf;
    return (High | Low) != 0 ? FractionBelowHalf : FractionZero;
}

/* The 128-bit product of two 64-bit numbers, from four 32-bit products (i686 has no wider
   multiplication). */
void Multiply128(uint64_t A, uint64_t B, uint64_t* High, uint64_t* Low) {
    const uint64_t A0 = static_cast<uint32_t>(A), A1 = A >> 32;
    const uint64_t B0 = static_cast<uint32_t>(B), B1 = B >> 32;
    const uint64_t P00 = A0 * B0, P01 = A0 * B1, P10 = A1 * B0, P11 = A1 * B1;
    const uint64_t Middle = (P00 >> 32) + static_cast<uint32_t>(P01) + static_cast<uint32_t>(P10);
    *Low = Middle << 32 | static_cast<uint32_t>(P00);
    *High = P11 + (P01 >> 32) + (P10 >> 32) + (Middle >> 32);
}

/* Mantissa * 2^Exponent * 10^Power for Power in 0..26 (the estimated decimal exponent
   5 - Power in -21..5, binary exponents -69..19 of the value): the exact product Mantissa *
   5^Power has at most 114 bits, and its lowest -(Exponent + Power) bits, 33 to 95 of them
   for these exponents, are the fraction. Returns false, leaving Out alone, for any other
   Power. */
bool ScaleByMultiplying(uint64_t Mantissa, int Exponent, int Power, Scaled* Out) {
    if (Power > 2 * LargestPowerOfFive) return false;
    const uint64_t Five = Power <= LargestPowerOfFive
        ? PowersOfFive[Power]
        : static_cast<uint64_t>(PowersOfFive[LargestPowerOfFive]) * PowersOfFive[Power - LargestPowerOfFive];
    uint64_t High, Low;
    Multiply128(Mantissa, Five, &High, &Low);
    const int Shift = -(Exponent + Power);
    uint64_t Whole, FractionHigh, FractionLow;
    if (Shift >= 64) {
        const int Up = 128 - Shift;  /* 33..64 */
        Whole = High >> (Shift - 64);
        FractionHigh = Up == 64 ? Low : High << Up | Low >> (64 - Up);
        FractionLow = Up == 64 ? 0 : Low << Up;
    } else {
        Whole = High << (64 - Shift) | Low >> Shift;
        FractionHigh = Low << (64 - Shift);
        FractionLow = 0;
    }
    *Out = {static_cast<uint32_t>(Whole), FractionOfBits(FractionHigh, FractionLow)};
    return true;
}

/* Mantissa * 2^Exponent / 10^Places for Places in 1..13 (the estimated decimal exponent
   in 6..18, binary exponents 20..63 of the value): one exact division of 64-bit integers,
   Mantissa by 5^Places * 2^(Places - Exponent), a divisor of at most 36 bits for these
   exponents. Returns false, leaving Out alone, for more Places. */
bool ScaleByDividing(uint64_t Mantissa, int Exponent, int Places, Scaled* Out) {
    if (Places > LargestPowerOfFive) return false;
    const uint64_t Divisor = static_cast<uint64_t>(PowersOfFive[Places]) << (Places - Exponent);
    const uint64_t Whole = Mantissa / Divisor;
    *Out = {static_cast<uint32_t>(Whole), FractionOfRemainder(Mantissa - Whole * Divisor, Divisor)};
    return true;
}

/* ---- The exact path: integers of up to 28 limbs on the stack ---- */

/* An unsigned integer in 32-bit limbs, least significant first; Count limbs are in use
   and the top one is not zero (Count is 0 for zero). The largest held is Mantissa *
   5^329 < 2^818 (the smallest subnormal), shifted by at most 32 bits: 27 limbs. */
constexpr int WideLimbs = 28;
struct Wide {
    uint32_t Limb[WideLimbs];
    int Count;
};

/* Limb At of Number, zero above its top. */
uint32_t LimbOf(const Wide& Number, int At) {
    return At < Number.Count ? Number.Limb[At] : 0;
}

/* Number = Value, which is not zero. */
void SetWide(Wide* Number, uint64_t Value) {
    Number->Limb[0] = static_cast<uint32_t>(Value);
    Number->Limb[1] = static_cast<uint32_t>(Value >> 32);
    Number->Count = Number->Limb[1] != 0 ? 2 : 1;
}

/* Drops the zero limbs at the top of Number. */
void TrimWide(Wide* Number) {
    while (Number->Count > 0 && Number->Limb[Number->Count - 1] == 0) --Number->Count;
}

void MultiplyWideBySmall(Wide* Number, uint32_t Factor) {
    uint32_t Carry = 0;
    for (int i = 0; i < Number->Count; ++i) {
        const uint64_t Product = static_cast<uint64_t>(Number->Limb[i]) * Factor + Carry;
        Number->Limb[i] = static_cast<uint32_t>(Product);
        Carry = static_cast<uint32_t>(Product >> 32);
    }
    if (Carry != 0) Number->Limb[Number->Count++] = Carry;
}

void MultiplyWideByPowerOfFive(Wide* Number, int Power) {
    for (; Power >= LargestPowerOfFive; Power -= LargestPowerOfFive)
        MultiplyWideBySmall(Number, PowersOfFive[LargestPowerOfFive]);
    if (Power > 0) MultiplyWideBySmall(Number, PowersOfFive[Power]);
}

/* Number * 2^Bits; Number is not zero. The limbs move from the top down and the vacated
   ones are cleared in the same pass. */
void ShiftWideLeft(Wide* Number, int Bits) {
    const int Limbs = Bits / 32, Up = Bits % 32;
    const int Top = Number->Count - 1 + Limbs;
    if (Up != 0) Number->Limb[Top + 1] = Number->Limb[Number->Count - 1] >> (32 - Up);
    for (int i = Top; i >= 0; --i) {
        const int From = i - Limbs;
        const uint32_t This = From >= 0 ? Number->Limb[From] : 0;
        const uint32_t Below = From >= 1 && Up != 0 ? Number->Limb[From - 1] >> (32 - Up) : 0;
        Number->Limb[i] = (Up != 0 ? This << Up : This) | Below;
    }
    Number->Count = Top + (Up != 0 ? 2 : 1);
    TrimWide(Number);
}

/* -1, 0 or 1 as A is below, equal to or above B. */
int CompareWide(const Wide& A, const Wide& B) {
    if (A.Count != B.Count) return A.Count < B.Count ? -1 : 1;
    for (int i = A.Count - 1; i >= 0; --i)
        if (A.Limb[i] != B.Limb[i]) return A.Limb[i] < B.Limb[i] ? -1 : 1;
    return 0;
}

/* Number -= Factor * Subtrahend; the caller knows the difference is not negative. */
void SubtractWideMultiple(Wide* Number, const Wide& Subtrahend, uint32_t Factor) {
    uint32_t Carry = 0, Borrow = 0;
    for (int i = 0; i < Number->Count; ++i) {
        const uint64_t Product = static_cast<uint64_t>(LimbOf(Subtrahend, i)) * Factor + Carry;
        Carry = static_cast<uint32_t>(Product >> 32);
        const uint64_t Difference =
            static_cast<uint64_t>(Number->Limb[i]) - static_cast<uint32_t>(Product) - Borrow;
        Number->Limb[i] = static_cast<uint32_t>(Difference);
        Borrow = static_cast<uint32_t>(Difference >> 32) & 1;
    }
    TrimWide(Number);
}

/* Dividend / Divisor, which is below 2^24, with the remainder left in Dividend. Divisor's
   top limb has its top bit set, so the quotient estimated from the top 64 bits of the
   dividend against the top limb of the divisor plus one is at most one too low. */
uint32_t DivideWide(Wide* Dividend, const Wide& Divisor) {
    const int Top = Divisor.Count - 1;
    const uint64_t DividendTop = static_cast<uint64_t>(LimbOf(*Dividend, Top + 1)) << 32 | LimbOf(*Dividend, Top);
    uint32_t Quotient = static_cast<uint32_t>(DividendTop / (static_cast<uint64_t>(Divisor.Limb[Top]) + 1));
    SubtractWideMultiple(Dividend, Divisor, Quotient);
    while (CompareWide(*Dividend, Divisor) >= 0) {
        SubtractWideMultiple(Dividend, Divisor, 1);
        ++Quotient;
    }
    return Quotient;
}

/* Mantissa * 2^Exponent * 10^Power for any double and any Power that brings it to six or
   seven whole digits, as the exact fraction Mantissa * 5^Power * 2^(Exponent + Power),
   the negative powers going to the divisor. Cannot fail. */
Scaled ScaleExactly(uint64_t Mantissa, int Exponent, int Power) {
    Wide Dividend, Divisor;
    SetWide(&Dividend, Mantissa);
    SetWide(&Divisor, 1);
    MultiplyWideByPowerOfFive(Power >= 0 ? &Dividend : &Divisor, Power >= 0 ? Power : -Power);
    const int Twos = Exponent + Power;
    if (Twos != 0) ShiftWideLeft(Twos > 0 ? &Dividend : &Divisor, Twos > 0 ? Twos : -Twos);
    const int Normalise = __builtin_clz(Divisor.Limb[Divisor.Count - 1]);
    if (Normalise != 0) {
        ShiftWideLeft(&Dividend, Normalise);
        ShiftWideLeft(&Divisor, Normalise);
    }
    const uint32_t Whole = DivideWide(&Dividend, Divisor);
    if (Dividend.Count == 0) return {Whole, FractionZero};
    ShiftWideLeft(&Dividend, 1);
    const int Against = CompareWide(Dividend, Divisor);
    return {Whole, Against < 0 ? FractionBelowHalf : Against == 0 ? FractionHalf : FractionAboveHalf};
}

/* ---- From the binary value to six digits ---- */

/* Six digits from Value, the double's value times 10^(5 - Exponent), rounded to nearest
   with ties to even. A seventh whole digit (the exponent was one too low) is dropped into
   the fraction first; rounding up from 999999 gives 100000 and the next exponent. */
Decimal RoundToSixDigits(Scaled Value, int Exponent) {
    if (Value.Whole >= 1000000) {
        const uint32_t Dropped = Value.Whole % 10;
        Value.Whole /= 10;
        ++Exponent;
        if (Dropped != 5)
            Value.Rest = Dropped > 5 ? FractionAboveHalf
                       : Dropped != 0 || Value.Rest != FractionZero ? FractionBelowHalf : FractionZero;
        else
            Value.Rest = Value.Rest == FractionZero ? FractionHalf : FractionAboveHalf;
    }
    if (Value.Rest == FractionAboveHalf || (Value.Rest == FractionHalf && (Value.Whole & 1) != 0))
        ++Value.Whole;
    if (Value.Whole == 1000000) {
        Value.Whole = 100000;
        ++Exponent;
    }
    return {Value.Whole, Exponent};
}

/* The six digits of a finite, non-zero double of the given biased exponent and stored
   mantissa bits. A subnormal is first brought to a full 53-bit mantissa, so that the value
   is Mantissa * 2^Exponent with 2^52 <= Mantissa < 2^53. The decimal exponent estimated
   from the binary one is exact or one low; the scaling takes the quick way of the value's
   range (1e-21..1e19) or the exact path. */
Decimal ToDecimal(uint64_t Mantissa, int BiasedExponent) {
    int Exponent = BiasedExponent - 1075;
    if (BiasedExponent != 0) {
        Mantissa |= 1ull << 52;
    } else {
        Exponent = -1074;
        while ((Mantissa >> 52) == 0) {
            Mantissa <<= 1;
            --Exponent;
        }
    }
    const int Estimate = DecimalExponentOfPowerOfTwo(Exponent + 52);
    const int Power = 5 - Estimate;
    Scaled Value;
    const bool Quick = Power >= 0 ? ScaleByMultiplying(Mantissa, Exponent, Power, &Value)
                                  : ScaleByDividing(Mantissa, Exponent, -Power, &Value);
    if (!Quick) Value = ScaleExactly(Mantissa, Exponent, Power);
    return RoundToSixDigits(Value, Estimate);
}

/* ---- The text ---- */

/* Writes Zeros zeros and the digits of Digits (six of them, 100000..999999) at Out, with a
   point after the first Whole digits (1..6; 0 when they follow a point already written),
   leaving out the zeros that end the fraction and the point if no fraction is left. The
   leading zeros come out of the same loop as the digits (what is left of Digits is then
   0), so that no loop stores a constant. Writes nothing after the text; returns the
   position after it. */
char* WriteDigits(char* Out, uint32_t Digits, int Whole, int Zeros) {
    int Kept = 6;
    while (Kept > Whole && Digits % 10 == 0) {
        Digits /= 10;
        --Kept;
    }
    const bool Point = Kept > Whole && Whole > 0;
    const int Count = Zeros + Kept;
    for (int Place = Count - 1; Place >= 0; --Place) {
        Out[Place + (Point && Place >= Whole ? 1 : 0)] = static_cast<char>('0' + Digits % 10);
        Digits /= 10;
    }
    if (!Point) return Out + Count;
    Out[Whole] = '.';
    return Out + Count + 1;
}

/* "e", the sign and at least two digits of Exponent (-324..308). */
char* WriteExponent(char* Out, int Exponent) {
    *Out++ = 'e';
    *Out++ = Exponent < 0 ? '-' : '+';
    uint32_t Magnitude = static_cast<uint32_t>(Exponent < 0 ? -Exponent : Exponent);
    if (Magnitude >= 100) {
        *Out++ = static_cast<char>('0' + Magnitude / 100);
        Magnitude %= 100;
    }
    *Out++ = static_cast<char>('0' + Magnitude / 10);
    *Out++ = static_cast<char>('0' + Magnitude % 10);
    return Out;
}

/* Value as "%g" with six significant digits gives it: exponent form when the exponent is
   below -4 or at least 6, plain form otherwise ("0." and the zeros the exponent asks for
   before the digits when it is negative). */
char* WriteDecimal(char* Out, Decimal Value) {
    if (Value.Exponent < -4 || Value.Exponent >= 6)
        return WriteExponent(WriteDigits(Out, Value.Digits, 1, 0), Value.Exponent);
    if (Value.Exponent >= 0) return WriteDigits(Out, Value.Digits, Value.Exponent + 1, 0);
    Out[0] = '0';
    Out[1] = '.';
    return WriteDigits(Out + 2, Value.Digits, 0, -1 - Value.Exponent);
}

/* The three letters of Word. */
char* WriteWord(char* Out, const char* Word) {
    Out[0] = Word[0];
    Out[1] = Word[1];
    Out[2] = Word[2];
    return Out + 3;
}

/* The end of what to_chars wrote at Out; a text that did not fit in NumberTextLongest
   bytes (none can) gives the empty text rather than a cut one. */
char* TextEnd(char* Out, const std::to_chars_result& Written) {
    return Written.ec == std::errc() ? Written.ptr : Out;
}

}  // namespace

char* WriteLongText(char* Out, int32_t Value) {
    return TextEnd(Out, std::to_chars(Out, Out + NumberTextLongest, Value));
}

char* WriteFloatText(char* Out, double Value) {
    uint64_t Bits;
    __builtin_memcpy(&Bits, &Value, sizeof Bits);
    if ((Bits >> 63) != 0) *Out++ = '-';
    const int BiasedExponent = static_cast<int>(Bits >> 52) & 0x7FF;
    const uint64_t Mantissa = Bits & ((1ull << 52) - 1);
    if (BiasedExponent == 0x7FF) return WriteWord(Out, Mantissa != 0 ? "nan" : "inf");
    if (BiasedExponent == 0 && Mantissa == 0) {
        *Out = '0';
        return Out + 1;
    }
    return WriteDecimal(Out, ToDecimal(Mantissa, BiasedExponent));
}
