/* Whole scripts and the interactive prompt. */
#include "Script.h"

#include "Errors.h"
#include "Parser.h"

namespace wilrun {

std::vector<std::string> SplitLines(const std::string& Text) {
    std::vector<std::string> Lines;
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos) End = Text.size();
        std::string Line = Text.substr(Start, End - Start);
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        Lines.push_back(Line);
        Start = End + 1;
    }
    return Lines;
}

namespace {

void Report(const ScriptError& E, std::ostream& Out, std::ostream& Err) {
    Out.flush();
    Err << FailureText(E) << std::endl;
}

std::vector<Statement> ParseAll(const std::vector<std::string>& Lines) {
    std::vector<Statement> Statements;
    for (size_t i = 0; i < Lines.size(); ++i)
        Statements.push_back(ParseLine(Lines[i], static_cast<int>(i) + 1));
    return Statements;
}

}  // namespace

int RunScript(Session& S, const std::string& Text, std::ostream& Out, std::ostream& Err) {
    try {
        for (const Statement& Each : ParseAll(SplitLines(Text)))
            if (!S.Run(Each)) break;
    } catch (const ScriptError& E) {
        Report(E, Out, Err);
        return 1;
    }
    Out.flush();
    return 0;
}

int RunPrompt(Session& S, std::istream& In, std::ostream& Out, std::ostream& Err) {
    std::string Line;
    for (int Number = 1;; ++Number) {
        Out << "wilrun> " << std::flush;
        if (!std::getline(In, Line)) {
            Out << '\n';
            break;
        }
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        try {
            if (!S.Run(ParseLine(Line, Number))) break;
        } catch (const ScriptError& E) {
            Report(E, Out, Err);
        }
        Out.flush();
    }
    return 0;
}

}  // namespace wilrun
