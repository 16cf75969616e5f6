/* Running a whole script, or a prompt that runs each line as it is typed. */
#ifndef WILRUN_SCRIPT_H
#define WILRUN_SCRIPT_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Session.h"

namespace wilrun {

/* The lines of Text, split at line feeds, each without a trailing carriage return. */
std::vector<std::string> SplitLines(const std::string& Text);

/* Parses every line of Text, then runs the statements in order. A syntax error anywhere,
   also after an Exit, stops before anything runs, and its line says so (CheckedFirstText
   after it); a failure while running stops there. Either is reported on Err (Out flushed
   first, so the two keep their order). Output that cannot be written stops the script too.
   Returns the exit status: 0, or 1 after a failure or when Out failed. */
extern const char* const CheckedFirstText;

int RunScript(Session& S, const std::string& Text, std::ostream& Out, std::ostream& Err);

/* Prompts on Out, reads a line from In and runs it, until Exit or the end of input (or a
   line that begins with Ctrl+Z), or until Out cannot be written. "help" alone lists the
   functions. A failure is reported on Err and the prompt goes on, variables kept. A line
   that the end of input ended instead of a line end (Ctrl+D in mid-line) gets its line end
   on Out before its result. Returns 1 when a line failed or Out did, else 0. */
int RunPrompt(Session& S, std::istream& In, std::ostream& Out, std::ostream& Err);

}  // namespace wilrun

#endif
