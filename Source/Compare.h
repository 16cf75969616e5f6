/* The rules by which two values compare: texts against texts (with or without case
   folding) and longs against texts that may hold a decimal integer. Pure functions: no
   memory, no requests, no failure. */
#ifndef ZORBEL_COMPARE_H
#define ZORBEL_COMPARE_H

#include <cstdint>

/* Result codes of every comparison. */
enum : int32_t {
    CMP_EQUAL = 0,
    CMP_LESS = 1,    /* the first operand is less */
    CMP_GREATER = 2, /* the first operand is greater */
};

/* The one case fold of the library: each byte's lower-case form in Windows code page 1252.
   It maps A-Z, the accented capitals 0xC0-0xDE other than the multiplication sign 0xD7,
   and 0x8A, 0x8C, 0x9F (S, OE and Y with their marks) to their small letters, and every
   other byte to itself. It maps no byte but 0 onto 0 and none but the space onto the space,
   so a text's end and its trailing spaces are found the same way folded or not: the sort's
   prefix keys (zeros past a text's end) and the lengths of its cores rely on that, and
   Compare.cpp checks it as the table is built. CompareStrings folds through it under
   NoCase, the sort's ranking through FoldByte, and request -2 (the function table) hands
   the functions' names out lower-cased by it. It knows single bytes only: the two bytes of
   an accented capital in UTF-8 do not fold onto those of its small letter. */
extern const unsigned char LowerTable[256];

/* Byte C as the comparisons see it: folded through LowerTable when NoCase. */
inline unsigned char FoldByte(unsigned char C, bool NoCase) { return NoCase ? LowerTable[C] : C; }

/* Reads S as a numeric text (blanks, one sign, digits, nothing else). Returns false at the
   first byte that does not belong to one; otherwise true with its value in *Value, which
   wraps modulo 2^32. */
bool ReadNumericText(const char* S, int32_t* Value);

/* A against B, byte by byte as unsigned values, folded through LowerTable when NoCase;
   trailing spaces of either text are ignored. Neither text is read past its zero. */
int32_t CompareStrings(const char* A, const char* B, bool NoCase);

/* The long L against the text S: a numeric text (blanks, one sign, digits, nothing else)
   by its value, wrapping modulo 2^32; any other text ranks above every long. */
int32_t CompareLong2String(int32_t L, const char* S);

/* The mirror image: the text S against the long L. */
int32_t CompareString2Long(const char* S, int32_t L);

#endif
