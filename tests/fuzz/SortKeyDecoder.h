/* Keys for the sort fuzzer, decoded from its input: every element kind the sort compares,
   with the values where its rules turn (the ends of a long, NaN, -0 and the infinities,
   numeric texts with blanks, signs and values that wrap, trailing spaces, control bytes,
   letters of both cases and the bytes from 0x80 that fold), and odd type bits. */
#ifndef ZORBEL_FUZZ_SORT_KEY_DECODER_H
#define ZORBEL_FUZZ_SORT_KEY_DECODER_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "FuzzInput.h"

namespace fuzz {

/* One key: the element's type bits and the values of its fields. Text holds no zero byte,
   so the host's text of it is the whole of it. */
struct KeySpec {
    int32_t Type = 0;
    int32_t Ax = 0;
    double Aflt = 0;
    std::string Text;
};

inline int32_t SpecialLong(Input& In) {
    static const int32_t Values[] = {0, 1, -1, 2, 9, 10, 11, -12, 100, INT32_MAX, INT32_MIN,
                                     INT32_MAX - 1, INT32_MIN + 1, 65535, -65536};
    const uint8_t Pick = In.U8();
    return Pick < 2 * sizeof Values / sizeof Values[0] ? Values[Pick % (sizeof Values / sizeof Values[0])]
                                                        : In.AnyLong();
}

inline double SpecialFloat(Input& In) {
    const double Inf = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    static const double Values[] = {0.0, -0.0, NaN, -NaN, Inf, -Inf, 0.5, -1.5, 1e300, -1e-300,
                                    std::numeric_limits<double>::denorm_min(), 2147483647.0,
                                    -2147483648.0, 2147483648.0, 9.5, 10.0, 1e-320};
    const uint8_t Pick = In.U8();
    const size_t Count = sizeof Values / sizeof Values[0];
    if (Pick < Count) return Values[Pick];
    if (Pick < 192) return static_cast<double>(SpecialLong(In)); /* equal to a long */
    if (Pick < 224) return SpecialLong(In) + 0.5;
    return In.F64();
}

/* A byte of no value: the input's, with 0 read as 1 (a text ends at its first zero). */
inline char TextByte(uint8_t B) { return static_cast<char>(B ? B : 1); }

/* Bytes where the comparison turns: blanks, controls, digits, signs, letters of both cases,
   the underscore, and the bytes from 0x80 that fold or look as if they should. */
inline char InterestingByte(uint8_t B) {
    static const char Bytes[] = " \t\x01\x1f" "09+-aAzZ_bB~\x7f" "\x8a\x9a\x8c\x9c\x8e\x9e\x9f\xff"
                                "\xc0\xe0\xd6\xf6\xd7\xf7\xd8\xf8\xde\xfe\xdf\x80";
    return Bytes[B % (sizeof Bytes - 1)];
}

/* A numeric text or one byte off it: blanks, a sign, digits (enough to wrap), and now and
   then a stray byte at the end. */
inline std::string NumericText(Input& In) {
    const uint8_t Form = In.U8();
    std::string Text(Form % 3, ' ');
    if (Form & 0x04) Text += Form & 0x08 ? '-' : '+';
    const int Digits = In.U8() % 13;
    const uint8_t First = In.U8();
    for (int i = 0; i < Digits; ++i) Text += static_cast<char>('0' + (i == 0 ? First : In.U8()) % 10);
    if (Form & 0x10) Text += Form & 0x20 ? ' ' : InterestingByte(In.U8());
    if ((Form & 0xC0) == 0xC0) Text = std::to_string(SpecialLong(In)); /* the text of a long */
    return Text;
}

inline std::string ShortText(Input& In, bool Interesting) {
    std::string Text;
    const int Length = In.U8() % 9;
    for (int i = 0; i < Length; ++i) Text += Interesting ? InterestingByte(In.U8()) : TextByte(In.U8());
    return Text;
}

inline KeySpec DecodeKey(Input& In) {
    KeySpec K;
    const uint8_t Kind = In.U8();
    switch (Kind % 8) {
        case 0: K.Type = static_cast<int32_t>(In.U8() & ~0x23) | (Kind & 0x80 ? WIL_ARRAY : 0); break;
        case 1: K.Type = WIL_LONG; K.Ax = SpecialLong(In); break;
        case 2: K.Type = WIL_FLOAT; K.Aflt = SpecialFloat(In); break;
        case 3: K.Type = WIL_STRING; K.Text = ShortText(In, false); break;
        case 4: K.Type = WIL_STRING; K.Text = NumericText(In); break;
        case 5: K.Type = WIL_STRING; K.Text = ShortText(In, true); break;
        case 6: /* a text and trailing blanks */
            K.Type = WIL_STRING;
            K.Text = ShortText(In, true) + std::string(In.U8() % 4, ' ');
            break;
        default: { /* several kinds' bits at once: the string bit wins, then the long's */
            static const int32_t Bits[] = {0x03, 0x22, 0x21, 0x23, -1, 0x102, 0x120, 0x101};
            K.Type = Bits[(Kind >> 3) % 8];
            K.Ax = SpecialLong(In);
            K.Aflt = SpecialFloat(In);
            if (K.Type & WIL_STRING) K.Text = NumericText(In);
            break;
        }
    }
    return K;
}

}  // namespace fuzz

#endif
