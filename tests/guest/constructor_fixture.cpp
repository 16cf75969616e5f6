/* A DLL the guard must refuse: a static object with a constructor, which only a C runtime's
   start-up would run. (A static destructor does not even link without the C runtime: the
   compiler registers it through atexit.) */
#include <windows.h>

namespace {
struct Measured {
    Measured() : Length(lstrlenA("guest")) {}
    int Length;
};
Measured Instance;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return Instance.Length > 0; }
