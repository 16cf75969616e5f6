/* The few Windows services the library calls: LoadStringA, GlobalAlloc/GlobalFree and the
   lstr* text functions. On Windows they come from the system; elsewhere from our portable
   layer (Source/portable), which declares the same names with the same behaviour. */
#ifndef ZORBEL_PLATFORM_H
#define ZORBEL_PLATFORM_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "portable/PortableWindows.h"
#endif

#endif
