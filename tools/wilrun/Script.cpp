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
            if (!S.Run(Each) || !Out.good()) break;
    } catch (const ScriptError& E) {
        Report(E, Out, Err);
        return 1;
    }
    Out.flush();
    return Out.good() ? 0 : 1;
}

namespace {

/* A line read at the prompt, without its line end. False at the end of input, which a
   console typing in binary shows as Ctrl+Z at the start of a line. *Ended: the line ended
   with a line end, not at the end of input (Ctrl+D in mid-line on a terminal). */
bool ReadPromptLine(std::istream& In, std::string* Line, bool* Ended) {
    if (!std::getline(In, *Line) || (!Line->empty() && (*Line)[0] == '\x1a')) return false;
    *Ended = !In.eof();
    if (!Line->empty() && Line->back() == '\r') Line->pop_back();
    return true;
}

}  // namespace

int RunPrompt(Session& S, std::istream& In, std::ostream& Out, std::ostream& Err) {
    std::string Line;
    bool Failed = false;
    for (int Number = 1; Out.good(); ++Number) {
        Out << "wilrun> " << std::flush;
        bool Ended = true;
        if (!ReadPromptLine(In, &Line, &Ended)) {
            Out << '\n';
            break;
        }
        if (!Ended) Out << '\n';
        try {
            if (!S.Run(ParseLine(Line, Number))) break;
        } catch (const ScriptError& E) {
            Report(E, Out, Err);
            Failed = true;
        }
        Out.flush();
    }
    Out.flush();
    return Failed || !Out.good() ? 1 : 0;
}

}  // namespace wilrun
