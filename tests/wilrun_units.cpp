/* wilrun's parts: number texts, tokens, statements, and sessions run against the real
   library (both builds), with printed output and failures checked exactly. */
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

#include "Errors.h"
#include "Lexer.h"
#include "Parser.h"
#include "Script.h"
#include "Session.h"
#include "TestHost.h"
#include "ValueText.h"

using namespace wilrun;

namespace {

struct FloatCase {
    double Value;
    const char* Expected;
};

TEST(WilrunText, FloatsPrintAsPercentG) {
    const FloatCase Cases[] = {
        {1e6, "1e+06"},        {0.0001, "0.0001"},   {0.00001, "1e-05"},   {3.0, "3"},
        {2.5, "2.5"},          {100000.0, "100000"}, {123456789.0, "1.23457e+08"},
        {1.0 / 3, "0.333333"}, {-0.0, "-0"},         {1e100, "1e+100"},    {-1.5e-300, "-1.5e-300"},
        {999999.5, "1e+06"},   {0.1 + 0.2, "0.3"},   {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const FloatCase& C : Cases) EXPECT_EQ(C.Expected, FloatText(C.Value)) << "value " << C.Value;
}

TEST(WilrunText, LongsAndQuotedStrings) {
    EXPECT_EQ("-2147483648", LongText(INT_MIN));
    EXPECT_EQ("0", LongText(0));
    EXPECT_EQ("\"a\"\"b\"", QuotedText("a\"b"));
    EXPECT_EQ("\"\"", QuotedText(""));
}

/* Kinds and values of the tokens of a line, in one text: "N:ArraySort L:5 S:x ( )". */
std::string TokenSummary(const std::string& Line) {
    std::string Out;
    for (const Token& T : Tokenize(Line)) {
        if (!Out.empty()) Out += ' ';
        switch (T.Kind) {
        case TokenKind::Name: Out += "N:" + T.Text; break;
        case TokenKind::Long: Out += "L:" + LongText(T.Long); break;
        case TokenKind::Float: Out += "F:" + FloatText(T.Float); break;
        case TokenKind::String: Out += "S:" + T.Text; break;
        case TokenKind::End: Out += "$" + std::to_string(T.Column); break;
        default: Out += Describe(T).substr(1, 1);
        }
    }
    return Out;
}

struct LexCase {
    const char* Line;
    const char* Expected;
};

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

struct ErrorCase {
    const char* Line;
    int Column;
    const char* What;
};

/* The failure that Run throws; a failure of the test, and an empty one, when none is. */
template <typename Action>
ScriptError FailureOf(const char* Line, Action Run) {
    try {
        Run();
    } catch (const ScriptError& E) {
        return E;
    }
    ADD_FAILURE() << "no error for: " << Line;
    return ScriptError();
}

TEST(WilrunLexer, SyntaxErrorsNameTheColumn) {
    const ErrorCase Cases[] = {
        {"x = \"abc", 5, "string not closed"},
        {"x = 'it''s", 5, "string not closed"},
        {"x = 2147483648", 5, "integer out of range"},
        {"x = -2147483649", 5, "integer out of range"},
        {"x = 1e999.0", 5, "malformed number"},
        {"x = 1.0e999", 5, "float out of range"},
        {"x = 1e5", 5, "malformed number"},
        {"x = 1.2.3", 5, "malformed number"},
        {"x = 12ab", 5, "malformed number"},
        {"x = 1 + 2", 7, "unexpected '+'"},
        {"x = -y", 5, "unexpected '-'"},
        {"x = @", 5, "unexpected '@'"},
        {"x = \x01", 5, "unexpected byte 0x01"},
    };
    for (const ErrorCase& C : Cases) {
        const ScriptError E = FailureOf(C.Line, [&] { Tokenize(C.Line); });
        EXPECT_EQ(C.Column, E.Column) << C.Line;
        EXPECT_EQ(C.What, E.What) << C.Line;
        EXPECT_EQ(FailureKind::Syntax, E.Kind) << C.Line;
    }
}

struct StatementCase {
    const char* Line;
    Statement::Form Is;
    const char* Name;
    size_t Subscripts;
    Expr::Form ValueIs;
    size_t ValueParts;
};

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
        if (S.Is == Statement::Empty || S.Is == Statement::Exit) continue;
        EXPECT_EQ(C.ValueIs, S.Expression.Is) << C.Line;
        EXPECT_EQ(C.ValueParts, S.Expression.Parts.size()) << C.Line;
    }
}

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
    std::ostringstream Out;
    std::ostringstream Err;
    Session S{zorbeltest::Library(), Out};

    int RunText(const std::string& Text) { return RunScript(S, Text, Out, Err); }
};

