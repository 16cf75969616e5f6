/* Raising and describing script failures. */
#include "Errors.h"

namespace wilrun {

namespace {

// Builds each ScriptError and throws it by value. The public raisers pass 0 for a column or code
// that their kind lacks. Line stays 0 here, so a catcher must set it before FailureText puts it in
// the message.
[[noreturn]] void Raise(FailureKind Kind, int Column, int32_t Code, const std::string& What) {
    ScriptError E;
    E.Kind = Kind;
    E.Column = Column;
    E.Code = Code;
    E.What = What;
    throw E;
}

}  // namespace

void SyntaxError(int Column, const std::string& What) { Raise(FailureKind::Syntax, Column, 0, What); }

void RuntimeError(const std::string& What) { Raise(FailureKind::Runtime, 0, 0, What); }

void ExtenderError(int32_t Code, const std::string& Message) {
    Raise(FailureKind::Extender, 0, Code, Message);
}

std::string FailureText(const ScriptError& E) {
    const std::string Where = "line " + std::to_string(E.Line);
    switch (E.Kind) {
    case FailureKind::Syntax:
        return Where + ", column " + std::to_string(E.Column) + ": syntax error: " + E.What;
    case FailureKind::Extender:
        return Where + ": error " + std::to_string(E.Code) + ": " + E.What;
    // Runtime errors land here, without column or code.
    default:
        return Where + ": " + E.What;
    }
}

}  // namespace wilrun
