/* The portable string table and text functions: LoadStringA over the texts of
   ZorbelStrings.h, and lstrlenA/lstrcpyA/lstrcpynA. Compiled into the native library only. */
#include <cstring>

#include "../Resources.h"
#include "ZorbelStrings.h"
#include "PortableWindows.h"

namespace {

struct StringResource {
    unsigned Id;
    const char* Text;
};

const StringResource StringTable[] = {
    {IDS_UNKNOWN_FUNCTION, TXT_UNKNOWN_FUNCTION}, {IDS_BAD_VERSION_ARG, TXT_BAD_VERSION_ARG},
    {IDS_BAD_DIMENSIONS, TXT_BAD_DIMENSIONS},     {IDS_NO_STRING_VALUE, TXT_NO_STRING_VALUE},
    {IDS_NO_NEW_STRING, TXT_NO_NEW_STRING},       {IDS_BAD_PARAMETER, TXT_BAD_PARAMETER},
    {IDS_PROGRAMMING_ERROR, TXT_PROGRAMMING_ERROR},
    {IDS_NO_MEMORY, TXT_NO_MEMORY},               {IDS_TOO_MANY_BUFFERS, TXT_TOO_MANY_BUFFERS},
    {IDS_EXTENDER_NAME, TXT_EXTENDER_NAME},       {IDS_VERSION_NUMBER, TXT_VERSION_NUMBER},
};

/* The module's own handle: the address of a byte of this library. The loader stand-in below
   hands it to DllMain, and LoadStringA finds strings only through it, as a resource load
   through a wrong handle finds nothing on Windows. */
const char ModuleMarker = 0;

__attribute__((constructor)) void AttachModule() {
    DllMain(const_cast<char*>(&ModuleMarker), DLL_PROCESS_ATTACH, nullptr);
}
__attribute__((destructor)) void DetachModule() {
    DllMain(const_cast<char*>(&ModuleMarker), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace

extern "C" {

/* Copies at most cchBufferMax - 1 characters and a zero; returns the characters copied,
   0 (with an empty buffer) when the module or the string is unknown. */
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) return 0;
    lpBuffer[0] = 0;
    if (hInstance != &ModuleMarker) return 0;
    for (const StringResource& Entry : StringTable) {
        if (Entry.Id != uID) continue;
        size_t Length = std::strlen(Entry.Text);
        if (Length > static_cast<size_t>(cchBufferMax - 1)) Length = cchBufferMax - 1;
        std::memcpy(lpBuffer, Entry.Text, Length);
        lpBuffer[Length] = 0;
        return static_cast<int>(Length);
    }
    return 0;
}

int WINAPI lstrlenA(LPCSTR lpString) {
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    return std::strcpy(lpString1, lpString2);
}

BOOL WINAPI DisableThreadLibraryCalls(HINSTANCE hLibModule) {
    return hLibModule == &ModuleMarker ? TRUE : FALSE;
}

/* Copies at most iMaxLength - 1 characters and always terminates (iMaxLength > 0). */
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (iMaxLength <= 0) return lpString1;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}
}
