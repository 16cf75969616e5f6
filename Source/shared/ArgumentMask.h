/* How a function-table row describes its arguments to the interpreter: the kind of each
   argument, four bits per argument in ulMask (the first lowest), and how many arguments a
   call must and may give, in param1. Composed here for the library's table and decoded
   here for the library's checks and for wilrun's, so that both read one scheme. */
#ifndef ZORBEL_ARGUMENT_MASK_H
#define ZORBEL_ARGUMENT_MASK_H

#include <cstdint>

/* Kinds of argument a row declares. */
enum ArgKind : unsigned {
    ARG_LONG = 0x0,
    ARG_STRING = 0x1,
    ARG_ARRAY = 0x3,
    ARG_ANY = 0xF, /* a value of any kind */
};

/* Arguments ulMask has room for; every later argument counts as a long. */
constexpr int MaskSlots = 16;

/* Row kinds, in tableinfo.type. Their meaning is the interpreter's: 2 is a script
   function, which every row of this library is; ZorbelVersion also reports how many rows
   are of the other kind it knows, 3, of which this library has none. */
enum : int32_t {
    ROW_FUNCTION = 2,
    ROW_OTHER_KIND = 3,
};

/* ulMask for arguments of the given kinds, the first argument in the lowest four bits;
   arguments not named are longs (0). */
constexpr int64_t ArgumentMask() { return 0; }
template <typename... Later>
constexpr int64_t ArgumentMask(ArgKind First, Later... Others) {
    return static_cast<int64_t>(First) | (ArgumentMask(Others...) << 4);
}

/* param1 for a call that must give Required arguments and may give Optional more. */
constexpr int32_t ArgumentCounts(int32_t Required, int32_t Optional) {
    return (Required & 0xFF) | ((Optional & 0xFF) << 8);
}

/* The kind declared for argument Index, 0 to MaskSlots - 1 (every later one is a long). */
constexpr ArgKind DeclaredKind(int64_t Mask, int Index) {
    return static_cast<ArgKind>((static_cast<uint64_t>(Mask) >> (4 * Index)) & 0xFu);
}

/* The arguments a call must give, and the further ones it may give, by param1. */
constexpr int RequiredArguments(int32_t Param1) { return Param1 & 0xFF; }
constexpr int OptionalArguments(int32_t Param1) { return (Param1 >> 8) & 0xFF; }

static_assert(ArgumentMask(ARG_ARRAY, ARG_ANY) == 0xF3, "an array, any value, then longs");
static_assert(ArgumentMask(ARG_ARRAY, ARG_STRING) == 0x13, "an array, then a string");
static_assert(DeclaredKind(0xF3, 1) == ARG_ANY && DeclaredKind(0xF3, 2) == ARG_LONG, "decoding");
static_assert(ArgumentCounts(3, 4) == 0x0403, "three required, four optional");

#endif
