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

/* A float as wilrun prints it, alone or in an array: "%g", with ".0" added where the text
   alone would read as a long ("1.0", "-0.0", but "1e+06", "inf"). */
std::string ValueFloatText(double F);

/* A string as a script writes it: in double quotes, each double quote doubled. */
std::string QuotedText(const std::string& S);

/* An array in braces, one pair per dimension: longs in decimal, floats as ValueFloatText,
   strings quoted, "(none)" for no value. Arrays of
   two or more dimensions put each slice of the first dimension on a line of its own. */
std::string ArrayText(const host::Interpreter& Host, const host::HostArray& A);

/* What an expression statement prints: the long, the float as ValueFloatText, the
   string's text, the array's form, or "(none)" for no value, as inside an array. */
std::string PrintedText(const host::Interpreter& Host, const Value& V);

}  // namespace wilrun

#endif
