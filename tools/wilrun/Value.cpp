/* Names of value kinds, and reading a value as a long. */
#include "Value.h"

#include <charconv>

namespace wilrun {

const char* KindName(Kind K) {
    switch (K) {
    case Kind::Long: return "a long";
    case Kind::Float: return "a float";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    default: return "no value";
    }
}

bool AsLong(const Value& V, int32_t* Out) {
    if (V.Type == Kind::Long) {
        *Out = V.Long;
        return true;
    }
    if (V.Type != Kind::String || V.StringText().empty()) return false;
    const std::string& Text = V.StringText();
    const char* End = Text.data() + Text.size();
    const std::from_chars_result R = std::from_chars(Text.data(), End, *Out);
    return R.ec == std::errc() && R.ptr == End;
}

}  // namespace wilrun
