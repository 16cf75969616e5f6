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

/* Each byte's lower-case form (Windows code page 1252 letters). */
extern const unsigned char LowerTable[256];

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
