/* Whole scripts and the interactive prompt. */
#include "Script.h"

#include "Errors.h"
#include "Parser.h"

namespace wilrun {

const char* const CheckedFirstText = "nothing ran: a script is checked whole before it runs";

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
    std::vector<Statement> Statements;
    try {
        Statements = ParseAll(SplitLines(Text));
    } catch (const ScriptError& E) {
        Out.flush();
        Err << FailureText(E) << "; " << CheckedFirstText << std::endl;
        return 1;
    }
    try {
        for (const Statement& Each : Statements)
            if (!S.Run(Each)) break;
    } catch (const ScriptError& E) {
        Report(E, Out, Err);
        return 1;
    }
    Out.flush();
    return 0;
}

namespace {

/* "help" alone on a line, in any case. */
bool IsHelpWord(const std::string& Line) {
    const size_t First = Line.find_first_not_of(" \t");
    const size_t Last = Line.find_last_not_of(" \t");
    return First != std::string::npos && Lowered(Line.substr(First, Last - First + 1)) == "help";
}

/* The prompt's help: every function the extender listed, with its arguments, and the
   host's own. */
void ShowHelp(const Session& S, std::ostream& Out) {
    Out << "functions of the extender:\n";
    for (const host::FunctionInfo& F : S.Functions()) Out << "  " << SignatureText(F) << '\n';
    Out << "the host's own: ArrDimension(size1 [, ... size5]); Exit leaves\n";
}

/* A line read at the prompt, without its line end. False at the end of input, which a
   console typing in binary shows as Ctrl+Z at the start of a line. */
bool ReadPromptLine(std::istream& In, std::string* Line) {
    if (!std::getline(In, *Line) || (!Line->empty() && (*Line)[0] == '\x1a')) return false;
    if (!Line->empty() && Line->back() == '\r') Line->pop_back();
    return true;
}

}  // namespace

int RunPrompt(Session& S, std::istream& In, std::ostream& Out, std::ostream& Err) {
    std::string Line;
    for (int Number = 1;; ++Number) {
        Out << "wilrun> " << std::flush;
        if (!ReadPromptLine(In, &Line)) {
            Out << '\n';
            break;
        }
        if (IsHelpWord(Line)) {
            ShowHelp(S, Out);
            continue;
        }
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
