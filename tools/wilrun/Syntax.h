/* The parsed form of a script line: one statement, whose expressions are literals,
   variables, element reads and function calls. */
#ifndef WILRUN_SYNTAX_H
#define WILRUN_SYNTAX_H

#include <string>
#include <vector>

#include "Value.h"

namespace wilrun {

struct Expr {
    enum Form { Literal, Variable, Element, Call } Is = Literal;
    Value Constant;          /* Literal */
    std::string Name;        /* Variable, Element (the array), Call (the function) */
    std::vector<Expr> Parts; /* Element: the subscripts; Call: the arguments */
};

struct Statement {
    /* Help: "help" alone on a line, which lists the functions (a variable named help is
       still assigned and read in expressions). */
    enum Form { Empty, Assign, AssignElement, Show, Exit, Help } Is = Empty;
    int Line = 0;
    std::string Name;              /* Assign, AssignElement: the variable */
    std::vector<Expr> Subscripts;  /* AssignElement */
    Expr Expression;               /* Assign, AssignElement: the value; Show: what to print */
};

/* Most subscripts an element reference can have: arrays have at most five dimensions. */
constexpr size_t MaxSubscripts = 5;

/* Most calls and element reads one expression may nest inside each other: parsing and
   running an expression recurse once per level, and this keeps both far from the end of
   the stack on every build. */
constexpr int MaxNesting = 100;

}  // namespace wilrun

#endif
