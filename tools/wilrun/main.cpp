/* wilrun: runs a small subset of WIL against the extender, loaded as the interpreter loads
   it. Usage: wilrun [--dll PATH] [--trace] [-i] [FILE | -e TEXT ... | -], wilrun --version.
   With no FILE it reads standard input, and prompts when that is a terminal (or with -i). */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Interpreter.h"
#include "Process.h"
#include "Script.h"
#include "ZorbelVersion.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

/* A message of wilrun's own as standard error shows it: on Windows in the ANSI code page,
   as the system's programs write theirs (file names are UTF-8 inside wilrun; a letter that
   the code page lacks shows as '?'), elsewhere as it is. */
std::string Shown(const std::string& Text) {
#if defined(_WIN32)
    const int Size = static_cast<int>(Text.size());
    const int Length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), Size, nullptr, 0);
    if (Length <= 0) return Text;
    std::wstring Wide(static_cast<size_t>(Length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), Size, &Wide[0], Length);
    const int Bytes = WideCharToMultiByte(CP_ACP, 0, Wide.data(), Length, nullptr, 0, nullptr, nullptr);
    std::string Ansi(static_cast<size_t>(Bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, Wide.data(), Length, &Ansi[0], Bytes, nullptr, nullptr);
    return Ansi;
#else
    return Text;
#endif
}

/* Opens the extender as the interpreter does; false, with the message written, when it
   cannot be. */
bool OpenExtender(const std::string& Path, host::Extender* Library, std::string* Banner) {
    std::string Why;
    if (wilrun::OpenExtender(Path, Library, Banner, &Why)) return true;
    std::cerr << "wilrun: " << Shown(Why) << std::endl;
    return false;
}

/* A terminal a person types at: on Windows a console (a file or a pipe, and wine's
   stand-ins for them such as NUL, is not one), elsewhere a tty. */
bool InputIsTerminal() {
#if defined(_WIN32)
    DWORD Mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &Mode) != 0;
#else
    return isatty(0) != 0;
#endif
}

/* Output follows the platform's convention for text: CR LF on Windows (the C runtime's
   text mode turns each line feed into CR LF), LF elsewhere. A script read from standard
   input keeps its bytes: it is read in binary, unless a console is typing it, where the
   text mode makes Ctrl+Z the end of input. */
void SetUpStreams() {
#if defined(_WIN32)
    if (!InputIsTerminal()) _setmode(_fileno(stdin), _O_BINARY);
#endif
}

/* The script the options name (-e lines, a file or standard input) in *Text. False, with
   the message already written, when it cannot be had. */
bool ScriptText(const wilrun::Options& Opt, std::string* Text) {
    std::string Why;
    const bool FromFile = Opt.FileGiven && Opt.File != "-";
    if (!Opt.Lines.empty()) {
        for (const std::string& Line : Opt.Lines) *Text += Line + "\n";
        return true;
    }
    if (FromFile && !wilrun::ReadScriptFile(Opt.File, Text, &Why)) {
        std::cerr << "wilrun: " << Shown(Why) << std::endl;
        return false;
    }
    if (!FromFile && !wilrun::ReadScriptStream(stdin, Text, &Why)) {
        std::cerr << "wilrun: cannot read standard input: " << Why << std::endl;
        return false;
    }
    if (wilrun::DecodeScript(Text, &Why)) return true;
    std::cerr << "wilrun: " << Shown(FromFile ? Opt.File : std::string("standard input")) << ": " << Why << std::endl;
    return false;
}

/* Runs what the options name in the session; returns the exit status. */
int RunInput(wilrun::Session& S, const wilrun::Options& Opt, const std::string& Banner) {
    if (Opt.Lines.empty() && !Opt.FileGiven && (Opt.Interactive || InputIsTerminal())) {
        std::cout << "wilrun: " << Banner << ", " << S.Functions().size()
                  << " functions; help lists them, Exit or end of input leaves" << std::endl;
        return wilrun::RunPrompt(S, std::cin, std::cout, std::cerr);
    }
    std::string Text;
    if (!ScriptText(Opt, &Text)) return 1;
    return wilrun::RunScript(S, Text, std::cout, std::cerr);
}

int Main(const std::vector<std::string>& Args) {
    SetUpStreams();
    wilrun::Options Opt;
    std::string Why;
    if (!wilrun::ParseOptions(Args, &Opt, &Why)) {
        std::cerr << "wilrun: " << Shown(Why) << '\n' << wilrun::UsageText << std::flush;
        return 2;
    }
    if (Opt.Help) {
        std::cout << wilrun::UsageText << std::flush;
        return 0;
    }
    if (Opt.Version) std::cout << "wilrun " << ZORBEL_RELEASE_TEXT << std::endl;
    host::Extender Library;
    std::string Banner;
    if (!OpenExtender(Opt.Dll.empty() ? host::DefaultLibraryPath() : Opt.Dll, &Library, &Banner)) return 1;
    if (Opt.Version) {
        std::cout << "extender: " << Banner << ", " << Shown(Library.Path) << std::endl;
        return 0;
    }
    if (Opt.Trace) std::cout << "trace: loaded " << Shown(Library.Path) << ": " << Banner << '\n';
    wilrun::Session S(Library, std::cout);
    S.SetTrace(Opt.Trace);
    return RunInput(S, Opt, Banner);
}

/* Everything printed reaches standard output, or the run fails: a write or a flush that
   fails (a full disk, a closed pipe) is an error with its reason and status 1. */
int FinishOutput(int Status, const wilrun::CheckedOutput& Out) {
    std::cout.flush();
    if (!Out.Error() && std::cout.good()) return Status;
    std::cerr << "wilrun: " << wilrun::WriteErrorText(Out.Error() ? Out.Error() : EIO) << std::endl;
    return 1;
}

/* Whatever happens, what was printed reaches standard output before an error line, and no
   failure leaves the process without a message and a status: nothing thrown gets past.
   Standard output goes through a buffer that keeps the reason of a failed write; std::cout
   gets its own buffer back before the process ends. */
int Guarded(const std::vector<std::string>& Args) {
    wilrun::CheckedOutput Out(stdout);
    std::streambuf* const Own = std::cout.rdbuf();
    wilrun::SetUpProcess(&Out);
    int Status = 1;
    try {
        Status = Main(Args);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "wilrun: out of memory" << std::endl;
    } catch (const std::exception& E) {
        std::cout.flush();
        std::cerr << "wilrun: internal error: " << E.what() << std::endl;
    } catch (...) {
        std::cout.flush();
        std::cerr << "wilrun: internal error" << std::endl;
    }
    Status = FinishOutput(Status, Out);
    std::cout.rdbuf(Own);
    return Status;
}

}  // namespace

#if defined(_WIN32)
/* The arguments as Windows holds them, in UTF-16, so that a file name in any language
   reaches wilrun whole (the ANSI arguments turn what the code page lacks into '?'); wilrun
   keeps them as UTF-8 and opens files by their wide names. Linked with -municode. */
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> Args;
    for (int i = 1; i < argc; ++i) {
        const int Length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string Arg(Length > 0 ? static_cast<size_t>(Length) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, &Arg[0], Length, nullptr, nullptr);
        Arg.resize(Arg.size() - 1);
        Args.push_back(Arg);
    }
    return Guarded(Args);
}
#else
int main(int argc, char** argv) { return Guarded(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
