/* The printed forms of script values. Numbers are written without the C runtime's
   formatted printing, so that the Windows build and the native one print the same text. */
#ifndef WILRUN_VALUE_TEXT_H
#define WILRUN_VALUE_TEXT_H

#include <cstdint>
#include <string>

#include "Value.h"

namespace wilrun {

/* Decimal text of a long. */
std::string LongText(int32_t L);

/* The text that "%g" gives: six significant digits, trailing zeros dropped, exponent form
   (at least two exponent digits) below 1e-4 and from 1e6 up. */
std::string FloatText(double F);

/* A string as a script writes it: in double quotes, each double quote doubled. */
std::string QuotedText(const std::string& S);

/* An array in braces, one pair per dimension: longs in decimal, floats by "%g" with ".0"
   added where that would read as a long, strings quoted, "(none)" for no value. Arrays of
   two or more dimensions put each slice of the first dimension on a line of its own. */
std::string ArrayText(const host::Interpreter& Host, const host::HostArray& A);

/* What an expression statement prints: the long, the float, the string's text, or the
   array's form. No value prints nothing (the empty text). */
std::string PrintedText(const host::Interpreter& Host, const Value& V);

}  // namespace wilrun

#endif
