/* Splits one line of a script into tokens: names, integers, floats, strings, brackets,
   commas and the equals sign. A semicolon outside a string ends the line's text. */
#ifndef WILRUN_LEXER_H
#define WILRUN_LEXER_H

#include <cstdint>
#include <string>
#include <vector>

namespace wilrun {

enum class TokenKind { Name, Long, Float, String, LParen, RParen, LBracket, RBracket, Comma, Equals, End };

struct Token {
    TokenKind Kind = TokenKind::End;
    int Column = 0;   /* 1-based byte column of the token's first character */
    std::string Text; /* a name as written, or a string's value */
    int32_t Long = 0;
    double Float = 0;
};

/* The tokens of Line, ended by a token of kind End. Throws a syntax error for an
   unterminated string, a malformed or out-of-range number, or a stray character. */
std::vector<Token> Tokenize(const std::string& Line);

/* "name ArraySort", "integer", "')'", "the end of the line": for messages. */
std::string Describe(const Token& T);

}  // namespace wilrun

#endif
