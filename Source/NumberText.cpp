/* Number texts through std::to_chars, which is specified as printf in the C locale and
   touches neither the C runtime's formatting nor the locale. */
#include "NumberText.h"

#include <charconv>
#include <system_error>

namespace {

/* Ends the text that to_chars wrote into Out; a text that did not fit (none can, in
   NumberTextSize bytes) becomes the empty text rather than an unterminated one. */
int Terminate(char* Out, const std::to_chars_result& Written) {
    if (Written.ec != std::errc()) {
        Out[0] = 0;
        return 0;
    }
    *Written.ptr = 0;
    return static_cast<int>(Written.ptr - Out);
}

}  // namespace

int LongText(char* Out, int32_t Value) {
    return Terminate(Out, std::to_chars(Out, Out + NumberTextSize - 1, Value));
}

int FloatText(char* Out, double Value) {
    return Terminate(Out, std::to_chars(Out, Out + NumberTextSize - 1, Value,
                                        std::chars_format::general, 6));
}
