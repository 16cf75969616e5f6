/* The module handle, the loader's entry point, string loads from the library's own string
   table, and AtoL, which reads the version text as a number. */
#ifndef ZORBEL_RESOURCES_H
#define ZORBEL_RESOURCES_H

#include <cstdint>

#include "Platform.h"

/* The library's only global state: written by DllMain, read by every string load. */
extern HINSTANCE hinstDLL;

extern "C" BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, LPVOID reserved);

/* Loads string Id into Buffer (Size characters with the zero); a longer text is cut. Returns
   the characters loaded, 0 for an unknown string (Buffer then holds the empty text). */
int LoadLibraryString(uint32_t Id, char* Buffer, int Size);

/* Value of the decimal digits at the start of A; no sign, no blanks, wraps modulo 2^32. */
int32_t AtoL(const char* A);

/* The version number, read from string 1001 at the time of the call. */
int32_t VersionNumber();

#endif
