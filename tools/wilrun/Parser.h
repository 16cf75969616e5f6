/* Turns one script line into a statement. Grammar, one statement per line:
     statement  := (empty) | "Exit" | name "=" expression
                 | name "[" subscripts "]" "=" expression | expression
     expression := integer | float | string | name | name "[" subscripts "]"
                 | name "(" [expression {"," expression}] ")"
     subscripts := expression {"," expression}      (one to five) */
#ifndef WILRUN_PARSER_H
#define WILRUN_PARSER_H

#include <string>

#include "Syntax.h"

namespace wilrun {

/* The statement on line number LineNumber. Throws a syntax error naming the column. */
Statement ParseLine(const std::string& Line, int LineNumber);

}  // namespace wilrun

#endif
