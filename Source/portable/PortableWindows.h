/* Stand-ins for the Windows declarations the library uses, for the native (non-Windows)
   build only. Behaviour follows the Windows functions of the same names as far as the
   library relies on them. */
#ifndef ZORBEL_PORTABLE_WINDOWS_H
#define ZORBEL_PORTABLE_WINDOWS_H

#include <cstddef>
#include <cstdint>

#define WINAPI __attribute__((stdcall))
#define GMEM_FIXED 0x0000u
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define TRUE 1
#define FALSE 0

typedef void* HINSTANCE;
typedef void* HGLOBAL;
typedef void* LPVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef int BOOL;
typedef size_t SIZE_T;

extern "C" {
/* Memory, from the platform library (libzorbelplatform), shared with the test host. */
HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);

/* String resources and text functions, compiled into the library itself. */
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
int WINAPI lstrlenA(LPCSTR lpString);
LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);

/* The loader's per-thread notifications: there are none natively, so nothing to turn off. */
BOOL WINAPI DisableThreadLibraryCalls(HINSTANCE hLibModule);
}

#endif
