/* How a wilrun script fails: a syntax error (line and column), an error of wilrun's own
   (an unknown variable, a subscript out of range, a wrong argument), or an error result
   from the extender (its callback code and message). Thrown, caught per statement. */
#ifndef WILRUN_ERRORS_H
#define WILRUN_ERRORS_H

#include <cstdint>
#include <string>

namespace wilrun {

enum class FailureKind { Syntax, Runtime, Extender };

struct ScriptError {
    FailureKind Kind = FailureKind::Runtime;
    int Line = 0;     /* filled in by the statement runner when 0 */
    int Column = 0;   /* syntax errors only */
    int32_t Code = 0; /* extender errors only: the result callback's code */
    std::string What;
};

[[noreturn]] void SyntaxError(int Column, const std::string& What);
[[noreturn]] void RuntimeError(const std::string& What);
[[noreturn]] void ExtenderError(int32_t Code, const std::string& Message);

/* The line for standard error: "line 4, column 7: syntax error: ...",
   "line 4: error -1: 102:  Invalid array dimensions." or "line 4: ...". */
std::string FailureText(const ScriptError& E);

}  // namespace wilrun

#endif
