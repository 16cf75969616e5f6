/* A value of a wilrun script: a long, a float, a string, an array, or nothing (an array
   element that was never given a value). An array lives in the interpreter stand-in as a
   HostArray and is shared by every variable that holds it, so a function that reorders an
   array in place changes what all of them see. A string is either the value's own text (a
   literal, a number's printed text) or one of the interpreter's stored strings (an element's,
   a function's result), which the value refers to by its handle without a copy: the store
   keeps every string until wilrun exits, so a long text is held once however often it is
   assigned. */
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
    std::string Text;                 /* a string of the value's own */
    const std::string* Stored = nullptr; /* else the stored string it refers to */
    uint32_t Handle = 0;              /* and its handle */
    std::shared_ptr<host::HostArray> Array;

    /* The string's text, wherever it is held. */
    const std::string& StringText() const { return Stored ? *Stored : Text; }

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
    /* The stored string Text with its Handle (Text stays valid as long as the store). */
    static Value OfStored(const std::string* Text, uint32_t H) {
        Value V;
        V.Type = Kind::String;
        V.Stored = Text;
        V.Handle = H;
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
