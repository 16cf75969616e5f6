/* The library for the benchmark programs (zorbelbench, scanbench): loaded once from the
   program's folder, and a program that cannot load it stops with the reason. */
#ifndef ZORBEL_BENCH_LIBRARY_H
#define ZORBEL_BENCH_LIBRARY_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Interpreter.h"

/* The extender, loaded on the first call; when it cannot be loaded, prints "PROGRAM: " and
   the reason to standard error and exits with status 1. */
inline const host::Extender& LoadedLibraryOrExit(const char* Program) {
    static host::Extender Loaded;
    static bool Ok = false;
    if (!Ok) {
        std::string Why;
        if (!host::LoadExtender(host::DefaultLibraryPath(), &Loaded, &Why)) {
            std::fprintf(stderr, "%s: %s\n", Program, Why.c_str());
            std::exit(1);
        }
        Ok = true;
    }
    return Loaded;
}

#endif
