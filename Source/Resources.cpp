/* Module handle, string loads and AtoL. Strings are loaded on every use; nothing is cached. */
#include "Resources.h"

#include "ZorbelStrings.h"

HINSTANCE hinstDLL = nullptr;

/* The loader's entry point, and the DLL's only one: no C runtime start-up runs before it.
   Records the module handle whatever the reason code; on attach it also asks the loader
   not to call it for every thread the interpreter starts, since it has nothing to do then. */
extern "C" BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID reserved) {
    (void)reserved;
    hinstDLL = hinst;
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(hinst);
    return TRUE;
}

int LoadLibraryString(uint32_t Id, char* Buffer, int Size) {
    if (Size <= 0) return 0;
    Buffer[0] = 0;
    int Loaded = LoadStringA(hinstDLL, Id, Buffer, Size);
    if (Loaded <= 0) Buffer[0] = 0;
    return Loaded > 0 ? Loaded : 0;
}

int32_t AtoL(const char* A) {
    uint32_t Value = 0;
    for (; *A >= '0' && *A <= '9'; ++A) Value = Value * 10u + static_cast<uint32_t>(*A - '0');
    return static_cast<int32_t>(Value);
}

int32_t VersionNumber() {
    char Text[24];
    LoadLibraryString(IDS_VERSION_NUMBER, Text, sizeof Text);
    return AtoL(Text);
}
