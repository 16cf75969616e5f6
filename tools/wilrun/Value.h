/* A value of a wilrun script: a long, a float, a string, an array, or nothing (an array
   element that was never given a value). An array lives in the interpreter stand-in as a
   HostArray and is shared by every variable that holds it, so a function that reorders an
   array in place changes what all of them see. */
#ifndef WILRUN_VALUE_H
#define WILRUN_VALUE_H

#include <cstdint>
#include <memory>
#include <string>

#include "Interpreter.h"

namespace wilrun {

enum class Kind { None, Long, Float, String, Array };

struct Value {
    Kind Type = Kind::None;
    int32_t Long = 0;
    double Float = 0;
    std::string Text;
    std::shared_ptr<host::HostArray> Array;

    static Value OfLong(int32_t L) {
        Value V;
        V.Type = Kind::Long;
        V.Long = L;
        return V;
    }
    static Value OfFloat(double F) {
        Value V;
        V.Type = Kind::Float;
        V.Float = F;
        return V;
    }
    static Value OfString(const std::string& S) {
        Value V;
        V.Type = Kind::String;
        V.Text = S;
        return V;
    }
    static Value OfArray(std::shared_ptr<host::HostArray> A) {
        Value V;
        V.Type = Kind::Array;
        V.Array = std::move(A);
        return V;
    }
};

/* "a long", "a float", "a string", "an array" or "no value", for messages. */
const char* KindName(Kind K);

/* A long, or a string that holds nothing but a decimal integer (an optional minus sign and
   digits, within the range of a long), read as a long. False for anything else. */
bool AsLong(const Value& V, int32_t* Out);

}  // namespace wilrun

#endif
