/* wilrun's parts: number texts, tokens, statements, and sessions run against the real
   library (both builds), with printed output and failures checked exactly; the host's
   limits and refusals, the command line, script encodings and the prompt. */
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <regex>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "CommandLine.h"
#include "Errors.h"
#include "Lexer.h"
#include "Parser.h"
#include "Script.h"
#include "Session.h"
#include "TestHost.h"
#include "TextFiles.h"
#include "ValueText.h"

using namespace wilrun;

namespace {

/* Text with each call's time (" in 0.012 ms") as " in T ms", the same in every run. */
std::string WithoutTimes(const std::string& Text) {
    // The pattern is compiled once, on the first call. It wants exactly three decimals, so a time
    // printed in any other form stays in the text and makes the comparison fail.
    static const std::regex Time(" in [0-9]+\\.[0-9]{3} ms");
    return std::regex_replace(Text, Time, " in T ms");
}

// Serves both float tests; the same Value can have a different Expected in each, as 3.0-like
// values print without a point through FloatText and with one through ValueFloatText.
struct FloatCase {
    double Value;
    const char* Expected;
};

// Six significant digits with trailing zeros dropped, and an exponent below 1e-4 or from 1e6 up.
// The exponent is chosen after rounding: 999999.5 rounds to seven digits and so prints as 1e+06,
// while 0.1 + 0.2 loses its error in the 17th digit and prints as 0.3.
TEST(WilrunText, FloatsPrintAsPercentG) {
    const FloatCase Cases[] = {
        {1e6, "1e+06"},        {0.0001, "0.0001"},   {0.00001, "1e-05"},   {3.0, "3"},
        {2.5, "2.5"},          {100000.0, "100000"}, {123456789.0, "1.23457e+08"},
        {1.0 / 3, "0.333333"}, {-0.0, "-0"},         {1e100, "1e+100"},    {-1.5e-300, "-1.5e-300"},
        {999999.5, "1e+06"},   {0.1 + 0.2, "0.3"},   {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const FloatCase& C : Cases) EXPECT_EQ(C.Expected, FloatText(C.Value)) << "value " << C.Value;
}

// A ".0" is added only where the %g text is a sign and digits alone: 100000.0 gives "100000.0",
// but 1e6 already has its exponent and inf is no number a long could be. The sign of -0.0 must
// survive as well.
TEST(WilrunText, FloatValuesPrintWithAPointWhereTheyWouldReadAsLongs) {
    const FloatCase Cases[] = {
        {1.0, "1.0"},       {-0.0, "-0.0"},       {0.0, "0.0"},       {2.5, "2.5"},
        {100000.0, "100000.0"}, {-42.0, "-42.0"}, {1e6, "1e+06"},     {1e-5, "1e-05"},
        {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const FloatCase& C : Cases) EXPECT_EQ(C.Expected, ValueFloatText(C.Value)) << "value " << C.Value;
}

// INT_MIN has no positive counterpart in an int, so a conversion that negates first would overflow
// here. Quoted text doubles an inner quote, which is the form the lexer reads back as one quote.
TEST(WilrunText, LongsAndQuotedStrings) {
    EXPECT_EQ("-2147483648", LongText(INT_MIN));
    EXPECT_EQ("0", LongText(0));
    EXPECT_EQ("\"a\"\"b\"", QuotedText("a\"b"));
    EXPECT_EQ("\"\"", QuotedText(""));
}

/* Kinds and values of the tokens of a line, in one text: "N:ArraySort L:5 S:x ( )". */
std::string TokenSummary(const std::string& Line) {
    std::string Out;
    // The closing End token prints its column, so a summary also proves how much of the line was
    // consumed: "a = ArraySort(b, 1)" has 19 characters and ends in $20. With a comment the End
    // token stands at the semicolon, column 6 in "f(1) ; a comment".
    for (const Token& T : Tokenize(Line)) {
        if (!Out.empty()) Out += ' ';
        switch (T.Kind) {
        case TokenKind::Name: Out += "N:" + T.Text; break;
        case TokenKind::Long: Out += "L:" + LongText(T.Long); break;
        case TokenKind::Float: Out += "F:" + FloatText(T.Float); break;
        case TokenKind::String: Out += "S:" + T.Text; break;
        case TokenKind::End: Out += "$" + std::to_string(T.Column); break;
        // Describe wraps a punctuation mark in quotes, as in '(', so the character at index 1 is
        // the mark itself.
        default: Out += Describe(T).substr(1, 1);
        }
    }
    return Out;
}

struct LexCase {
    const char* Line;
    const char* Expected;
};

// A minus sign belongs to the number it touches, which is how -2147483648 can be read although
// 2147483648 is out of range. Digits may be absent on one side of the point (".5", "1."), either
// quote may hold the other kind, and a tab counts as one column.
TEST(WilrunLexer, TokensOfALine) {
    const LexCase Cases[] = {
        {"a = ArraySort(b, 1)", "N:a = N:ArraySort ( N:b , L:1 ) $20"},
        {"x[1, 2] = -7", "N:x [ L:1 , L:2 ] = L:-7 $13"},
        {"1.5 -2.5e3 .5 1. -.25 6.02E+23", "F:1.5 F:-2500 F:0.5 F:1 F:-0.25 F:6.02e+23 $31"},
        {"-2147483648 2147483647", "L:-2147483648 L:2147483647 $23"},
        {"\"a;b\" 'it''s' \"say \"\"hi\"\"\" ''", "S:a;b S:it's S:say \"hi\" S: $30"},
        {"\"'\" '\"'", "S:' S:\" $8"},
        {"f(1) ; a comment ( with \"junk", "N:f ( L:1 ) $6"},
        {"   ", "$4"},
        {"\tName_2\t", "N:Name_2 $9"},
    };
    for (const LexCase& C : Cases) EXPECT_EQ(C.Expected, TokenSummary(C.Line)) << "line: " << C.Line;
}

// Shared by the lexer's and the parser's error tests. Column counts from 1, and What is the bare
// message without the "line, column" text that FailureText puts before it.
struct ErrorCase {
    const char* Line;
    int Column;
    const char* What;
};

/* The failure that Run throws; a failure of the test, and an empty one, when none is. */
template <typename Action>
ScriptError FailureOf(const char* Line, Action Run) {
    // Only ScriptError is caught; any other exception leaves this function and is reported by the
    // test framework as a failure of the test. Line serves only as the label of the message and is
    // not itself run.
    try {
        Run();
    } catch (const ScriptError& E) {
        return E;
    }
    ADD_FAILURE() << "no error for: " << Line;
    // The empty error lets the caller go on to its own checks and to the next case of its table,
    // instead of ending the whole test at the first line that was wrongly accepted.
    return ScriptError();
}

// The column is that of the token's first character, not of the place where reading stopped: the
// open string in x = "abc is reported at 5. An exponent is accepted only after a point, so 1e5 is
// malformed while 1.0e309 has the right form and fails by its value. A float too small to hold,
// 1.0e-400, is refused rather than turned into zero.
TEST(WilrunLexer, SyntaxErrorsNameTheColumn) {
    const ErrorCase Cases[] = {
        {"x = \"abc", 5, "string not closed"},
        {"x = 'it''s", 5, "string not closed"},
        {"x = 2147483648", 5, "integer out of range"},
        {"x = -2147483649", 5, "integer out of range"},
        {"x = 1e999.0", 5, "malformed number"},
        {"x = 1.0e999", 5, "float out of range"},
        {"x = 1.0e309", 5, "float out of range"},
        {"x = -1.0e309", 5, "float out of range"},
        {"x = 1.0e-400", 5, "float out of range"},
        {"x = 1e5", 5, "malformed number"},
        {"x = 1.2.3", 5, "malformed number"},
        {"x = 12ab", 5, "malformed number"},
        {"x = 1 + 2", 7, "unexpected '+': wilrun has no operators; call a function or assign a value"},
        {"x = -y", 5, "unexpected '-': wilrun has no operators; call a function or assign a value"},
        {"x == 1", 3, "unexpected '==': wilrun has no operators; call a function or assign a value"},
        {"a <> b", 3, "unexpected '<>': wilrun has no operators; call a function or assign a value"},
        {"x = 2 * 3", 7, "unexpected '*': wilrun has no operators; call a function or assign a value"},
        {"x = !y", 5, "unexpected '!': wilrun has no operators; call a function or assign a value"},
        {"x = @", 5, "unexpected '@'"},
        {"x = \x01", 5, "unexpected byte 0x01"},
    };
    for (const ErrorCase& C : Cases) {
        // The lambda delays the call to Tokenize until FailureOf is inside its try block; a call
        // made directly in the argument list would throw before FailureOf began.
        const ScriptError E = FailureOf(C.Line, [&] { Tokenize(C.Line); });
        EXPECT_EQ(C.Column, E.Column) << C.Line;
        EXPECT_EQ(C.What, E.What) << C.Line;
        EXPECT_EQ(FailureKind::Syntax, E.Kind) << C.Line;
    }
}

/* A NUL byte cannot stand in a string: the extender would see the text end there. Lines
   as std::string, since they hold NUL bytes. */
TEST(WilrunLexer, NulBytesAreRefusedAtTheString) {
    // The cases give std::string an explicit length, because building it from the literal alone
    // would stop at the first NUL. Column is where the string opens, and the message carries the
    // column of the NUL itself. In the third case the string is also not closed, and the NUL is
    // the error that is reported.
    const struct {
        std::string Line;
        int Column;
        const char* What;
    } Cases[] = {
        {std::string("x = \"a\0b\"", 10), 5, "a NUL byte (column 7) inside a string: the interpreter's strings end at NUL"},
        {std::string("f('ok', '\0')", 12), 9, "a NUL byte (column 10) inside a string: the interpreter's strings end at NUL"},
        {std::string("x = 'abc\0", 9), 5, "a NUL byte (column 9) inside a string: the interpreter's strings end at NUL"},
        {std::string("x = \0", 5), 5, "unexpected byte 0x00"},
    };
    for (const auto& C : Cases) {
        // The label made by c_str() ends at the first NUL, while Tokenize receives the whole
        // std::string. That is why the checks below are labelled with the message instead of the
        // line.
        const ScriptError E = FailureOf(C.Line.c_str(), [&] { Tokenize(C.Line); });
        EXPECT_EQ(C.Column, E.Column) << C.What;
        EXPECT_EQ(C.What, E.What) << "column " << C.Column;
        EXPECT_EQ(FailureKind::Syntax, E.Kind) << C.What;
    }
}

/* "f(" Depth times around "1", closed again; Bracket '[' nests element reads instead. */
std::string Nested(int Depth, char Bracket) {
    const std::string Open = Bracket == '(' ? "f(" : "a[";
    const std::string Close = Bracket == '(' ? ")" : "]";
    std::string Line = "x = ";
    // With four characters in "x = " and two in an opening, bracket number k stands at column 4 +
    // 2k. The first one past the limit is number 101, at column 206, whatever the total depth.
    for (int i = 0; i < Depth; ++i) Line += Open;
    Line += "1";
    for (int i = 0; i < Depth; ++i) Line += Close;
    return Line;
}

/* Expressions nest MaxNesting deep and no deeper; the error names the first bracket
   past the limit, so that no depth reaches the end of the stack in either build. */
TEST(WilrunParser, NestingStopsAtTheLimitWithASyntaxError) {
    // The table and the expected message have 100 written into them, so a changed limit stops the
    // test here with one clear failure instead of many puzzling ones.
    ASSERT_EQ(100, MaxNesting);
    const struct {
        int Depth;
        char Bracket;
        int Column; /* 0: parses */
    } Cases[] = {
        {1, '(', 0}, {100, '(', 0}, {100, '[', 0}, {101, '(', 4 + 100 * 2 + 2}, {101, '[', 4 + 100 * 2 + 2},
        {5000, '(', 206}, {20000, '[', 206}, {200000, '(', 206},
    };
    for (const auto& C : Cases) {
        const std::string Line = Nested(C.Depth, C.Bracket);
        // The label names depth and bracket because the line itself is too long to print: at depth
        // 200000 it has 4 + 400000 + 1 + 200000 = 600005 characters.
        const std::string Label = std::to_string(C.Depth) + " x " + C.Bracket;
        if (C.Column == 0) {
            EXPECT_EQ(Statement::Assign, ParseLine(Line, 1).Is) << Label;
            continue;
        }
        // The line number handed to ParseLine has to come back in the failure's text; 3 is used so
        // that a constant 1 would be noticed.
        const ScriptError E = FailureOf(Label.c_str(), [&] { ParseLine(Line, 3); });
        EXPECT_EQ("line 3, column " + std::to_string(C.Column) +
                      ": syntax error: calls and subscripts nested more than 100 deep",
                  FailureText(E))
            << Label;
    }
}

// Subscripts counts those on the left of the assignment, ValueParts the direct parts of the value:
// the arguments of a call or the subscripts of an element. In f(g(h(1)), x[f(2)]) that is 2, since
// nested calls count in their own expressions.
struct StatementCase {
    const char* Line;
    Statement::Form Is;
    const char* Name;
    size_t Subscripts;
    Expr::Form ValueIs;
    size_t ValueParts;
};

// Exit in any case is a statement only when it stands alone; followed by '=' it is an ordinary
// variable name. A line that holds just an expression becomes a Show statement, and a blank line
// or a comment becomes Empty but still keeps its line number.
TEST(WilrunParser, StatementForms) {
    const StatementCase Cases[] = {
        {"", Statement::Empty, "", 0, Expr::Literal, 0},
        {"  ; only a comment", Statement::Empty, "", 0, Expr::Literal, 0},
        {"Exit", Statement::Exit, "", 0, Expr::Literal, 0},
        {"EXIT ; done", Statement::Exit, "", 0, Expr::Literal, 0},
        {"a = 1", Statement::Assign, "a", 0, Expr::Literal, 0},
        {"a = b", Statement::Assign, "a", 0, Expr::Variable, 0},
        {"a[1] = 'x'", Statement::AssignElement, "a", 1, Expr::Literal, 0},
        {"a[1,2,3,4,5] = b[0, 1]", Statement::AssignElement, "a", 5, Expr::Element, 2},
        {"a = ArrayResize(b, 0, 4, 5)", Statement::Assign, "a", 0, Expr::Call, 4},
        {"ZorbelVersion()", Statement::Show, "", 0, Expr::Call, 0},
        {"f(g(h(1)), x[f(2)])", Statement::Show, "", 0, Expr::Call, 2},
        {"exit = 3", Statement::Assign, "exit", 0, Expr::Literal, 0},
        {"-5", Statement::Show, "", 0, Expr::Literal, 0},
    };
    for (const StatementCase& C : Cases) {
        const Statement S = ParseLine(C.Line, 9);
        EXPECT_EQ(C.Is, S.Is) << C.Line;
        EXPECT_EQ(9, S.Line) << C.Line;
        EXPECT_EQ(C.Name, S.Name) << C.Line;
        EXPECT_EQ(C.Subscripts, S.Subscripts.size()) << C.Line;
        // Empty and Exit have no value, so the Literal and 0 in their table rows only fill the
        // fields and must not be compared.
        if (S.Is == Statement::Empty || S.Is == Statement::Exit) continue;
        EXPECT_EQ(C.ValueIs, S.Expression.Is) << C.Line;
        EXPECT_EQ(C.ValueParts, S.Expression.Parts.size()) << C.Line;
    }
}

// An error at the end of the line is placed one past its last character: "a = " has four, so
// column 5. A wrong number of subscripts is reported at the opening bracket instead. Words such as
// If and While are refused only as whole words, so Iffy is read as a name and the error falls on
// what follows it.
TEST(WilrunParser, SyntaxErrorsNameLineAndColumn) {
    const ErrorCase Cases[] = {
        {"a = ", 5, "expected a value, found the end of the line"},
        {"a = f(1", 8, "expected ',' or ')', found the end of the line"},
        {"a = f(1,)", 9, "expected a value, found ')'"},
        {"a[] = 1", 2, "a subscript is needed between the brackets"},
        {"a[1,2,3,4,5,6] = 1", 2, "at most five subscripts"},
        {"a[1 = 2", 5, "expected ',' or ']', found '='"},
        {"1 = 2", 3, "unexpected '='"},
        {"f(1) = 2", 6, "unexpected '='"},
        {"a = 1 2", 7, "unexpected integer"},
        {"a b", 3, "unexpected name b"},
        {"Exit 0", 6, "unexpected integer"},
        {"= 1", 1, "expected a value, found '='"},
        {"If x == 1 Then", 1, "If: wilrun has no statements but assignments, expressions and Exit"},
        {"  while x", 3, "while: wilrun has no statements but assignments, expressions and Exit"},
        {"EndIf", 1, "EndIf: wilrun has no statements but assignments, expressions and Exit"},
        {"For i = 1 To 3", 1, "For: wilrun has no statements but assignments, expressions and Exit"},
        {"Return 5", 1, "Return: wilrun has no statements but assignments, expressions and Exit"},
        {"Iffy x", 6, "unexpected name x"},
    };
    for (const ErrorCase& C : Cases) {
        const ScriptError E = FailureOf(C.Line, [&] { ParseLine(C.Line, 4); });
        EXPECT_EQ("line 4, column " + std::to_string(C.Column) + ": syntax error: " + C.What, FailureText(E))
            << C.Line;
    }
}

/* A session on the real library; RunText returns what the script printed and, after a
   failure, the failure's line ("" when it ran to the end). */
class WilrunSession : public ::testing::Test {
protected:
    // Out has to stay declared before S: members are built in order of declaration and destroyed
    // in reverse, and S is given Out when it is built.
    std::ostringstream Out;
    std::ostringstream Err;
    Session S{zorbeltest::Library(), Out};

    // The value returned is RunScript's status. Printed text gathers in Out and failure lines in
    // Err, and both streams, like the session's variables, carry over from one call to the next
    // within a test.
    int RunText(const std::string& Text) { return RunScript(S, Text, Out, Err); }
};

/* Runs Script in a fresh session whose string store takes Room more bytes (the whole
   default store when Room is DefaultStoreLimit), and checks what it printed, its failure
   line ("" for none) and its exit status. */
void ExpectRun(const char* Label, const char* Script, const char* Printed, const std::string& Failure,
               size_t Room = host::DefaultStoreLimit) {
    std::ostringstream Out, Err;
    // The session writes its trace to the stream given here and RunScript prints to the same one,
    // so traces and results appear in the order in which they happened.
    Session Fresh(zorbeltest::Library(), Out);
    host::Interpreter& Host = Fresh.Interpreter();
    // A session may hold strings before its script starts, so Room is added to what the store has
    // now and measures just what the script can add. DefaultStoreLimit is the one value taken as
    // the limit itself.
    Host.SetStoreLimit(Room == host::DefaultStoreLimit ? Room : Host.StoreBytes() + Room);
    const int Status = RunScript(Fresh, Script, Out, Err);
    EXPECT_EQ(Printed, Out.str()) << Label;
    // RunScript ends the failure with a line feed, which the tables leave out. Comparing the whole
    // stream also catches a second failure line or any text written there by a script that
    // succeeds.
    EXPECT_EQ(Failure.empty() ? "" : Failure + "\n", Err.str()) << Label;
    EXPECT_EQ(Failure.empty() ? 0 : 1, Status) << Label;
}

// The same form of case is used further down for emptied elements, for WriteLines' failures and
// for AddExtender.
struct ScriptCase {
    const char* Label;
    const char* Script;
    const char* Printed;
    const char* Failure; /* "" when the script runs to the end */
};

/* Scripts whose results do not depend on the array workers. */
TEST_F(WilrunSession, ScriptsPrintAndFailAsDocumented) {
    // Two kinds of failure differ in what is printed before them. A failure while running keeps
    // the output of the lines before it, as in "error result stops", which still shows 20100. A
    // syntax error is found before the first line runs, so Printed must be empty even when the bad
    // line stands after Exit.
    const ScriptCase Cases[] = {
        {"versions", "ZorbelVersion(0)\nzorbelVERSION(1)\nZorbelVersion(2)", "20100\n7\n0\n", ""},
        {"numeric text as long", "ZorbelVersion('1')", "7\n", ""},
        {"variables ignore case", "Abc = 'x'\nABC\nabc = 2\naBc", "x\n2\n", ""},
        {"printed kinds", "1.5\n-3\n'text'\n''\n0.00001", "1.5\n-3\ntext\n\n1e-05\n", ""},
        {"new array has no values", "a = ArrDimension(2)\na\na[1]\na[0] = 2.0\na", "{(none), (none)}\n(none)\n{2.0, (none)}\n", ""},
        {"floats print alike everywhere", "1.0\na = ArrDimension(3)\na[0] = 1.0\na[1] = -0.0\na[2] = 250.0e3\na\na[0]\na[1]\na[2]\n-0.0",
         "1.0\n{1.0, -0.0, 250000.0}\n1.0\n-0.0\n250000.0\n-0.0\n", ""},
        {"float as a string argument", "ArrayizeBytes(2.0)", "{\"2\", \".\", \"0\"}\n", ""},
        {"exponent needs a point", "a = ArrDimension(4)\na[0] = 1\na[1] = 'say \"x\"'\na[2] = 1e-05 ; no\na",
         "", "line 4, column 8: syntax error: malformed number; nothing ran: a script is checked whole before it runs"},
        {"element kinds", "a = ArrDimension(4)\na[0] = 1\na[1] = 'say \"x\"'\na[2] = 1.0e-5\na[3] = 1.0e6\na",
         "{1, \"say \"\"x\"\"\", 1e-05, 1e+06}\n", ""},
        {"2-D form", "a = ArrDimension(2, 2)\na[0, 0] = 1\na[1, 1] = 'b'\na", "{{1, (none)},\n {(none), \"b\"}}\n", ""},
        {"3-D form", "a = ArrDimension(2, 1, 2)\na[1, 0, 1] = 5\na", "{{{(none), (none)}},\n {{(none), 5}}}\n", ""},
        {"empty array", "ArrDimension(0)", "{}\n", ""},
        {"arrays are shared", "a = ArrDimension(1)\nb = a\nb[0] = 'changed'\na[0]", "changed\n", ""},
        {"element copies value", "a = ArrDimension(2)\na[0] = 5\nx = a[0]\na[0] = 6\nx", "5\n", ""},
        {"clearing an element", "a = ArrDimension(2)\nb = ArrDimension(1)\na[0] = 1\na[0] = b[0]\na", "{(none), (none)}\n", ""},
        {"exit stops", "1\nExit\n2", "1\n", ""},
        {"error result stops", "ZorbelVersion(0)\nZorbelVersion(3)\nZorbelVersion(1)", "20100\n",
         "line 2: error -1: 101:  Invalid parameter for ZorbVersion"},
        {"syntax error runs nothing", "ZorbelVersion(0)\n\nx = 'open", "", "line 3, column 5: syntax error: string not closed; nothing ran: a script is checked whole before it runs"},
        {"lines after Exit are checked", "1\nExit\nx = (", "", "line 3, column 5: syntax error: expected a value, found '('; nothing ran: a script is checked whole before it runs"},
        {"undefined variable", "y = 1\ny\nz", "1\n", "line 3: undefined variable z"},
        {"unknown function", "Nope(1)", "", "line 1: unknown function Nope"},
        {"argument count", "ZorbelVersion()", "", "line 1: ZorbelVersion takes 1 argument, 0 given"},
        {"argument count range", "ArraySort()", "", "line 1: ArraySort takes 1 to 2 arguments, 0 given"},
        {"argument kind array", "ArraySort(5)", "", "line 1: argument 1 of ArraySort must be an array, not a long"},
        {"argument kind long", "ZorbelVersion(1.5)", "", "line 1: argument 1 of ZorbelVersion must be a long, not a float"},
        {"argument without value", "a = ArrDimension(1)\nZorbelVersion(a[0])", "", "line 2: argument 1 of ZorbelVersion has no value"},
        {"array as string", "a = ArrDimension(1)\nArrayizeBytes(a)", "", "line 2: argument 1 of ArrayizeBytes must be a string, not an array"},
        {"assigning no value", "a = ArrDimension(1)\nb = a[0]", "", "line 2: no value to assign to b"},
        {"array in an element", "a = ArrDimension(1)\na[0] = a", "", "line 2: an array cannot be an element of an array"},
        {"subscript count", "a = ArrDimension(3, 2)\na[1]", "", "line 2: the array has 2 dimensions, 1 subscript given"},
        {"subscript range", "a = ArrDimension(3, 2)\na[1, 2]", "", "line 2: subscript 2 is 2, dimension 2 has size 2"},
        {"negative subscript", "a = ArrDimension(3)\na[-1] = 0", "", "line 2: subscript 1 is -1, dimension 1 has size 3"},
        {"float subscript", "a = ArrDimension(3)\na[1.0]", "", "line 2: subscript 1 is a float, not a long"},
        {"not an array", "a = 5\na[0]", "", "line 2: a is a long, not an array"},
        {"ArrDimension sizes", "ArrDimension(65536)", "", "line 1: argument 1 of ArrDimension must be a size from 0 to 65535"},
        {"ArrDimension negative size", "ArrDimension(2, -1)", "", "line 1: argument 2 of ArrDimension must be a size from 0 to 65535"},
        {"ArrDimension float size", "ArrDimension(3.0)", "", "line 1: argument 1 of ArrDimension must be a long, not a float"},
        {"ArrDimension text size", "ArrDimension('three')", "", "line 1: argument 1 of ArrDimension must be a long, not a string"},
        {"ArrDimension numeric text", "ArrDimension('2')", "{(none), (none)}\n", ""},
        {"statement words as variables", "if = 1\nwhile = ArrDimension(1)\nwhile[0] = if\nwhile[0]", "1\n", ""},
        {"ArrDimension count", "ArrDimension(1, 1, 1, 1, 1, 1)", "", "line 1: ArrDimension takes 1 to 5 arguments, 6 given"},
        {"ArrDimension limit", "ArrDimension(65535, 65535)", "", "line 1: ArrDimension: more than 4194304 elements"},
    };
    // Each case gets its own session inside ExpectRun, so a variable assigned in one script cannot
    // satisfy the "undefined variable" case of another.
    for (const ScriptCase& C : Cases) ExpectRun(C.Label, C.Script, C.Printed, C.Failure);
}

TEST_F(WilrunSession, TraceShowsTheCallAndTheResultCallback) {
    // Tracing is a setting of the session and has to be on before the script runs, since the lines
    // are written during the call.
    S.SetTrace(true);
    EXPECT_EQ(0, RunText("ZorbelVersion(1)"));
    // The order of the lines is part of the check: the result callback arrives while the
    // extender's function is still running, so its line comes before the one that reports the
    // return, and the printed value follows last.
    EXPECT_EQ("trace: call zorbelversion (function 10) with 1 argument\n"
              "trace: result code 0, type 1\n"
              "trace: WILExtender2 returned 0 in T ms\n"
              "7\n",
              WithoutTimes(Out.str()));
}

TEST_F(WilrunSession, PromptGoesOnAfterAFailure) {
    // The last x comes after Exit and must not be read as a statement, so 4 is printed once. The
    // failed second line does not stop the prompt, yet it makes the final status 1.
    std::istringstream In("x = 4\nnope\nx\nExit\nx\n");
    EXPECT_EQ(1, RunPrompt(S, In, Out, Err));
    // The first two lines print nothing, which puts three prompts in a row before the 4. After
    // Exit no line feed follows the last prompt; the line feed seen in the later prompt cases
    // belongs to the end of input.
    EXPECT_EQ("wilrun> wilrun> wilrun> 4\nwilrun> ", Out.str());
    EXPECT_EQ("line 2: undefined variable nope\n", Err.str());
}

TEST_F(WilrunSession, TheTableListsTheSevenFunctions) {
    // This has to be an ASSERT: front() and back() on an empty table would be undefined behaviour.
    ASSERT_EQ(7u, S.Functions().size());
    EXPECT_EQ("zorbelversion", S.Functions().front().Name);
    EXPECT_EQ("arraytolist", S.Functions().back().Name);
}

TEST(WilrunScript, LinesSplitAtLineFeedsWithoutCarriageReturns) {
    // A carriage return is dropped before a line feed and also at the very end of the text, where
    // no line feed follows. ReadLines differs there: it keeps a last CR as part of the line.
    const std::vector<std::string> Lines = SplitLines("a\r\nb\n\nc\r");
    // Ends the test when the count is wrong, as the indexes 0 to 3 below would then reach past the
    // vector.
    ASSERT_EQ(4u, Lines.size());
    EXPECT_EQ("a", Lines[0]);
    EXPECT_EQ("b", Lines[1]);
    EXPECT_EQ("", Lines[2]);
    EXPECT_EQ("c", Lines[3]);
}

}  // namespace

namespace {

/* ---- the host holds to its limits and refuses instead of dying ---- */

struct FitCase {
    // Dims fills the array that ArrayFits receives, and CDims is passed separately, so that a case
    // can claim fewer or more dimensions than it has sizes. Dims needs at least one size for the
    // failure message and at most five to fit WDim.
    std::vector<uint16_t> Dims;
    uint8_t CDims;
    bool Fits;
};

TEST(HostLimits, OneArrayLimitOf4194304Elements) {
    ASSERT_EQ(4194304u, host::MaxArrayElements);
    // The edge is exact: 2048 x 2048 = 4194304 fits and 2049 x 2048 = 4196352 does not; 65535 x 64
    // = 4194240 fits and 65535 x 65 = 4259775 does not. Five sizes of 65535 multiply to more than
    // 64 bits hold, so the product must be bounded on the way. A size of 0 makes the whole array
    // empty, and sizes beyond CDims do not count, which is why 65535 x 65535 fits with CDims 1.
    const FitCase Cases[] = {
        {{2048, 2048}, 2, true},          {{2049, 2048}, 2, false},       {{2048, 2049}, 2, false},
        {{65535, 64}, 2, true},           {{65535, 65}, 2, false},        {{65535}, 1, true},
        {{65535, 65535, 65535, 65535, 65535}, 5, false},                  {{0, 65535, 65535, 65535, 65535}, 5, true},
        {{16, 16, 16, 16, 64}, 5, true},  {{16, 16, 16, 16, 65}, 5, false}, {{65535, 65535}, 1, true},
        {{65535, 65535}, 0, true},        {{1, 1, 1, 1, 65535}, 7, true},
    };
    for (const FitCase& C : Cases) {
        // WDim has five entries whatever CDims says. The case with CDims 7 therefore needs
        // ArrayFits to look at no more than five, or it would read past this array.
        uint16_t WDim[5] = {0, 0, 0, 0, 0};
        for (size_t d = 0; d < C.Dims.size(); ++d) WDim[d] = C.Dims[d];
        EXPECT_EQ(C.Fits, host::ArrayFits(WDim, C.CDims))
            << C.Dims[0] << " x ... (" << C.Dims.size() << " sizes, cDims " << int(C.CDims) << ")";
    }
}

/* Each string costs its text, its zero and StringOverhead: the store gives a handle while
   that fits and 0 (no handle, nothing stored) beyond. */
TEST(HostLimits, TheStringStoreRefusesPastItsLimit) {
    host::Interpreter Host(zorbeltest::Library());
    // 512 MiB, or 536870912 bytes. The cast comes before the shift so that the arithmetic is done
    // in size_t and not in int.
    EXPECT_EQ(host::DefaultStoreLimit, size_t(512) << 20);
    // The cost of one five-letter string. The limit set from it is exactly two of them, so the
    // second string fills the store to the last byte and a check that refuses on equality would
    // fail here.
    const size_t Cost = 5 + 1 + host::StringOverhead;
    Host.SetStoreLimit(2 * Cost);
    const uint32_t First = Host.MakeString("abcde");
    const uint32_t Second = Host.MakeString("fghij");
    EXPECT_NE(0u, First);
    EXPECT_NE(0u, Second);
    EXPECT_EQ(2 * Cost, Host.StoreBytes());
    // Even an empty string needs its zero and the overhead, so a full store refuses it too. The
    // count and the bytes checked afterwards show that a refused string leaves no trace in the
    // store.
    EXPECT_EQ(0u, Host.MakeString(""));
    EXPECT_EQ(0u, Host.MakeString("k"));
    EXPECT_EQ(2u, Host.StringCount());
    EXPECT_EQ(2 * Cost, Host.StoreBytes());
    ASSERT_NE(nullptr, Host.StringOf(Second));
    EXPECT_EQ("fghij", *Host.StringOf(Second));
    Host.SetStoreLimit(0); /* below what is held already: still refuses, never wraps */
    // The bytes held now exceed the limit. A check that subtracts them from the limit would
    // compute 0 - 2 * Cost in an unsigned type, get a huge number and accept the string.
    EXPECT_EQ(0u, Host.MakeString("x"));
}

/* Through the extender: request 0x2A answers 0 once the store is full, and the extender
   turns that into error 104 with code -3. */
TEST(HostLimits, AFullStoreIsError104ThroughTheExtender) {
    // Stores counts the requests, including the refused one. "abcd" needs four one-byte strings:
    // with room for 3 the fourth request fails and the count is 4, and with room for 0 the first
    // fails and the count is 1. So the extender stops at the first refusal instead of asking
    // again.
    const struct {
        const char* Text;
        int Room; /* strings of one byte the store still takes */
        int32_t Code;
        int Stores;
    } Cases[] = {{"abcd", 4, 0, 4}, {"abcd", 3, -3, 4}, {"abcd", 0, -3, 1}, {"ab", 1, -3, 2}};
    for (const auto& C : Cases) {
        host::Interpreter Host(zorbeltest::Library());
        // The argument goes into the store before the limit is set, so the limit computed next
        // leaves room purely for the strings the call itself creates.
        std::vector<vipervariable> Args = {Host.String(C.Text)};
        // A one-byte string takes 2 bytes with its zero, plus the overhead.
        Host.SetStoreLimit(Host.StoreBytes() + C.Room * (2 + host::StringOverhead));
        const host::Result R = Host.Call(zorbeltest::FN_ARRAYIZEBYTES, Args);
        const std::string Label = std::string(C.Text) + " with room for " + std::to_string(C.Room) + ": " +
                                  zorbeltest::Describe(R);
        EXPECT_EQ(C.Code, R.Code) << Label;
        EXPECT_EQ(C.Stores, Host.Count.Stores) << Label;
        if (C.Code != 0) {
            // Checked only for the failing cases, since a successful call has no error text to
            // compare.
            EXPECT_EQ("104:  Winbatch could not create an array.", R.Text) << Label;
        }
        // Refused stays empty even in the failing cases: the call ended with an error of the
        // extender's own, and the host did not have to turn down a finished result.
        EXPECT_TRUE(R.Refused.empty()) << Label;
    }
}

/* A script in a session whose store has room for Room more bytes. */
struct LimitCase {
    const char* Label;
    size_t Room;
    const char* Script;
    const char* Printed;
    const char* Failure;
};

TEST(HostLimits, ScriptsMeetTheLimitsAsErrors) {
    const size_t Plenty = host::DefaultStoreLimit;
    // Rooms are chosen at the edge. Ten zeros and nine commas make a list of 19 bytes, which fits
    // in 19 + 1 + StringOverhead and fails with one byte less. The ReadLines case has one byte
    // less than two one-letter lines need; its message says 67, which holds for a StringOverhead
    // of 32: 2 * 34 - 1. A change of that constant must change the text too. The "more bytes" in
    // the other messages count the string's text alone.
    const LimitCase Cases[] = {
        {"ArrDimension at the limit", Plenty, "a = ArrDimension(2048, 2048)\n'made'", "made\n", ""},
        {"ArrDimension past the limit", Plenty, "'ok'\na = ArrDimension(2048, 2049)", "ok\n",
         "line 2: ArrDimension: more than 4194304 elements"},
        {"ArrDimension past the limit in five sizes", Plenty, "a = ArrDimension(16, 16, 16, 16, 65)", "",
         "line 1: ArrDimension: more than 4194304 elements"},
        {"an array result past the limit", Plenty, "'ok'\nb = ArrayResize(ArrDimension(1), 7, 2049, 2048)", "ok\n",
         "line 2: ArrayResize: the host refused the result: 4196352 elements, more than the 4194304 an array may hold"},
        {"the store full for the extender", 3 * (2 + host::StringOverhead), "'ok'\nArrayizeBytes('abcd')", "ok\n",
         "line 2: error -3: 104:  Winbatch could not create an array."},
        {"the store full for an element", 10, "a = ArrDimension(1)\na[0] = 'abcdefghij'", "",
         "line 2: the string store is full: no room for 10 more bytes"},
        {"an element the store refused has no value", 10, "a = ArrDimension(1)\na[0] = 5\na[0] = 'abcdefghij'", "",
         "line 3: the string store is full: no room for 10 more bytes"},
        {"a string result that fits the store", 19 + 1 + host::StringOverhead,
         "a = ArrayResize(ArrDimension(1), 0, 10)\nArrayToList(a, ',')", "0,0,0,0,0,0,0,0,0,0\n", ""},
        {"a string result past the store", 19 + host::StringOverhead,
         "a = ArrayResize(ArrDimension(1), 0, 10)\n'ok'\nArrayToList(a, ',')", "ok\n",
         "line 3: ArrayToList: the host refused the result: the string store is full: no room for 19 more bytes"},
        {"ReadLines past the store", 2 * (1 + 1 + host::StringOverhead) - 1,
         "WriteLines(ArrayResize(ArrDimension(1), 7, 2), 'wilrun_units_two.txt')\nx = ReadLines('wilrun_units_two.txt')", "2\n",
         "line 2: ReadLines: wilrun_units_two.txt: the string store is full: its lines need more than the 67 bytes left"},
    };
    // The room is passed on here, unlike in the tables of ScriptCase, which run with the default
    // limit.
    for (const LimitCase& C : Cases) ExpectRun(C.Label, C.Script, C.Printed, C.Failure, C.Room);
}

/* A string result is held once, in the store, however often it is assigned or passed on. */
TEST(HostLimits, AStringResultIsStoredOnce) {
    std::ostringstream Out, Err;
    Session S(zorbeltest::Library(), Out);
    host::Interpreter& Host = S.Interpreter();
    ASSERT_EQ(0, RunScript(S, "a = ArrDimension(2)\na[0] = 1\na[1] = 2", Out, Err)) << Err.str();
    // Taken after the arrays are set up, so that the two differences checked at the end belong to
    // the second script alone.
    const size_t Bytes = Host.StoreBytes();
    const size_t Strings = Host.StringCount();
    // The second script still sees a from the first, because variables live in the session. It
    // passes one result through two variables, two elements and an argument; any of these steps
    // that stored its own copy would raise the counts below.
    ASSERT_EQ(0, RunScript(S, "l = ArrayToList(a, ',')\nm = l\na[0] = l\na[1] = m\nb = ArrayizeBytes(m)\na[0]", Out, Err))
        << Err.str();
    EXPECT_EQ("1,2\n", Out.str());
    /* "1,2" once, then the three one-byte strings of ArrayizeBytes */
    EXPECT_EQ(Strings + 1 + 3, Host.StringCount());
    // With an overhead of 32 this is 4 + 32 for "1,2" and 3 * 34 for the single bytes, 138 bytes
    // in all.
    EXPECT_EQ(Bytes + (3 + 1 + host::StringOverhead) + 3 * (1 + 1 + host::StringOverhead), Host.StoreBytes());
}

TEST(HostLimits, AnElementTheStoreRefusedIsLeftWithoutValue) {
    std::ostringstream Out, Err;
    Session S(zorbeltest::Library(), Out);
    EXPECT_EQ(0, RunScript(S, "a = ArrDimension(1)\na[0] = 5", Out, Err));
    // A limit equal to what is held leaves no room at all, so the next string is refused however
    // short it is.
    S.Interpreter().SetStoreLimit(S.Interpreter().StoreBytes());
    EXPECT_EQ(1, RunScript(S, "a[0] = 'x'", Out, Err));
    // The earlier 5 must not reappear. A refused assignment leaves the element empty, which is
    // seen both by reading the element and by printing the whole array.
    EXPECT_EQ(0, RunScript(S, "a[0]\na", Out, Err));
    EXPECT_EQ("(none)\n{(none)}\n", Out.str());
}

/* An element that loses its value, or changes its kind, keeps nothing of what it held: the
   extender reads the long field of an element without value (ArrayToList prints it). */
TEST(HostArrays, AnElementIsWrittenWhole) {
    host::Interpreter Host(zorbeltest::Library());
    host::HostArray A(Host, {4});
    // Elements 0 to 3 each receive two values in turn, and the checks look for remains of the
    // first. The setters return the array, which allows the chain.
    A.SetFloat(0, -1.5).SetNone(0);
    A.SetString(1, "s").SetLong(1, 5);
    A.SetFloat(2, 2.5).SetString(2, "t");
    A.SetLong(3, 7).SetFloat(3, 0.5);
    // Element 0 is compared byte by byte, so that fields the test does not name, and any padding
    // between them, must be zero too after SetNone.
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(&A[0]);
    for (size_t i = 0; i < sizeof A[0]; ++i) EXPECT_EQ(0, Bytes[i]) << "byte " << i;
    // A string replaced by a long: the old handle must be gone, or the element would still refer
    // to a string it no longer holds.
    EXPECT_EQ(0u, A[1].Astrptr);
    EXPECT_EQ(0.0, A[1].Aflt);
    EXPECT_EQ(0.0, A[2].Aflt);
    EXPECT_EQ(0, A[3].Ax);
}

TEST(HostArrays, AnEmptiedElementListsAsZero) {
    // A new array's element has no value, so copying e[0] is how a script empties an element. The
    // list then shows 0 for it, and a leftover 5 would appear as "5,0".
    const ScriptCase Cases[] = {
        {"emptied long", "a = ArrDimension(2)\na[0] = 5\ne = ArrDimension(1)\na[0] = e[0]\nArrayToList(a, ',')",
         "0,0\n", ""},
        {"emptied string", "a = ArrDimension(2)\na[1] = 'x'\ne = ArrDimension(1)\na[1] = e[0]\nArrayToList(a, ',')",
         "0,0\n", ""},
        {"a long over a float", "a = ArrDimension(1)\na[0] = 2.5\na[0] = 3\nArrayToList(a, ',')", "3\n", ""},
    };
    for (const ScriptCase& C : Cases) ExpectRun(C.Label, C.Script, C.Printed, C.Failure);
}

/* ---- the command line and the script's bytes ---- */

struct OptionCase {
    // When Why is not empty, only the return value and the message are compared; the remaining
    // fields of such a row are fillers.
    std::vector<std::string> Args;
    const char* Why; /* "" when the line is right */
    const char* Dll;
    const char* File;
    const char* Lines; /* the -e lines joined by '|' */
    bool Trace, Interactive, Help;
};

std::string Joined(const std::vector<std::string>& Lines) {
    std::string Out;
    // An empty line still leaves its separator, so {"a = 1", "a", ""} becomes "a = 1|a|". No lines
    // and one empty line both give "", which a table using this cannot tell apart.
    for (size_t i = 0; i < Lines.size(); ++i) Out += (i ? "|" : "") + Lines[i];
    return Out;
}

TEST(WilrunCommandLine, OptionsTheirValuesAndTheirMistakes) {
    // An option's value is the next argument whatever it looks like, so -e -5 runs -5. After --
    // nothing is an option any more, and "-" counts as a FILE. A request for help wins even over a
    // mistake earlier on the line. Names must match whole, so --dllx is not taken as --dll, and
    // --dll= with nothing after it counts as having no value.
    const OptionCase Cases[] = {
        {{}, "", "", "", "", false, false, false},
        {{"a.wil"}, "", "", "a.wil", "", false, false, false},
        {{"-"}, "", "", "-", "", false, false, false},
        {{"--trace", "-i", "x.wil"}, "", "", "x.wil", "", true, true, false},
        {{"--interactive"}, "", "", "", "", false, true, false},
        {{"--dll", "D.dll", "-e", "1"}, "", "D.dll", "", "1", false, false, false},
        {{"--dll=C:\\x y\\Z.dll", "f"}, "", "C:\\x y\\Z.dll", "f", "", false, false, false},
        {{"-e", "a = 1", "-e", "a", "-e", ""}, "", "", "", "a = 1|a|", false, false, false},
        {{"-e", "-5"}, "", "", "", "-5", false, false, false},
        {{"--", "-e"}, "", "", "-e", "", false, false, false},
        {{"--trace", "--", "--trace"}, "", "", "--trace", "", true, false, false},
        {{"--help"}, "", "", "", "", false, false, true},
        {{"-h"}, "", "", "", "", false, false, true},
        {{"/?"}, "", "", "", "", false, false, true},
        {{"--bogus", "/?"}, "", "", "", "", false, false, true},
        {{"--dll"}, "--dll needs a value: --dll PATH", "", "", "", false, false, false},
        {{"--dll="}, "--dll needs a value: --dll PATH", "", "", "", false, false, false},
        {{"-e"}, "-e needs a value: -e TEXT", "", "", "", false, false, false},
        {{"-e", "1", "-e"}, "-e needs a value: -e TEXT", "", "", "", false, false, false},
        {{"--bogus"}, "unexpected argument --bogus", "", "", "", false, false, false},
        {{"--dllx"}, "unexpected argument --dllx", "", "", "", false, false, false},
        {{"a.wil", "b.wil"}, "one FILE only: a.wil and b.wil", "", "", "", false, false, false},
        {{"a.wil", "--", "b.wil"}, "one FILE only: a.wil and b.wil", "", "", "", false, false, false},
        {{"-e", "1", "a.wil"}, "give either FILE or -e TEXT, not both", "", "", "", false, false, false},
        {{"-", "-e", "1"}, "give either FILE or -e TEXT, not both", "", "", "", false, false, false},
    };
    for (const OptionCase& C : Cases) {
        // Both are new for each case, since an option left over from the case before would be
        // compared as if this one had set it.
        Options Opt;
        std::string Why;
        const bool Ok = ParseOptions(C.Args, &Opt, &Why);
        const std::string Label = "arguments " + Joined(C.Args);
        EXPECT_EQ(std::string(C.Why).empty(), Ok) << Label;
        EXPECT_EQ(C.Why, Why) << Label;
        // After a refusal the contents of Opt are not compared, so callers should not rely on what
        // a failed ParseOptions leaves there.
        if (!Ok) continue;
        EXPECT_EQ(C.Dll, Opt.Dll) << Label;
        EXPECT_EQ(C.File, Opt.File) << Label;
        EXPECT_EQ(C.Lines, Joined(Opt.Lines)) << Label;
        EXPECT_EQ(C.Trace, Opt.Trace) << Label;
        EXPECT_EQ(C.Interactive, Opt.Interactive) << Label;
        EXPECT_EQ(C.Help, Opt.Help) << Label;
    }
}

struct DecodeCase {
    // A std::string, because the bytes may include NUL. A case whose NUL bytes must reach
    // DecodeScript is built with an explicit length.
    std::string Bytes;
    bool Ok;
    std::string Text;
};

/* An empty FILE is a file name, not standard input; --version asks for the versions. */
TEST(WilrunCommandLine, AnEmptyFileAndTheVersion) {
    // File is empty both for "" and for no argument at all; FileGiven is what separates a file
    // with an empty name from reading standard input.
    const struct {
        std::vector<std::string> Args;
        bool FileGiven, Version;
        const char* Why;
    } Cases[] = {
        {{""}, true, false, ""},
        {{}, false, false, ""},
        {{"-"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--dll=x.dll", "--version"}, false, true, ""},
        {{"", "-e", "1"}, false, false, "give either FILE or -e TEXT, not both"},
        {{"", "a.wil"}, false, false, "one FILE only:  and a.wil"},
    };
    for (const auto& C : Cases) {
        Options Opt;
        std::string Why;
        const std::string Label = "arguments " + Joined(C.Args);
        EXPECT_EQ(std::string(C.Why).empty(), ParseOptions(C.Args, &Opt, &Why)) << Label;
        EXPECT_EQ(C.Why, Why) << Label;
        // The rows with a message have false in both flags merely as fillers, so they go no
        // further.
        if (!Why.empty()) continue;
        EXPECT_EQ(C.FileGiven, Opt.FileGiven) << Label;
        EXPECT_EQ(C.Version, Opt.Version) << Label;
    }
    // Text starts with a value of its own to show that a read that fails does not touch the
    // caller's string.
    std::string Text = "untouched", Why;
    EXPECT_FALSE(ReadScriptFile("", &Text, &Why));
    EXPECT_EQ("cannot read '': no such file", Why);
    EXPECT_EQ("untouched", Text);
}

TEST(WilrunCommandLine, ScriptEncodings) {
    const std::string Utf16 = "the script is saved as UTF-16 (\"Unicode\"); save it as ANSI or UTF-8 and run it again";
    // A UTF-8 mark is removed, but two of its three bytes are ordinary text. UTF-16 is refused by
    // either of its marks and also without one when a NUL is the first or second byte; a NUL in
    // third place passes. Literals are split after the mark because a hex escape takes in as many
    // hex digits as follow, and "\xBFa" would be read as one number.
    const DecodeCase Cases[] = {
        {"a = 1\n", true, "a = 1\n"},
        {"\xEF\xBB\xBF" "a = 1\n", true, "a = 1\n"},
        {"\xEF\xBB\xBF", true, ""},
        {"\xEF\xBB" "x", true, "\xEF\xBB" "x"},
        {"", true, ""},
        {"x", true, "x"},
        {"'\xE9'\r\n", true, "'\xE9'\r\n"},
        {"\xFF\xFE" "a\0", false, ""},
        {"\xFE\xFF" "\0a", false, ""},
        {std::string("a\0=\0", 4), false, ""},
        {std::string("\0a", 2), false, ""},
        {std::string("ab\0", 3), true, std::string("ab\0", 3)},
    };
    for (const DecodeCase& C : Cases) {
        // DecodeScript changes the text in place, so it works on a copy and C.Bytes stays whole
        // for the label.
        std::string Text = C.Bytes;
        std::string Why;
        const bool Ok = DecodeScript(&Text, &Why);
        // The size is added because NUL bytes and empty texts are hard to see in the printed
        // bytes.
        const std::string Label = "bytes " + QuotedText(C.Bytes) + " (" + std::to_string(C.Bytes.size()) + ")";
        EXPECT_EQ(C.Ok, Ok) << Label;
        EXPECT_EQ(C.Ok ? "" : Utf16, Why) << Label;
        // After a refusal only the message counts; the text left behind is not compared.
        if (C.Ok) {
            EXPECT_EQ(C.Text, Text) << Label;
        }
    }
}

TEST(WilrunCommandLine, ScriptFilesThatCannotBeReadSayWhy) {
    std::string Text = "untouched", Why;
    EXPECT_FALSE(ReadScriptFile(".", &Text, &Why));
    EXPECT_EQ("cannot read .: it is a directory", Why);
    // Why is emptied between calls, so that a message from the call before cannot pass for one
    // from the next.
    Why.clear();
    EXPECT_FALSE(ReadScriptFile("no-such-folder/none.wil", &Text, &Why));
    // The reason is taken from the C library instead of being written out, as its wording belongs
    // to the platform.
    EXPECT_EQ(std::string("cannot read no-such-folder/none.wil: ") + std::strerror(ENOENT), Why);
    const std::string Path = "wilrun_units_script.wil";
    // Eleven bytes: seven for the assignment, CR, LF, NUL and 0xFF. They must come back unchanged,
    // which shows that ReadScriptFile neither converts line ends, nor stops at a NUL, nor decodes;
    // that is left to DecodeScript.
    const std::string Bytes("a = 'x'\r\n\0\xFF", 11);
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before it is read. Binary mode keeps Windows from turning LF into CR LF.
    std::ofstream(Path, std::ios::binary) << Bytes;
    Why.clear();
    EXPECT_TRUE(ReadScriptFile(Path, &Text, &Why)) << Why;
    EXPECT_EQ(Bytes, Text);
    std::remove(Path.c_str());
}

/* ---- the prompt ---- */

struct PromptCase {
    const char* Label;
    const char* Input;
    std::string Printed;
    int Status;
    const char* Failures;
};

TEST(WilrunPrompt, HelpCtrlZAndTheEndOfInput) {
    // The exact text of help, with the argument kinds of each function. It is compared whole, so a
    // new function or a changed argument list needs a change here.
    const std::string Help =
        "functions of the extender:\n  ZorbelVersion(long)\n  ArraySort(array [, long])\n"
        "  ArraySortNC(array [, long])\n  ArrayDuplicate(array)\n"
        "  ArrayResize(array, long|float|string, long [, long, long, long, long])\n  ArrayizeBytes(string)\n"
        "  ArrayToList(array [, string])\nthe host's own: ArrDimension(size1 [, ... size5]), ReadLines(path), "
        "WriteLines(array, path), AddExtender(file); Exit leaves\n";
    // Input without a last line end leaves the cursor behind the typed text, so a line feed is
    // printed before the line runs: "1" gives the prompt, a line feed, the result 1, a second
    // prompt, and a line feed for the end of input. Ctrl+Z at the start of a line ends the input,
    // and the rest of that line is dropped. A variable named help does not hide the word help.
    const PromptCase Cases[] = {
        {"end of input in mid-line ends the line first", "1", "wilrun> \n1\nwilrun> \n", 0, ""},
        {"empty input", "", "wilrun> \n", 0, ""},
        {"Ctrl+Z ends input", "1\n\x1a\n2\n", "wilrun> 1\nwilrun> \n", 0, ""},
        {"Ctrl+Z with more on its line", "\x1a" "abc\r\n2\n", "wilrun> \n", 0, ""},
        {"CR LF lines", "1\r\n'a'\r\n", "wilrun> 1\nwilrun> a\nwilrun> \n", 0, ""},
        {"help", "help\n", ("wilrun> " + Help + "wilrun> \n"), 0, ""},
        {"HELP with blanks", " \tHELP \n1\n", ("wilrun> " + Help + "wilrun> 1\nwilrun> \n"), 0, ""},
        {"help is a word of its own", "help = 2\nhelp\n", ("wilrun> wilrun> " + Help + "wilrun> \n"), 0, ""},
        {"a failed line makes the status 1", "nope\n1\n", "wilrun> wilrun> 1\nwilrun> \n", 1,
         "line 1: undefined variable nope\n"},
        {"so does a failed line in mid-line", "1\nnope", "wilrun> 1\nwilrun> \nwilrun> \n", 1,
         "line 2: undefined variable nope\n"},
    };
    for (const PromptCase& C : Cases) {
        std::ostringstream Out, Err;
        // A new session for each case keeps variables such as help from reaching the next one.
        Session S(zorbeltest::Library(), Out);
        std::istringstream In(C.Input);
        EXPECT_EQ(C.Status, RunPrompt(S, In, Out, Err)) << C.Label;
        EXPECT_EQ(C.Printed, Out.str()) << C.Label;
        EXPECT_EQ(C.Failures, Err.str()) << C.Label;
    }
    /* help is the same in a script, as when a pipe feeds wilrun. */
    std::ostringstream Out, Err;
    Session S(zorbeltest::Library(), Out);
    // Shows that the word is found in any case and with a comment after it, and that the script
    // goes on with its next line afterwards.
    EXPECT_EQ(0, RunScript(S, "help\n1\nHelp ; the functions\n", Out, Err));
    EXPECT_EQ(Help + "1\n" + Help, Out.str());
    EXPECT_EQ("", Err.str());
}

}  // namespace

namespace {

/* ---- the host's own functions: ReadLines, WriteLines, AddExtender ---- */

/* Works in a new folder of its own for as long as it lives, then goes back and removes it. */
class InNewFolder {
public:
    // The current folder belongs to the whole process, so relative paths everywhere change while
    // the object lives. The old folder is saved first, since the destructor has no other way to
    // know it.
    InNewFolder() : Before(std::filesystem::current_path()) {
        // The clock's tick makes the folder's name differ from one run to the next, so files left
        // from an earlier run are not met again.
        const auto Tick = std::chrono::steady_clock::now().time_since_epoch().count();
        Folder = std::filesystem::temp_directory_path() / ("wilrun-units-" + std::to_string(Tick));
        std::filesystem::create_directory(Folder);
        std::filesystem::current_path(Folder);
    }
    ~InNewFolder() {
        // The calls that take an error_code do not throw for file errors; an exception leaving a
        // destructor would end the program. Failures to clean up are ignored.
        std::error_code Ignored;
        // The process leaves the folder before it is removed, because Windows does not delete a
        // folder that is a process's current one.
        std::filesystem::current_path(Before, Ignored);
        std::filesystem::remove_all(Folder, Ignored);
    }

private:
    std::filesystem::path Before, Folder;
};


/* Bytes into a file named Name in the current folder. */
void WriteFileBytes(const std::string& Name, const std::string& Bytes) {
    // Binary mode writes the line ends exactly as given, and the unnamed stream closes with this
    // statement, so the file is complete when the function returns.
    std::ofstream(Name, std::ios::binary | std::ios::trunc) << Bytes;
}

std::string FileBytes(const std::string& Name) {
    // A file that cannot be opened reads as "", the same as an empty one; a caller that must tell
    // them apart has to check for itself.
    std::ifstream In(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

struct ReadCase {
    const char* Label;
    std::string Bytes;
    const char* Printed; /* what "ReadLines(file)" prints */
};

TEST(WilrunLines, ReadLinesSplitsAtLineEndsAndKeepsNone) {
    const std::string Name = "wilrun_units_read.txt";
    // Only LF and CR LF end a line, and a line end finishes a line without starting another: "a\n"
    // is one line and "" is none. Blanks and bytes beyond ASCII pass unchanged; the doubled quotes
    // in the last case come from printing the array, not from reading it.
    const ReadCase Cases[] = {
        {"LF and CR LF, the last line without one", "a\r\nb\nc", "{\"a\", \"b\", \"c\"}\n"},
        {"a final line end starts no line", "a\n", "{\"a\"}\n"},
        {"an empty file has no lines", "", "{}\n"},
        {"one empty line", "\n", "{\"\"}\n"},
        {"empty lines are lines", "\r\n\n", "{\"\", \"\"}\n"},
        {"a UTF-8 byte order mark is dropped", "\xEF\xBB\xBFword\r\n", "{\"word\"}\n"},
        {"a CR alone is no line end", "a\rb\n", "{\"a\rb\"}\n"},
        {"blanks are kept", " x \r\n\t\n", "{\" x \", \"\t\"}\n"},
        {"bytes beyond ASCII as they are", "caf\xE9\ncaf\xC3\xA9\n", "{\"caf\xE9\", \"caf\xC3\xA9\"}\n"},
        {"a quote in a line", "say \"hi\"\n", "{\"say \"\"hi\"\"\"}\n"},
    };
    for (const ReadCase& C : Cases) {
        WriteFileBytes(Name, C.Bytes);
        // The pointer from c_str() belongs to a temporary string that lives until the whole call
        // is over, which is long enough for ExpectRun.
        ExpectRun(C.Label, ("ReadLines('" + Name + "')").c_str(), C.Printed, "");
    }
    std::remove(Name.c_str());
}

/* The file is read 64 KB at a time: line ends that the reads' boundary splits. */
TEST(WilrunLines, LineEndsAcrossTheReadsAreTheSame) {
    const std::string Name = "wilrun_units_chunks.txt";
    // One read is 65536 bytes. A is one short of that, so the CR after it is the last byte of the
    // first read and the LF begins the second; B fills a read exactly, so an LF after it is the
    // first byte of the next.
    const std::string A(65535, 'a'), B(65536, 'b');
    const struct {
        const char* Label;
        std::string Bytes;
        std::string Joined; /* the lines joined with '|' */
    } Cases[] = {
        {"CR LF split by the boundary", A + "\r\nz", A + "|z"},
        {"a CR at the boundary that is the line's", A + "\rz\n", A + "\rz"},
        {"a CR at the boundary and the end", A + "\r", A + "\r"},
        {"an LF that begins the second read", B + "\nz\n", B + "|z"},
        {"a line over several reads", "\xEF\xBB\xBF" + B + B + B + "\r\n", B + B + B},
    };
    for (const auto& C : Cases) {
        WriteFileBytes(Name, C.Bytes);
        // The lines are joined by ArrayToList rather than printed as an array, so the expected
        // text needs no braces or quotes and the two long strings compare directly.
        ExpectRun(C.Label, ("ArrayToList(ReadLines('" + Name + "'), '|')").c_str(), (C.Joined + "\n").c_str(), "");
    }
    /* a line longer than the store has left is refused before it is held */
    WriteFileBytes(Name, "short\n" + B + B + "\n");
    ExpectRun("a line beyond the store", ("'ok'\nx = ReadLines('" + Name + "')").c_str(), "ok\n",
              "line 2: ReadLines: " + Name + ": the string store is full: its lines need more than the 100000 bytes left",
              100000);
    std::remove(Name.c_str());
}

TEST(WilrunLines, ReadLinesRefusesWhatTheHostCannotHold) {
    const std::string Name = "wilrun_units_refused.txt";
    std::string Many, TooMany;
    // 65535 is the largest size a dimension can have, since sizes are 16-bit numbers. The lines
    // are one letter long so that the count, and not the store, is the limit that is met.
    for (int i = 0; i < 65535; ++i) Many += "w\n";
    TooMany = Many + "w";
    const struct {
        const char* Label;
        std::string Bytes;
        const char* Script;
        const char* Printed;
        const char* Failure;
    } Cases[] = {
        {"65535 lines", Many, "x = ReadLines('wilrun_units_refused.txt')\nx[65534]", "w\n", ""},
        {"65536 lines", TooMany, "'ok'\nx = ReadLines('wilrun_units_refused.txt')", "ok\n",
         "line 2: ReadLines: wilrun_units_refused.txt: more than 65535 lines, the most elements an array of one "
         "dimension has"},
        {"a NUL byte", std::string("a\nb\0c\n", 6), "x = ReadLines('wilrun_units_refused.txt')", "",
         "line 1: ReadLines: wilrun_units_refused.txt: line 2 holds a NUL byte: the interpreter's strings end at NUL"},
        {"a missing file", "", "x = ReadLines('no-such-folder/none.txt')", "",
         "line 1: ReadLines: cannot read no-such-folder/none.txt: No such file or directory"},
        {"a folder", "", "x = ReadLines('.')", "", "line 1: ReadLines: cannot read .: it is a folder"},
        {"no path", "", "x = ReadLines()", "", "line 1: ReadLines takes 1 argument, 0 given: ReadLines(path)"},
        {"an array as the path", "", "x = ReadLines(ArrDimension(1))", "",
         "line 1: argument 1 of ReadLines must be a string, not an array"},
    };
    for (const auto& C : Cases) {
        // The file is written even for the scripts that read another path, where its contents do
        // not matter.
        WriteFileBytes(Name, C.Bytes);
        ExpectRun(C.Label, C.Script, C.Printed, C.Failure);
    }
    std::remove(Name.c_str());
}

// Printed holds the script's own output, which begins with the number of lines WriteLines
// returned; Lines is compared with the bytes on disk.
struct WriteCase {
    const char* Label;
    const char* Script; /* writes wilrun_units_out.txt */
    const char* Printed;
    std::string Lines; /* the file, each line ended by '|' */
};

/* '|' in Lines as the line end WriteLines writes on this build. */
std::string WithLineEnds(const std::string& Lines) {
    std::string Out;
    // FileBytes reads without any conversion, so the expected text has to contain the build's real
    // line end.
    for (char C : Lines) Out += C == '|' ? std::string(LineEnd) : std::string(1, C);
    return Out;
}

TEST(WilrunLines, WriteLinesWritesEachItemAsArrayToListDoes) {
    // Items are written in the plain form and not as arrays print them: 3.0 becomes "3", strings
    // have no quotes, and an element without value becomes 0. A table of two rows and two columns
    // gives two lines, one for each row, so the returned count is 2 and not 4.
    const WriteCase Cases[] = {
        {"kinds", "a = ArrDimension(5)\na[0] = 'x y'\na[1] = -7\na[2] = 2.5\na[3] = 1.0e6\n"
                  "WriteLines(a, 'wilrun_units_out.txt')\nArrayToList(a, '|')",
         "5\nx y|-7|2.5|1e+06|0\n", "x y|-7|2.5|1e+06|0|"},
        {"a float that reads as a long", "a = ArrDimension(2)\na[0] = 3.0\na[1] = -0.0\nWriteLines(a, 'wilrun_units_out.txt')",
         "2\n", "3|-0|"},
        {"a table: the first element of each row, as ArrayToList takes it",
         "t = ArrDimension(2, 2)\nt[0, 0] = 1\nt[0, 1] = 'b'\nt[1, 0] = 2\nt[1, 1] = 'd'\nWriteLines(t, 'wilrun_units_out.txt')\n"
         "ArrayToList(t, '|')",
         "2\n1|2\n", "1|2|"},
        {"no elements, an empty file", "WriteLines(ArrDimension(0), 'wilrun_units_out.txt')", "0\n", ""},
        {"lines read are written back", "WriteLines(ArrayizeBytes('ab'), 'wilrun_units_out.txt')\n"
                                        "x = ReadLines('wilrun_units_out.txt')\nWriteLines(x, 'wilrun_units_out.txt')\nx",
         "2\n2\n{\"a\", \"b\"}\n", "a|b|"},
    };
    for (const WriteCase& C : Cases) {
        // The old text has to disappear entirely. This matters most for the array without
        // elements, where a WriteLines that wrote nothing and did not empty the file would leave
        // it there.
        WriteFileBytes("wilrun_units_out.txt", "old text that goes\n");
        ExpectRun(C.Label, C.Script, C.Printed, "");
        EXPECT_EQ(WithLineEnds(C.Lines), FileBytes("wilrun_units_out.txt")) << C.Label;
    }
    std::remove("wilrun_units_out.txt");
    const ScriptCase Failures[] = {
        {"not an array", "WriteLines(5, 'x.txt')", "", "line 1: argument 1 of WriteLines must be an array, not a long"},
        {"one argument", "WriteLines(ArrDimension(1))", "",
         "line 1: WriteLines takes 2 arguments, 1 given: WriteLines(array, path)"},
        {"a folder that is not there", "WriteLines(ArrDimension(1), 'no-such-folder/x.txt')", "",
         "line 1: WriteLines: cannot write no-such-folder/x.txt: No such file or directory"},
        {"a folder", "WriteLines(ArrDimension(1), '.')", "", "line 1: WriteLines: cannot write .: it is a folder"},
    };
    for (const ScriptCase& C : Failures) ExpectRun(C.Label, C.Script, C.Printed, C.Failure);
}

TEST(WilrunExtenders, AddExtenderOfTheLoadedOneDoesNothing) {
    // Naming the extender that is already loaded still returns 1, so a script can keep its
    // AddExtender line when wilrun has loaded the library beforehand.
    const ScriptCase Cases[] = {
        {"the line INSTALL.txt gives", "AddExtender(\"Zorbel34i.dll\")\nZorbelVersion(1)", "1\n7\n", ""},
        {"in any case", "x = AddExtender('ZORBEL34I.DLL')\nx", "1\n", ""},
        {"no file", "AddExtender()", "", "line 1: AddExtender takes 1 argument, 0 given: AddExtender(file)"},
    };
    for (const ScriptCase& C : Cases) {
#if !defined(_WIN32)
        if (std::string(C.Label) == "in any case") continue; /* file names have a case here */
#endif
        ExpectRun(C.Label, C.Script, C.Printed, C.Failure);
    }
    std::ostringstream Out, Err;
    Session S(zorbeltest::Library(), Out);
    S.SetTrace(true);
    EXPECT_EQ(0, RunScript(S, "AddExtender('Zorbel34i.dll')", Out, Err)) << Err.str();
    EXPECT_EQ("trace: AddExtender: " + zorbeltest::Library().Path + " is loaded already\n1\n", Out.str());
    // The count shows that the second naming added no entry, which the returned 1 alone would not
    // tell.
    EXPECT_EQ(1u, S.Extenders().size());
}

TEST(WilrunExtenders, AddExtenderLoadsAnotherFileBesideTheFirst) {
    // Declared first so that it is destroyed last, after the session that loaded a library from
    // this folder.
    InNewFolder Here_;
    const std::string Copy = "wilrun_units_copy.dll";
    // The same bytes under another path count as another extender, since libraries are told apart
    // by path. The current folder has already changed here, so the library's own Path has to be
    // absolute for the copy to succeed.
    WriteFileBytes(Copy, FileBytes(zorbeltest::Library().Path));
    std::ostringstream Out, Err;
    Session S(zorbeltest::Library(), Out);
    // The second AddExtender of the copy finds it loaded and returns 1 as well, which is why three
    // numbers are printed but only two extenders are listed.
    EXPECT_EQ(0, RunScript(S, "AddExtender('./" + Copy + "')\nAddExtender('./" + Copy + "')\nZorbelVersion(1)", Out, Err))
        << Err.str();
    EXPECT_EQ("1\n1\n7\n", Out.str());
    // Stops the test if the copy was not added, because the next check reads the second entry.
    ASSERT_EQ(2u, S.Extenders().size());
    EXPECT_EQ(host::AbsolutePath(Copy), S.Extenders()[1].Path);
    EXPECT_EQ(7u, S.Functions().size()); /* the names of the first stay with it */
    // Err is emptied so that the failure of the next script stands at its start. Out is not
    // compared again and may keep its text.
    Err.str("");
    EXPECT_EQ(1, RunScript(S, "AddExtender('./no-such-extender.dll')", Out, Err));
    // A position of 0 means that the text begins with these words; the reason after the colon
    // comes from the system and differs between platforms.
    EXPECT_EQ(0u, Err.str().find("line 1: AddExtender: cannot load " + host::AbsolutePath("no-such-extender.dll") + ": "))
        << Err.str();
}

/* A relative path is taken from the current folder, whatever the system's search would find. */
TEST(HostLoading, PathsAreMadeAbsoluteFromTheCurrentFolder) {
    InNewFolder Here_;
#if defined(_WIN32)
    const std::string Here = host::AbsolutePath(".");
    // An absolute path here has a drive letter and a colon, and the expected paths are built on
    // Here, so the test ends if that form is not met.
    ASSERT_TRUE(Here.size() > 2 && Here[1] == ':') << Here;
    // The root of a drive already ends in a backslash, and a second one would make the expected
    // paths wrong.
    const std::string Sep = Here.back() == '\\' ? "" : "\\";
    const struct {
        const char* Path;
        std::string Absolute;
    } Cases[] = {{"x.dll", Here + Sep + "x.dll"}, {".\\x.dll", Here + Sep + "x.dll"}, {"sub\\x.dll", Here + Sep + "sub\\x.dll"},
                 {"C:\\a\\b.dll", "C:\\a\\b.dll"}, {"", ""}};
#else
    char Folder[4096];
    // The folder is asked of the system directly, so the expected paths do not depend on the
    // function under test.
    ASSERT_NE(nullptr, getcwd(Folder, sizeof Folder));
    const std::string Here = Folder;
    // Leading "./" parts are removed, even repeated ones, an absolute path is left as it is, and
    // an empty path stays empty instead of becoming the current folder.
    const struct {
        const char* Path;
        std::string Absolute;
    } Cases[] = {{"x.so", Here + "/x.so"}, {"./x.so", Here + "/x.so"}, {"././sub/x.so", Here + "/sub/x.so"},
                 {"/a/b.so", "/a/b.so"}, {"", ""}};
#endif
    for (const auto& C : Cases) EXPECT_EQ(C.Absolute, host::AbsolutePath(C.Path)) << "path " << C.Path;
    /* a file of that name in the current folder is the one loaded, or the load fails with it */
    WriteFileBytes("Zorbel34i.dll", "MZ no library\n");
    WriteFileBytes("Zorbel34i.so", "no library\n");
    for (const char* Name : {"Zorbel34i.dll", "Zorbel34i.so"}) {
        // A new Extender for each name, so that the path shown in a failure message comes from
        // this attempt.
        host::Extender Library;
        std::string Why;
        EXPECT_FALSE(host::LoadExtender(Name, &Library, &Why)) << Name << " loaded " << Library.Path;
        EXPECT_EQ(0u, Why.find("cannot load " + host::AbsolutePath(Name) + ": ")) << Why;
    }
}

}  // namespace
