/* Printed forms of longs, floats, strings and arrays. */
#include "ValueText.h"

#include "Elements.h"
#include "NumberText.h"

namespace wilrun {

std::string LongText(int32_t L) {
    char Digits[NumberTextLongest];
    // The writer's return value is the length of the string, so the buffer needs no terminating
    // zero.
    return std::string(Digits, WriteLongText(Digits, L));
}

std::string FloatText(double F) {
    char Digits[NumberTextLongest];
    return std::string(Digits, WriteFloatText(Digits, F));
}

std::string ValueFloatText(double F) {
    const std::string Text = FloatText(F);
    // A text of nothing but digits and minus signs would read back as a long: 3 gives "3" and
    // becomes "3.0", while "2.5" and "1e+20" hold another character and stay.
    return Text.find_first_not_of("-0123456789") == std::string::npos ? Text + ".0" : Text;
}

std::string QuotedText(const std::string& S) {
    std::string Out = "\"";
    for (char C : S) {
        if (C == '"') Out += '"';
        Out += C;
    }
    return Out + "\"";
}

namespace {

std::string ElementText(const host::Interpreter& Host, const host::HostArray& A, size_t Index) {
    const arrayvariable& E = A[Index];
    switch (ElementKind(E)) {
    case Kind::String: {
        const std::string* Text = Host.StringOf(E.Astrptr);
        // A handle the host does not know gives a null pointer; its number is printed instead, so
        // a damaged array can still be shown.
        return Text ? QuotedText(*Text) : "(unknown handle " + LongText(static_cast<int32_t>(E.Astrptr)) + ")";
    }
    case Kind::Long: return LongText(E.Ax);
    case Kind::Float: return ValueFloatText(E.Aflt);
    default: return "(none)";
    }
}

/* The slice of dimension Dim that begins at element Start, in braces. Slices of the first
   dimension go on lines of their own when there are further dimensions. */
void AppendSlice(std::string* Out, const host::Interpreter& Host, const host::HostArray& A,
                 unsigned Dim, size_t Start) {
    const bool Last = Dim + 1 == CountedDims(A);
    // Step is the distance in elements between neighbouring slices. In a 2 by 3 array it is 3 for
    // the first dimension, so the second row starts at element 3 and the recursion prints elements
    // 3 to 5.
    const size_t Step = SliceSize(A, Dim);
    *Out += '{';
    for (size_t i = 0; i < A.WDim[Dim]; ++i) {
        // Only the outermost of several dimensions breaks lines; the space after the line feed
        // sets the next brace under the first inner one, as in "{{1, 2}," above " {3, 4}}".
        if (i > 0) *Out += (Dim == 0 && !Last) ? ",\n " : ", ";
        if (Last) *Out += ElementText(Host, A, Start + i);
        else AppendSlice(Out, Host, A, Dim + 1, Start + i * Step);
    }
    *Out += '}';
}

}  // namespace

std::string ArrayText(const host::Interpreter& Host, const host::HostArray& A) {
    std::string Out;
    AppendSlice(&Out, Host, A, 0, 0);
    return Out;
}

std::string PrintedText(const host::Interpreter& Host, const Value& V) {
    switch (V.Type) {
    case Kind::Long: return LongText(V.Long);
    case Kind::Float: return ValueFloatText(V.Float);
    case Kind::String: return V.StringText();
    case Kind::Array: return ArrayText(Host, *V.Array);
    default: return "(none)";
    }
}

}  // namespace wilrun