struct ScriptCase {
    const char* Label;
    const char* Script;
    const char* Printed;
    const char* Failure; /* "" when the script runs to the end */
};

/* Scripts whose results do not depend on the array workers. */
TEST_F(WilrunSession, ScriptsPrintAndFailAsDocumented) {
    const ScriptCase Cases[] = {
        {"versions", "ZorbelVersion(0)\nzorbelVERSION(1)\nZorbelVersion(2)", "20100\n7\n0\n", ""},
        {"numeric text as long", "ZorbelVersion('1')", "7\n", ""},
        {"variables ignore case", "Abc = 'x'\nABC\nabc = 2\naBc", "x\n2\n", ""},
        {"printed kinds", "1.5\n-3\n'text'\n''\n0.00001", "1.5\n-3\ntext\n\n1e-05\n", ""},
        {"new array has no values", "a = ArrDimension(2)\na\na[1]\na[0] = 2.0\na", "{(none), (none)}\n{2.0, (none)}\n", ""},
        {"exponent needs a point", "a = ArrDimension(4)\na[0] = 1\na[1] = 'say \"x\"'\na[2] = 1e-05 ; no\na",
         "", "line 4, column 8: syntax error: malformed number"},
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
        {"syntax error runs nothing", "ZorbelVersion(0)\n\nx = 'open", "", "line 3, column 5: syntax error: string not closed"},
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
        {"ArrDimension count", "ArrDimension(1, 1, 1, 1, 1, 1)", "", "line 1: ArrDimension takes 1 to 5 arguments, 6 given"},
        {"ArrDimension limit", "ArrDimension(65535, 65535)", "", "line 1: ArrDimension: more than 4194304 elements"},
    };
    for (const ScriptCase& C : Cases) {
        std::ostringstream CaseOut, CaseErr;
        Session Fresh(zorbeltest::Library(), CaseOut);
        const int Status = RunScript(Fresh, C.Script, CaseOut, CaseErr);
        EXPECT_EQ(C.Printed, CaseOut.str()) << C.Label;
        const std::string Failure = C.Failure;
        EXPECT_EQ(Failure.empty() ? "" : Failure + "\n", CaseErr.str()) << C.Label;
        EXPECT_EQ(Failure.empty() ? 0 : 1, Status) << C.Label;
    }
}

TEST_F(WilrunSession, TraceShowsTheCallAndTheResultCallback) {
    S.SetTrace(true);
    EXPECT_EQ(0, RunText("ZorbelVersion(1)"));
    EXPECT_EQ("trace: call zorbelversion (function 10) with 1 argument\n"
              "trace: result code 0, type 1\n"
              "trace: WILExtender2 returned 0\n"
              "7\n",
              Out.str());
}

TEST_F(WilrunSession, PromptGoesOnAfterAFailure) {
    std::istringstream In("x = 4\nnope\nx\nExit\nx\n");
    EXPECT_EQ(0, RunPrompt(S, In, Out, Err));
    EXPECT_EQ("wilrun> wilrun> wilrun> 4\nwilrun> ", Out.str());
    EXPECT_EQ("line 2: undefined variable nope\n", Err.str());
}

TEST_F(WilrunSession, TheTableListsTheSevenFunctions) {
    ASSERT_EQ(7u, S.Functions().size());
    EXPECT_EQ("zorbelversion", S.Functions().front().Name);
    EXPECT_EQ("arraytolist", S.Functions().back().Name);
}

TEST(WilrunScript, LinesSplitAtLineFeedsWithoutCarriageReturns) {
    const std::vector<std::string> Lines = SplitLines("a\r\nb\n\nc\r");
    ASSERT_EQ(4u, Lines.size());
    EXPECT_EQ("a", Lines[0]);
    EXPECT_EQ("b", Lines[1]);
    EXPECT_EQ("", Lines[2]);
    EXPECT_EQ("c", Lines[3]);
}

}  // namespace
