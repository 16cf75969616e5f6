/* zorbelinfo: loads the extender as the interpreter does and prints what the interpreter
   learns of it: name, version number, interface answer and the function table. */
#include <cstdio>
#include <cstring>
#include <string>

#include "Interpreter.h"

int main(int argc, char** argv) {
    const std::string Path = argc > 1 ? argv[1] : host::DefaultLibraryPath();
    host::Extender Library;
    std::string Why;
    if (!host::LoadExtender(Path, &Library, &Why)) {
        std::fprintf(stderr, "zorbelinfo: %s\n", Why.c_str());
        return 1;
    }
    char Name[256];
    // Zeroed first, so that the name prints as an empty text if the query writes nothing into it.
    std::memset(Name, 0, sizeof Name);
    const int32_t Version = Library.Query(1, Name, sizeof Name);
    // Both versions are offered and the answer is only printed, whatever it is; wilrun, by
    // contrast, offers 2 alone and stops on any other answer.
    int32_t Offered[] = {1, 2};
    const int32_t Interface = Library.Query(2, Offered, 2);
    std::printf("library:   %s\n", Path.c_str());
    std::printf("name:      %s\n", Name);
    std::printf("version:   %d\n", static_cast<int>(Version));
    std::printf("interface: %d\n", static_cast<int>(Interface));

    host::Interpreter Host(Library);
    std::printf("functions:\n");
    std::printf("  %-5s %-4s %-6s %-6s %s\n", "ident", "type", "mask", "param1", "name");
    // printf does not convert its arguments, so each number is cast to the type its format reads.
    // The spaces after the mask fit two hex digits: 0x1f keeps the columns in line, 0x100 moves
    // the rest one place right.
    for (const host::FunctionInfo& F : Host.Functions())
        std::printf("  %-5d %-4d 0x%02llx   0x%04x %s\n", static_cast<int>(F.Ident),
                    static_cast<int>(F.Type), static_cast<unsigned long long>(F.Mask),
                    static_cast<unsigned>(F.Param1), F.Name.c_str());
    return 0;
}
