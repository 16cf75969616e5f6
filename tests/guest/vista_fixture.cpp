/* A DLL the guard must refuse: it does nothing wrong in its code, but it is linked to ask
   for Windows 6.0 (Vista) in its header, so Windows 2000 and XP would not load it. */
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
