/* The records and callbacks shared with the interpreter: a binary interface, laid out as on
   32-bit Windows (4-byte packing, pointers and handles 32 bits wide). Every size and every
   offset the interface fixes is checked at compile time below, in both builds. */
#ifndef ZORBEL_HOST_RECORDS_H
#define ZORBEL_HOST_RECORDS_H

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define ZORBEL_STDCALL __stdcall
#define ZORBEL_CDECL __cdecl
#else
#define ZORBEL_STDCALL __attribute__((stdcall))
#define ZORBEL_CDECL __attribute__((cdecl))
#endif

static_assert(sizeof(void*) == 4, "the interface is that of 32-bit x86: build with -m32 or for i686");

/* Value type codes of a value record's inittype and bits of an element's Ainittype. */
enum : int32_t {
    WIL_LONG = 0x01,
    WIL_STRING = 0x02,
    WIL_FLOAT = 0x20,
    WIL_ARRAY = 0x100,
};

/* Services requests made through lpfnDllServices. */
enum : uint16_t {
    DLLSVC_GET_STRING = 0x29,  /* text of a string handle: handle in the last argument */
    DLLSVC_MAKE_STRING = 0x2A, /* new handle from the text in the first text argument */
};

#pragma pack(push, 4)

/* One row of the function table. */
struct tableinfo {
    int32_t ident;
    int32_t type;
    int64_t ulMask;
    int32_t param1;
    int16_t size;   /* the length of the name in delim */
    char delim[31]; /* the function's name, zero-terminated */
};

/* Services entry: caller removes the arguments. The code travels in a 32-bit slot. */
typedef int32_t(ZORBEL_CDECL* DLLSERVICES)(void* hBatData, uint32_t code, const char* text1,
                                            const char* text2, int32_t number, uint32_t handle);

struct ViperStruct {
    void* lpbdsptr;
    void* lprvptr;
    uint32_t dwLevel;
    uint32_t dwSize;
    DLLSERVICES lpfnDllServices;
    void* hBatData;
};

/* A value record: an argument or the result. */
struct vipervariable {
    double flt;
    int32_t x;
    int32_t inittype;
    union {
        char* lpstr;
        uint32_t handle;
    };
};

/* One array element. */
struct arrayvariable {
    double Aflt;
    int32_t Ax;
    int32_t Ainittype;
    uint32_t Astrptr;
};

/* An array seen through a value record. Its first 20 bytes coincide with a vipervariable;
   vorigin and the padding lie beyond them and are never touched. */
struct resultants2 {
    union {
        struct {
            double flt;
            int32_t x;
        };
        struct {
            uint16_t wDim[5];
            uint8_t cDims;
            uint8_t cFlags;
        };
    };
    int32_t inittype;
    union {
        uint32_t strptr;
        arrayvariable* lpBuffer;
    };
    uint16_t vorigin;
};

#pragma pack(pop)

/* The interpreter's result callback. */
typedef int32_t(ZORBEL_STDCALL* RESULTCALLBACK)(int32_t code, int32_t lPassThrough,
                                                 ViperStruct* lpViperStruct,
                                                 vipervariable* lpViperReturn);

/* The two exports, as the interpreter calls them. Query code and function number travel in
   full 32-bit slots; only their low 16 bits are read. */
typedef int32_t(ZORBEL_STDCALL* WILEXTENDERQUERY)(int32_t nQuery, void* lpvInfo, int32_t nCount);
typedef int32_t(ZORBEL_STDCALL* WILEXTENDER2)(void* hWnd, void* hInst, int32_t lPassThrough,
                                               int32_t nIdent, RESULTCALLBACK lpfnResult,
                                               ViperStruct* lpViperStruct, int32_t* lplHost,
                                               vipervariable* lpvvArg, int32_t nArgCount,
                                               vipervariable* lpViperReturn);

static_assert(sizeof(tableinfo) == 56, "tableinfo is 56 bytes");
static_assert(offsetof(tableinfo, ident) == 0, "tableinfo.ident");
static_assert(offsetof(tableinfo, type) == 4, "tableinfo.type");
static_assert(offsetof(tableinfo, ulMask) == 8, "tableinfo.ulMask");
static_assert(offsetof(tableinfo, param1) == 16, "tableinfo.param1");
static_assert(offsetof(tableinfo, size) == 20, "tableinfo.size");
static_assert(offsetof(tableinfo, delim) == 22, "tableinfo.delim");

static_assert(sizeof(ViperStruct) == 24, "ViperStruct is 24 bytes");
static_assert(offsetof(ViperStruct, lpbdsptr) == 0, "ViperStruct.lpbdsptr");
static_assert(offsetof(ViperStruct, lprvptr) == 4, "ViperStruct.lprvptr");
static_assert(offsetof(ViperStruct, dwLevel) == 8, "ViperStruct.dwLevel");
static_assert(offsetof(ViperStruct, dwSize) == 12, "ViperStruct.dwSize");
static_assert(offsetof(ViperStruct, lpfnDllServices) == 16, "ViperStruct.lpfnDllServices");
static_assert(offsetof(ViperStruct, hBatData) == 20, "ViperStruct.hBatData");

static_assert(sizeof(vipervariable) == 20, "vipervariable is 20 bytes");
static_assert(offsetof(vipervariable, flt) == 0, "vipervariable.flt");
static_assert(offsetof(vipervariable, x) == 8, "vipervariable.x");
static_assert(offsetof(vipervariable, inittype) == 12, "vipervariable.inittype");
static_assert(offsetof(vipervariable, lpstr) == 16, "vipervariable.lpstr");
static_assert(offsetof(vipervariable, handle) == 16, "vipervariable.handle");

static_assert(sizeof(arrayvariable) == 20, "arrayvariable is 20 bytes");
static_assert(offsetof(arrayvariable, Aflt) == 0, "arrayvariable.Aflt");
static_assert(offsetof(arrayvariable, Ax) == 8, "arrayvariable.Ax");
static_assert(offsetof(arrayvariable, Ainittype) == 12, "arrayvariable.Ainittype");
static_assert(offsetof(arrayvariable, Astrptr) == 16, "arrayvariable.Astrptr");

static_assert(sizeof(resultants2) == 24, "resultants2 is 24 bytes");
static_assert(offsetof(resultants2, flt) == 0, "resultants2.flt");
static_assert(offsetof(resultants2, x) == 8, "resultants2.x");
static_assert(offsetof(resultants2, wDim) == 0, "resultants2.wDim");
static_assert(offsetof(resultants2, cDims) == 10, "resultants2.cDims");
static_assert(offsetof(resultants2, cFlags) == 11, "resultants2.cFlags");
static_assert(offsetof(resultants2, inittype) == 12, "resultants2.inittype");
static_assert(offsetof(resultants2, strptr) == 16, "resultants2.strptr");
static_assert(offsetof(resultants2, lpBuffer) == 16, "resultants2.lpBuffer");
static_assert(offsetof(resultants2, vorigin) == 20, "resultants2.vorigin");
static_assert(sizeof(double) == 8 && sizeof(char*) == 4, "IEEE double and 32-bit pointers");

#endif
