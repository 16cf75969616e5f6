/* Raising and describing script failures. */
#include "Errors.h"

namespace wilrun {

void SyntaxError(int Column, const std::string& What) {
    ScriptError E;
    E.Kind = FailureKind::Syntax;
    E.Column = Column;
    E.What = What;
    throw E;
}

void RuntimeError(const std::string& What) {
    ScriptError E;
    E.Kind = FailureKind::Runtime;
    E.What = What;
    throw E;
}

void ExtenderError(int32_t Code, const std::string& Message) {
    ScriptError E;
    E.Kind = FailureKind::Extender;
    E.Code = Code;
    E.What = Message;
    throw E;
}

std::string FailureText(const ScriptError& E) {
    const std::string Where = "line " + std::to_string(E.Line);
    switch (E.Kind) {
    case FailureKind::Syntax:
        return Where + ", column " + std::to_string(E.Column) + ": syntax error: " + E.What;
    case FailureKind::Extender:
        return Where + ": error " + std::to_string(E.Code) + ": " + E.What;
    default:
        return Where + ": " + E.What;
    }
}

}  // namespace wilrun
