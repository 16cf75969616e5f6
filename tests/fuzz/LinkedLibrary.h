/* The library as the fuzz targets call it: its two exports linked in with its own objects,
   presented to the interpreter stand-in as a loaded library. */
#ifndef ZORBEL_FUZZ_LINKED_LIBRARY_H
#define ZORBEL_FUZZ_LINKED_LIBRARY_H

#include "FuzzInput.h"
#include "Interpreter.h"

namespace fuzz {

inline const host::Extender& LinkedLibrary() {
    static host::Extender Lib;
    Lib.Query = &WILExtenderQuery;
    Lib.Call = &WILExtender2;
    return Lib;
}

}  // namespace fuzz

#endif
