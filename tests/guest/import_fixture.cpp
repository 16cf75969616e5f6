/* A DLL the guard must refuse: it imports GetTickCount64, which no Windows before Vista
   exports, so the DLL would not even load there. */
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return GetTickCount64() != 0; }
