/* Reading a fuzzer's input as a stream of small decisions: every read past the end gives
   zeros, so any input, however short, decodes into one complete call. */
#ifndef ZORBEL_FUZZ_INPUT_H
#define ZORBEL_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "HostRecords.h"

namespace fuzz {

class Input {
public:
    Input(const uint8_t* Data, size_t Size) : Data(Data), Size(Size) {}
    uint8_t U8() { return At < Size ? Data[At++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        uint64_t Bits = U32() | static_cast<uint64_t>(U32()) << 32;
        double D;
        std::memcpy(&D, &Bits, sizeof D);
        return D;
    }
    /* A long of any width: one, two or four bytes, chosen by the input. */
    int32_t AnyLong() {
        switch (U8() & 3) {
            case 0: return static_cast<int8_t>(U8());
            case 1: return U16();
            case 2: return static_cast<int16_t>(U16());
            default: return I32();
        }
    }
    /* Length bytes of any value (the text ends at the first zero byte, as the host's do). */
    std::string Bytes(size_t Length) {
        std::string Out;
        for (size_t i = 0; i < Length; ++i) Out += static_cast<char>(U8());
        return Out;
    }
    bool Done() const { return At >= Size; }

private:
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
};

}  // namespace fuzz

/* The two exports, linked into the fuzzer with the library's own objects. */
extern "C" int32_t ZORBEL_STDCALL WILExtenderQuery(int32_t nQuery, void* lpvInfo, int32_t nCount);
extern "C" int32_t ZORBEL_STDCALL WILExtender2(void* hWnd, void* hInst, int32_t lPassThrough,
                                               int32_t nIdent, RESULTCALLBACK lpfnResult,
                                               ViperStruct* lpViperStruct, int32_t* lplHost,
                                               vipervariable* lpvvArg, int32_t nArgCount,
                                               vipervariable* lpViperReturn);

/* A broken promise of the library: stop here, so that the fuzzer keeps the input. */
#define FUZZ_REQUIRE(Condition)                                                       \
    do {                                                                              \
        if (!(Condition)) {                                                           \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #Condition); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

#endif
