/* wilrun: runs a small subset of WIL against the extender, loaded as the interpreter loads
   it. Usage: wilrun [--dll PATH] [--trace] [-i] [FILE | -e TEXT | -]
   With no FILE it reads standard input, and prompts when that is a terminal (or with -i). */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Interpreter.h"
#include "Script.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

struct Options {
    std::string Dll;
    std::string File;    /* "-" for standard input */
    std::string Text;    /* the script of -e */
    bool HaveText = false;
    bool Trace = false;
    bool Interactive = false;
};

const char* const UsageText =
    "usage: wilrun [--dll PATH] [--trace] [-i] [FILE | -e TEXT | -]\n"
    "  FILE       run the script in FILE ('-': standard input)\n"
    "  -e TEXT    run TEXT (statements separated by newlines)\n"
    "  (none)     run standard input; prompt when it is a terminal\n"
    "  -i         prompt even when standard input is not a terminal\n"
    "  --dll PATH load the extender from PATH instead of beside wilrun\n"
    "  --trace    print each call and every request the extender makes of the host\n";

/* Reads the command line into *Opt. False, with a reason in *Why, when it is wrong. */
bool ParseOptions(int argc, char** argv, Options* Opt, std::string* Why) {
    for (int i = 1; i < argc; ++i) {
        const std::string Arg = argv[i];
        const bool HasValue = i + 1 < argc;
        if (Arg == "--trace") Opt->Trace = true;
        else if (Arg == "-i" || Arg == "--interactive") Opt->Interactive = true;
        else if (Arg == "--dll" && HasValue) Opt->Dll = argv[++i];
        else if (Arg == "-e" && HasValue) Opt->Text = argv[++i], Opt->HaveText = true;
        else if ((Arg == "-" || Arg[0] != '-') && Opt->File.empty()) Opt->File = Arg;
        else {
            *Why = "unexpected argument " + Arg;
            return false;
        }
    }
    if (Opt->HaveText && !Opt->File.empty()) *Why = "give either FILE or -e TEXT, not both";
    return Why->empty();
}

/* Loads the extender and asks what the interpreter asks first: its name and version, and
   whether it speaks interface version 2. */
bool LoadLibrary(const std::string& Path, host::Extender* Library, std::string* Banner) {
    std::string Why;
    if (!host::LoadExtender(Path, Library, &Why)) {
        std::cerr << "wilrun: " << Why << std::endl;
        return false;
    }
    char Name[256];
    std::memset(Name, 0, sizeof Name);
    const int32_t Version = Library->Query(1, Name, sizeof Name);
    int32_t Offered[] = {2};
    if (Library->Query(2, Offered, 1) != 2) {
        std::cerr << "wilrun: " << Path << " does not speak interface version 2" << std::endl;
        return false;
    }
    *Banner = std::string(Name) + " " + std::to_string(Version);
    return true;
}

bool ReadFile(const std::string& Path, std::string* Text) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) return false;
    std::ostringstream All;
    All << In.rdbuf();
    *Text = All.str();
    return true;
}

bool InputIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(0) != 0;
#endif
}

/* Line feeds stay line feeds on Windows too, so both builds print the same bytes. */
void UseBinaryStreams() {
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

/* Runs what the options name in the session; returns the exit status. */
int RunInput(wilrun::Session& S, const Options& Opt, const std::string& Banner) {
    std::string Text = Opt.Text;
    if (!Opt.HaveText && Opt.File.empty() && (Opt.Interactive || InputIsTerminal())) {
        std::cout << "wilrun: " << Banner << ", " << S.Functions().size()
                  << " functions; Exit or end of input leaves" << std::endl;
        return wilrun::RunPrompt(S, std::cin, std::cout, std::cerr);
    }
    if (!Opt.HaveText && (Opt.File.empty() || Opt.File == "-")) {
        std::ostringstream All;
        All << std::cin.rdbuf();
        Text = All.str();
    } else if (!Opt.HaveText && !ReadFile(Opt.File, &Text)) {
        std::cerr << "wilrun: cannot read " << Opt.File << std::endl;
        return 1;
    }
    return wilrun::RunScript(S, Text, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    UseBinaryStreams();
    Options Opt;
    std::string Why;
    if (argc > 1 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::cout << UsageText;
        return 0;
    }
    if (!ParseOptions(argc, argv, &Opt, &Why)) {
        std::cerr << "wilrun: " << Why << '\n' << UsageText;
        return 2;
    }
    host::Extender Library;
    std::string Banner;
    if (!LoadLibrary(Opt.Dll.empty() ? host::DefaultLibraryPath() : Opt.Dll, &Library, &Banner)) return 1;
    wilrun::Session S(Library, std::cout);
    S.SetTrace(Opt.Trace);
    return RunInput(S, Opt, Banner);
}
