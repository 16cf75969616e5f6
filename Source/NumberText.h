/* The texts of numbers in a joined list: a long as "%d" and a double as "%g" (six
   significant digits) give them in the C locale, whatever the C runtime or the process's
   locale would write. No printf-family call is made; a double's text calls nothing but
   the compiler's own 64-bit division helpers. */
#ifndef ZORBEL_NUMBER_TEXT_H
#define ZORBEL_NUMBER_TEXT_H

#include <cstdint>

/* The longest text of either kind: "-1.23457e+308" has 13 characters (a long's longest,
   "-2147483648", has 11; "-inf" and "-nan" have 4). */
constexpr int NumberTextLongest = 13;

/* Writes the decimal text of Value at Out, which has room for NumberTextLongest bytes;
   writes nothing beyond the text, no zero byte either. Returns the position after it. */
char* WriteLongText(char* Out, int32_t Value);

/* Writes Value at Out as "%g" gives it (six significant digits, correctly rounded from the
   double's exact value with ties to even, trailing zeros and point dropped, exponent form
   below 1e-4 and from 1e6 on with at least two exponent digits; "-0", "inf", "-inf", "nan",
   and "-nan" for a NaN whose sign bit is set), within NumberTextLongest bytes and without
   a zero byte, writing nothing after the text. Returns the position after the text. */
char* WriteFloatText(char* Out, double Value);

#endif
