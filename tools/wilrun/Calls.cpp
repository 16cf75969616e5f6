/* Function calls: the host's own ArrDimension, and the extender's functions, found by name
   in the table the enumeration delivered, their arguments checked against the table's
   description and passed as value records (arrays as the script's own storage). */
#include <chrono>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "ArgumentMask.h"
#include "Elements.h"
#include "Errors.h"
#include "Session.h"
#include "SortTraceLine.h"
#include "ValueText.h"
#include "ZorbelStrings.h"

namespace wilrun {

namespace {

/* Argument kinds of the table's mask, decoded as the library decodes it. */
enum ArgumentKind { ArgLong = ARG_LONG, ArgString = ARG_STRING, ArgArray = ARG_ARRAY, ArgAny = ARG_ANY };

int KindOfArgument(const host::FunctionInfo& F, size_t Index) {
    return Index < static_cast<size_t>(MaskSlots) ? static_cast<int>(DeclaredKind(F.Mask, static_cast<int>(Index))) : ArgLong;
}

std::string Arguments(int Count) {
    return std::to_string(Count) + (Count == 1 ? " argument" : " arguments");
}

std::string Position(const Expr& E, size_t Index) {
    return "argument " + std::to_string(Index + 1) + " of " + E.Name;
}

/* The number of arguments the table allows: the low byte of param1 must be given, the
   high byte more may be. */
void CheckArgumentCount(const host::FunctionInfo& F, const Expr& E) {
    const int Required = RequiredArguments(F.Param1);
    const int Optional = OptionalArguments(F.Param1);
    const int Given = static_cast<int>(E.Parts.size());
    if (Given >= Required && Given <= Required + Optional) return;
    const std::string Allowed = Optional == 0 ? Arguments(Required)
                                              : std::to_string(Required) + " to " + Arguments(Required + Optional);
    RuntimeError(E.Name + " takes " + Allowed + ", " + std::to_string(Given) + " given");
}

/* An array passes as the script's own element storage: a sort reorders it in place. */
vipervariable ArrayRecord(const Expr& E, size_t Index, const Value& V) {
    if (V.Type != Kind::Array) RuntimeError(Position(E, Index) + " must be an array, not " + KindName(V.Type));
    return V.Array->Record();
}

/* A string, or a long or float as its printed text. */
vipervariable StringRecord(host::Interpreter& Host, const Expr& E, size_t Index, const Value& V) {
    if (V.Type == Kind::Array) RuntimeError(Position(E, Index) + " must be a string, not an array");
    if (V.Type == Kind::String && V.Stored) return Host.StoredString(V.Handle);
    return Host.String(V.Type == Kind::String ? V.Text : PrintedText(Host, V));
}

/* A long, or a string holding a decimal integer. */
vipervariable LongRecord(const Expr& E, size_t Index, const Value& V) {
    int32_t L = 0;
    if (!AsLong(V, &L)) RuntimeError(Position(E, Index) + " must be a long, not " + KindName(V.Type));
    return host::Interpreter::Long(L);
}

/* Any kind passes as it is. */
vipervariable AnyRecord(host::Interpreter& Host, const Value& V) {
    switch (V.Type) {
    case Kind::Long: return host::Interpreter::Long(V.Long);
    case Kind::Float: return host::Interpreter::Float(V.Float);
    case Kind::Array: return V.Array->Record();
    default: return V.Stored ? Host.StoredString(V.Handle) : Host.String(V.Text);
    }
}

}  // namespace

/* The name as the table spells it, found by the lower-cased name the enumeration gave; a
   name the list does not hold stays as it came. */
std::string SpelledName(const std::string& Delivered) {
    static const char* const Spellings[] = {TXT_FUNCTION_NAMES};
    for (const char* Name : Spellings)
        if (Lowered(Name) == Lowered(Delivered)) return Name;
    return Delivered;
}

std::string SignatureText(const host::FunctionInfo& F) {
    static const char* const KindNames[] = {"long", "string", "?", "array"};
    const int Required = F.Param1 & 0xFF;
    const int Total = Required + ((F.Param1 >> 8) & 0xFF);
    std::string Out = SpelledName(F.Name) + "(";
    for (int i = 0; i < Total; ++i) {
        const int Kind = KindOfArgument(F, static_cast<size_t>(i));
        if (i == Required) Out += " [";
        if (i > 0) Out += ", ";
        Out += Kind == ArgAny ? "long|float|string" : Kind < 4 ? KindNames[Kind] : "?";
    }
    return Out + (Total > Required ? "])" : ")");
}

std::string HelpText(const Session& S) {
    std::string Text = "functions of the extender:\n";
    for (const host::FunctionInfo& F : S.Functions()) Text += "  " + SignatureText(F) + "\n";
    return Text + "the host's own: ArrDimension(size1 [, ... size5]), ReadLines(path), WriteLines(array, path), "
                  "AddExtender(file); Exit leaves\n";
}

/* The host's own functions come first: an extender cannot replace them. */
Value Session::Call(const Expr& E) {
    const std::string Lower = Lowered(E.Name);
    if (Lower == "arrdimension") return ArrDimension(E);
    if (Lower == "readlines") return ReadLines(E);
    if (Lower == "writelines") return WriteLines(E);
    if (Lower == "addextender") return AddExtender(E);
    const host::FunctionInfo* F = FindFunction(E.Name);
    if (!F) RuntimeError("unknown function " + E.Name);
    return CallExtender(*F, E);
}

/* ArrDimension(d1 [, ... d5]): a new array of elements without value. */
Value Session::ArrDimension(const Expr& E) {
    if (E.Parts.empty() || E.Parts.size() > MaxSubscripts)
        RuntimeError("ArrDimension takes 1 to " + std::to_string(MaxSubscripts) + " arguments, " +
                     std::to_string(E.Parts.size()) + " given");
    uint16_t Sizes[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < E.Parts.size(); ++i) {
        int32_t Size = 0;
        const Value V = Evaluate(E.Parts[i]);
        if (!AsLong(V, &Size)) RuntimeError(Position(E, i) + " must be a long, not " + KindName(V.Type));
        if (Size < 0 || static_cast<size_t>(Size) > host::MaxDimensionSize)
            RuntimeError(Position(E, i) + " must be a size from 0 to " + std::to_string(host::MaxDimensionSize));
        Sizes[i] = static_cast<uint16_t>(Size);
    }
    if (!host::ArrayFits(Sizes, static_cast<uint8_t>(E.Parts.size())))
        RuntimeError("ArrDimension: more than " + std::to_string(host::MaxArrayElements) + " elements");
    return Value::OfArray(std::make_shared<host::HostArray>(
        Host, std::vector<uint16_t>(Sizes, Sizes + E.Parts.size())));
}

const host::FunctionInfo* Session::FindFunction(const std::string& Name) const {
    const std::string Wanted = Lowered(Name);
    for (const host::FunctionInfo& F : Table)
        if (Lowered(F.Name) == Wanted) return &F;
    return nullptr;
}

namespace {

/* Microseconds on a clock that only goes forward: the performance counter on Windows (the
   C++ runtime's steady clock follows the time of day there), the steady clock elsewhere. */
long long MicrosecondsNow() {
#if defined(_WIN32)
    LARGE_INTEGER Count, Frequency;
    QueryPerformanceCounter(&Count);
    QueryPerformanceFrequency(&Frequency);
    return static_cast<long long>(Count.QuadPart / Frequency.QuadPart * 1000000 +
                                  Count.QuadPart % Frequency.QuadPart * 1000000 / Frequency.QuadPart);
#else
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

/* A call's time as the trace prints it: " in 0.012 ms", to the microsecond. */
std::string CallTime(long long Micro) {
    const std::string Fraction = std::to_string(1000 + Micro % 1000).substr(1);
    return " in " + std::to_string(Micro / 1000) + "." + Fraction + " ms";
}

}  // namespace

/* Evaluates the arguments, calls the function once, in the extender that listed it, and
   takes the result that the callback copied. The argument values stay alive until the call
   has returned. */
Value Session::CallExtender(const host::FunctionInfo& F, const Expr& E) {
    CheckArgumentCount(F, E);
    std::vector<Value> Values;
    for (const Expr& Part : E.Parts) Values.push_back(Evaluate(Part));
    std::vector<vipervariable> Records;
    for (size_t i = 0; i < Values.size(); ++i) Records.push_back(ArgumentRecord(F, E, i, Values[i]));
    if (Tracing)
        Out << "trace: call " << F.Name << " (function " << F.Ident << ") with "
            << Arguments(static_cast<int>(Records.size())) << '\n';
    SortCallCopy SortCopy = Tracing ? CopySortCall(F, Records) : SortCallCopy();
    Host.Library = Libraries[Owners[static_cast<size_t>(&F - Table.data())]];
    const long long Start = MicrosecondsNow();
    const host::Result R = Host.Call(F.Ident, Records);
    const long long Took = MicrosecondsNow() - Start;
    if (Tracing) Out << "trace: WILExtender2 returned " << R.Returned << CallTime(Took) << '\n';
    if (Tracing) Out << SortTraceLine(Host, SortCopy, Records);
    if (!R.Refused.empty()) RuntimeError(E.Name + ": the host refused the result: " + R.Refused);
    return ResultValue(R);
}

/* The value record for argument Index, converted as the table's kind for it asks. */
vipervariable Session::ArgumentRecord(const host::FunctionInfo& F, const Expr& E, size_t Index,
                                      const Value& V) {
    if (V.Type == Kind::None) RuntimeError(Position(E, Index) + " has no value");
    switch (KindOfArgument(F, Index)) {
    case ArgArray: return ArrayRecord(E, Index, V);
    case ArgString: return StringRecord(Host, E, Index, V);
    case ArgLong: return LongRecord(E, Index, V);
    default: return AnyRecord(Host, V);
    }
}

/* An array result: a new array value on the storage and dimensions the callback copied. */
Value Session::ArrayResult(const host::Result& R) {
    auto A = std::make_shared<host::HostArray>(Host, std::vector<uint16_t>());
    std::memcpy(A->WDim, R.WDim, sizeof A->WDim);
    A->CDims = R.CDims;
    A->CFlags = R.CFlags;
    A->Elements = R.Elements;
    return Value::OfArray(A);
}

/* The result as the callback copied it: an error stops the script. */
Value Session::ResultValue(const host::Result& R) {
    if (R.Callbacks != 1)
        RuntimeError("the extender called back " + std::to_string(R.Callbacks) + " times instead of once");
    if (R.IsError()) ExtenderError(R.Code, R.Text);
    switch (R.Type()) {
    case WIL_LONG: return Value::OfLong(R.Record.x);
    case WIL_FLOAT: return Value::OfFloat(R.Record.flt);
    case WIL_STRING: return Value::OfStored(Host.StringOf(R.TextHandle), R.TextHandle);
    case WIL_ARRAY: return ArrayResult(R);
    default: RuntimeError("the extender returned a value of unknown type " + std::to_string(R.Type()));
    }
}

}  // namespace wilrun
