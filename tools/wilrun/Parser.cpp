/* A recursive-descent parser over the tokens of one line. */
#include "Parser.h"

#include "Errors.h"
#include "Lexer.h"
#include "Session.h"

namespace wilrun {

namespace {

class LineParser {
public:
    explicit LineParser(const std::string& Line) : Tokens(Tokenize(Line)) {}
    Statement ParseStatement();

private:
    std::vector<Token> Tokens;
    size_t At = 0;
    int Depth = 0; /* calls and element reads open around the token at At */

    const Token& Peek() const { return Tokens[At]; }
    bool Next(TokenKind K) const { return Tokens[At].Kind == K; }
    const Token& Take() { return Tokens[At < Tokens.size() - 1 ? At++ : At]; }
    void Expect(TokenKind K, const char* What);
    Expr ParseExpression();
    Expr ParseNameUse(const Token& Name);
    std::vector<Expr> ParseList(TokenKind Close, const char* CloseText);
    std::vector<Expr> ParseNested(TokenKind Close, const char* CloseText, int Open);
};

void LineParser::Expect(TokenKind K, const char* What) {
    if (!Next(K)) SyntaxError(Peek().Column, std::string("expected ") + What + ", found " + Describe(Peek()));
    Take();
}

/* Expressions separated by commas, up to the closing token, which is consumed. The
   opening token has been taken already. An empty list is allowed here. */
std::vector<Expr> LineParser::ParseList(TokenKind Close, const char* CloseText) {
    std::vector<Expr> Items;
    if (Next(Close)) {
        Take();
        return Items;
    }
    Items.push_back(ParseExpression());
    while (Next(TokenKind::Comma)) {
        Take();
        Items.push_back(ParseExpression());
    }
    Expect(Close, CloseText);
    return Items;
}

/* The list inside a bracket just taken at column Open, one level deeper; a syntax error at
   the bracket beyond MaxNesting levels. */
std::vector<Expr> LineParser::ParseNested(TokenKind Close, const char* CloseText, int Open) {
    if (++Depth > MaxNesting)
        SyntaxError(Open, "calls and subscripts nested more than " + std::to_string(MaxNesting) + " deep");
    std::vector<Expr> Items = ParseList(Close, CloseText);
    --Depth;
    return Items;
}

/* A name just taken: a variable, an element read "name[...]" or a call "name(...)". */
Expr LineParser::ParseNameUse(const Token& Name) {
    Expr E;
    E.Name = Name.Text;
    E.Is = Expr::Variable;
    if (Next(TokenKind::LParen)) {
        const int Open = Take().Column;
        E.Is = Expr::Call;
        E.Parts = ParseNested(TokenKind::RParen, "',' or ')'", Open);
    } else if (Next(TokenKind::LBracket)) {
        const int Open = Take().Column;
        E.Is = Expr::Element;
        E.Parts = ParseNested(TokenKind::RBracket, "',' or ']'", Open);
        if (E.Parts.empty()) SyntaxError(Open, "a subscript is needed between the brackets");
        if (E.Parts.size() > MaxSubscripts) SyntaxError(Open, "at most five subscripts");
    }
    return E;
}

Expr LineParser::ParseExpression() {
    const Token& T = Take();
    Expr E;
    switch (T.Kind) {
    case TokenKind::Long: E.Constant = Value::OfLong(T.Long); return E;
    case TokenKind::Float: E.Constant = Value::OfFloat(T.Float); return E;
    case TokenKind::String: E.Constant = Value::OfString(T.Text); return E;
    case TokenKind::Name: return ParseNameUse(T);
    default: SyntaxError(T.Column, "expected a value, found " + Describe(T));
    }
}

bool IsExitWord(const std::string& Name) {
    if (Name.size() != 4) return false;
    const char* Word = "exit";
    for (size_t i = 0; i < 4; ++i)
        if ((Name[i] | 0x20) != Word[i]) return false;
    return true;
}

Statement LineParser::ParseStatement() {
    Statement S;
    if (Next(TokenKind::End)) return S;
    if (Next(TokenKind::Name) && IsExitWord(Peek().Text) && Tokens[At + 1].Kind == TokenKind::End) {
        S.Is = Statement::Exit;
        return S;
    }
    if (Next(TokenKind::Name) && Lowered(Peek().Text) == "help" && Tokens[At + 1].Kind == TokenKind::End) {
        S.Is = Statement::Help;
        return S;
    }
    Expr First = ParseExpression();
    if (Next(TokenKind::Equals) && (First.Is == Expr::Variable || First.Is == Expr::Element)) {
        Take();
        S.Is = First.Is == Expr::Variable ? Statement::Assign : Statement::AssignElement;
        S.Name = First.Name;
        S.Subscripts = std::move(First.Parts);
        S.Expression = ParseExpression();
    } else {
        S.Is = Statement::Show;
        S.Expression = std::move(First);
    }
    if (!Next(TokenKind::End)) SyntaxError(Peek().Column, "unexpected " + Describe(Peek()));
    return S;
}

/* WIL's statements other than assignments and Exit, lower-cased. */
bool IsStatementWord(const std::string& Lower) {
    static const char* const Words[] = {"if", "then", "else", "elseif", "endif", "while", "endwhile",
                                        "for", "foreach", "next", "select", "case", "endcase",
                                        "endselect", "switch", "endswitch", "goto", "gosub",
                                        "return", "break", "continue"};
    for (const char* Word : Words)
        if (Lower == Word) return true;
    return false;
}

/* A byte of a name: ASCII letters, digits and '_', as the lexer reads names. */
bool IsNameByte(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

/* A line that starts with one of WIL's statements (If, While ...), not followed by '=' or
   '[' as an assignment to a variable of that name would be, is a syntax error that says
   wilrun has no such statements. It is found before the line's tokens, whose own mistakes
   (an operator such as "==") would only hide it. */
void RefuseStatementWords(const std::string& Line) {
    const size_t Start = Line.find_first_not_of(" \t");
    if (Start == std::string::npos) return;
    size_t End = Start;
    while (End < Line.size() && IsNameByte(Line[End])) ++End;
    const size_t Next = Line.find_first_not_of(" \t", End);
    if (Next != std::string::npos && (Line[Next] == '=' || Line[Next] == '[')) return;
    const std::string Word = Line.substr(Start, End - Start);
    if (!IsStatementWord(Lowered(Word))) return;
    SyntaxError(static_cast<int>(Start) + 1, Word + ": wilrun has no statements but assignments, expressions and Exit");
}

}  // namespace

Statement ParseLine(const std::string& Line, int LineNumber) {
    try {
        RefuseStatementWords(Line);
        Statement S = LineParser(Line).ParseStatement();
        S.Line = LineNumber;
        return S;
    } catch (ScriptError& E) {
        E.Line = LineNumber;
        throw;
    }
}

}  // namespace wilrun
