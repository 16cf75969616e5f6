/* Number texts through std::to_chars, which is specified as printf in the C locale and
   touches neither the C runtime's formatting nor the locale. */
#include "NumberText.h"

#include <charconv>
#include <system_error>

namespace {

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
    return TextEnd(Out, std::to_chars(Out, Out + NumberTextLongest, Value,
                                      std::chars_format::general, 6));
}
