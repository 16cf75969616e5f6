/* The tokens of one script line. */
#include "Lexer.h"

#include <charconv>
#include <cstring>

#include "Errors.h"

namespace wilrun {

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsNameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsNameChar(char C) { return IsNameStart(C) || IsDigit(C); }

/* A token of kind K that starts at Pos (columns count from 1). */
Token TokenAt(TokenKind K, size_t Pos) {
    Token T;
    T.Kind = K;
    T.Column = static_cast<int>(Pos) + 1;
    return T;
}

/* Reads past a run of digits from Pos; returns how many there were. */
size_t SkipDigits(const std::string& Line, size_t* Pos) {
    const size_t Start = *Pos;
    while (*Pos < Line.size() && IsDigit(Line[*Pos])) ++*Pos;
    return *Pos - Start;
}

/* The end of a number's text starting at Pos (after an optional minus sign): digits, and
   for a float a decimal point with digits around it and an optional exponent. */
size_t NumberEnd(const std::string& Line, size_t Pos, bool* IsFloat) {
    size_t Digits = SkipDigits(Line, &Pos);
    *IsFloat = Pos < Line.size() && Line[Pos] == '.';
    if (!*IsFloat) return Pos;
    ++Pos;
    Digits += SkipDigits(Line, &Pos);
    if (Digits == 0) return 0;
    if (Pos < Line.size() && (Line[Pos] == 'e' || Line[Pos] == 'E')) {
        size_t Exp = Pos + 1;
        if (Exp < Line.size() && (Line[Exp] == '+' || Line[Exp] == '-')) ++Exp;
        if (SkipDigits(Line, &Exp) > 0) Pos = Exp;
    }
    return Pos;
}

/* A number token from Pos, which holds a digit, a point or a minus sign. */
Token ReadNumber(const std::string& Line, size_t* Pos) {
    const size_t Start = *Pos;
    bool IsFloat = false;
    const size_t End = NumberEnd(Line, Line[Start] == '-' ? Start + 1 : Start, &IsFloat);
    Token T = TokenAt(IsFloat ? TokenKind::Float : TokenKind::Long, Start);
    if (End == 0 || (End < Line.size() && (IsNameChar(Line[End]) || Line[End] == '.')))
        SyntaxError(T.Column, "malformed number");
    const char* First = Line.data() + Start;
    const std::from_chars_result R = IsFloat ? std::from_chars(First, Line.data() + End, T.Float)
                                             : std::from_chars(First, Line.data() + End, T.Long);
    if (R.ec != std::errc() || R.ptr != Line.data() + End)
        SyntaxError(T.Column, IsFloat ? "float out of range" : "integer out of range");
    *Pos = End;
    return T;
}

/* A string token from Pos, which holds its opening quote; a doubled quote inside stands for
   one quote character. A NUL byte is refused: the text would end there for the extender. */
Token ReadString(const std::string& Line, size_t* Pos) {
    Token T = TokenAt(TokenKind::String, *Pos);
    const char Quote = Line[*Pos];
    for (size_t i = *Pos + 1; i < Line.size(); ++i) {
        if (Line[i] == '\0')
            SyntaxError(T.Column, "a NUL byte (column " + std::to_string(i + 1) +
                                      ") inside a string: the interpreter's strings end at NUL");
        if (Line[i] != Quote) {
            T.Text += Line[i];
        } else if (i + 1 < Line.size() && Line[i + 1] == Quote) {
            T.Text += Quote;
            ++i;
        } else {
            *Pos = i + 1;
            return T;
        }
    }
    SyntaxError(T.Column, "string not closed");
}

Token ReadName(const std::string& Line, size_t* Pos) {
    Token T = TokenAt(TokenKind::Name, *Pos);
    const size_t Start = *Pos;
    while (*Pos < Line.size() && IsNameChar(Line[*Pos])) ++*Pos;
    T.Text = Line.substr(Start, *Pos - Start);
    return T;
}

std::string CharacterName(char C) {
    const unsigned char U = static_cast<unsigned char>(C);
    if (U > 0x20 && U < 0x7F) return std::string("'") + C + "'";
    static const char Hex[] = "0123456789abcdef";
    return std::string("byte 0x") + Hex[U >> 4] + Hex[U & 15];
}

/* WIL's operators at Pos ("+", "==", "<>" ...): their text, or "" for none. A script that
   uses one learns that wilrun has none, rather than only that the character is unexpected. */
std::string OperatorAt(const std::string& Line, size_t Pos) {
    static const char* const Pairs[] = {"==", "!=", "<>", "<=", ">=", "&&", "||", "**", "<<", ">>"};
    for (const char* Pair : Pairs)
        if (Line.compare(Pos, 2, Pair) == 0) return Pair;
    const char C = Line[Pos];
    return C && std::strchr("+-*/^&|!<>~%", C) ? std::string(1, C) : std::string();
}

/* A one-character token at Pos, or a syntax error for a character that starts none. */
Token ReadPunctuation(const std::string& Line, size_t* Pos) {
    static const char Marks[] = "()[],=";
    static const TokenKind Kinds[] = {TokenKind::LParen,   TokenKind::RParen, TokenKind::LBracket,
                                      TokenKind::RBracket, TokenKind::Comma,  TokenKind::Equals};
    const int Column = static_cast<int>(*Pos) + 1;
    const std::string Operator = OperatorAt(Line, *Pos);
    if (!Operator.empty())
        SyntaxError(Column, "unexpected '" + Operator + "': wilrun has no operators; call a function or assign a value");
    const char* Found = Line[*Pos] ? std::strchr(Marks, Line[*Pos]) : nullptr;
    if (!Found) SyntaxError(Column, "unexpected " + CharacterName(Line[*Pos]));
    return TokenAt(Kinds[Found - Marks], (*Pos)++);
}

bool StartsNumber(const std::string& Line, size_t Pos) {
    const char C = Line[Pos];
    const char After = Pos + 1 < Line.size() ? Line[Pos + 1] : '\0';
    return IsDigit(C) || (C == '.' && IsDigit(After)) ||
           (C == '-' && (IsDigit(After) || After == '.'));
}

}  // namespace

std::vector<Token> Tokenize(const std::string& Line) {
    std::vector<Token> Tokens;
    size_t Pos = 0;
    while (Pos < Line.size() && Line[Pos] != ';') {
        const char C = Line[Pos];
        if (C == ' ' || C == '\t') ++Pos;
        else if (C == '"' || C == '\'') Tokens.push_back(ReadString(Line, &Pos));
        else if (StartsNumber(Line, Pos)) Tokens.push_back(ReadNumber(Line, &Pos));
        else if (IsNameStart(C)) Tokens.push_back(ReadName(Line, &Pos));
        else Tokens.push_back(ReadPunctuation(Line, &Pos));
    }
    Tokens.push_back(TokenAt(TokenKind::End, Pos));
    return Tokens;
}

std::string Describe(const Token& T) {
    switch (T.Kind) {
    case TokenKind::Name: return "name " + T.Text;
    case TokenKind::Long: return "integer";
    case TokenKind::Float: return "float";
    case TokenKind::String: return "string";
    case TokenKind::LParen: return "'('";
    case TokenKind::RParen: return "')'";
    case TokenKind::LBracket: return "'['";
    case TokenKind::RBracket: return "']'";
    case TokenKind::Comma: return "','";
    case TokenKind::Equals: return "'='";
    default: return "the end of the line";
    }
}

}  // namespace wilrun
