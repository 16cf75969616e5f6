/* The command line's options, script files and their encodings. */
#include "CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>

#include "Interpreter.h"
#endif

namespace wilrun {

// Turns the program's arguments into Options, and a script's bytes into text ready to run.
// ParseOptions walks the arguments and hands them to TakeArgument, which moves the shared index
// forward when an option uses up the next argument too. ReadScriptFile opens a file and leaves the
// reading to ReadScriptStream, which holds the size limit. DecodeScript is a separate step that
// neither reader calls, so it has to be run on the bytes after they are read. Failures come back
// as false with the reason in *Why.
const char* const UsageText =
    "usage: wilrun [--dll PATH] [--trace] [-i] [FILE | -e TEXT ... | -]\n"
    "       wilrun --version\n"
    "  FILE        run the script in FILE ('-': standard input)\n"
    "  -e TEXT     run TEXT as a line of the script; each further -e adds a line\n"
    "  (none)      run standard input; prompt when it is a terminal\n"
    "  -i          prompt even when standard input is not a terminal\n"
    "  --dll PATH  load the extender from PATH instead of beside wilrun (or --dll=PATH);\n"
    "              a relative PATH is taken from the current folder\n"
    "  --trace     print the extender loaded, each call with its time, and every request\n"
    "              the extender makes of the host\n"
    "  --version   print wilrun's version and the extender's, with the file it loads\n"
    "  --          the argument after it is FILE, even when it starts with '-'\n"
    "  --help, -h, /?  print this text\n";

namespace {

bool IsHelp(const std::string& Arg) { return Arg == "--help" || Arg == "-h" || Arg == "/?"; }

/* The value of an option that needs one: "--dll=PATH" in the argument itself, or the next
   argument. False, with the reason, when there is none. */
bool OptionValue(const std::vector<std::string>& Args, size_t* At, const std::string& Name,
                 const char* ValueName, std::string* Value, std::string* Why) {
    const std::string& Arg = Args[*At];
    // TakeArgument passes either the bare name or the name followed by '=', so a longer argument
    // has its value after the '='. For "--dll=x" the name has 5 characters and the value starts at
    // 6. Otherwise the next argument is the value whatever it looks like, even "--trace".
    if (Arg.size() > Name.size()) {
        *Value = Arg.substr(Name.size() + 1);
    } else if (*At + 1 < Args.size()) {
        *Value = Args[++*At];
    } else {
        *Why = Name + " needs a value: " + Name + " " + ValueName;
        return false;
    }
    // Catches both "--dll=" and an empty next argument.
    if (!Value->empty()) return true;
    *Why = Name + " needs a value: " + Name + " " + ValueName;
    return false;
}

/* A FILE argument; false for a second one. */
bool TakeFile(const std::string& Arg, Options* Opt, std::string* Why) {
    // Tests the flag rather than File, because an empty FILE counts as given.
    if (Opt->FileGiven) {
        *Why = "one FILE only: " + Opt->File + " and " + Arg;
        return false;
    }
    Opt->File = Arg;
    Opt->FileGiven = true;
    return true;
}

/* One argument at *At (options with a value take the next one as well). */
bool TakeArgument(const std::vector<std::string>& Args, size_t* At, Options* Opt, std::string* Why) {
    const std::string& Arg = Args[*At];
    std::string Value;
    if (Arg == "--trace") Opt->Trace = true;
    else if (Arg == "--version") Opt->Version = true;
    else if (Arg == "-i" || Arg == "--interactive") Opt->Interactive = true;
    else if (Arg == "--dll" || Arg.compare(0, 6, "--dll=") == 0) {
        if (!OptionValue(Args, At, "--dll", "PATH", &Value, Why)) return false;
        Opt->Dll = Value;
    } else if (Arg == "-e") {
        // Only a missing argument is refused here: an empty TEXT is kept as an empty line, whereas
        // --dll refuses an empty value.
        if (*At + 1 >= Args.size()) {
            *Why = "-e needs a value: -e TEXT";
            return false;
        }
        Opt->Lines.push_back(Args[++*At]);
    } else if (Arg == "-" || Arg.empty() || Arg[0] != '-') {
        return TakeFile(Arg, Opt, Why);
    } else {
        *Why = "unexpected argument " + Arg;
        return false;
    }
    return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& Args, Options* Opt, std::string* Why) {
    // Help is looked for in a pass of its own, so it wins over errors elsewhere in the arguments,
    // and the other options stay unset.
    for (const std::string& Arg : Args)
        if (IsHelp(Arg)) {
            Opt->Help = true;
            return true;
        }
    for (size_t At = 0; At < Args.size(); ++At) {
        // A "--" that is the value of an option is not seen here, because TakeArgument has already
        // moved At past it.
        if (Args[At] == "--") {
            for (++At; At < Args.size(); ++At)
                if (!TakeFile(Args[At], Opt, Why)) return false;
            break;
        }
        if (!TakeArgument(Args, &At, Opt, Why)) return false;
    }
    // Checked after the loop, since FILE and -e may come in either order.
    if (!Opt->Lines.empty() && Opt->FileGiven) {
        *Why = "give either FILE or -e TEXT, not both";
        return false;
    }
    return true;
}

std::string ScriptTooLargeText() {
    return "script too large: more than " + std::to_string(MaxScriptBytes) + " bytes (" +
           std::to_string(MaxScriptBytes >> 20) + " MiB), the most wilrun reads";
}

bool ReadScriptStream(std::FILE* In, std::string* Text, std::string* Why) {
    char Chunk[65536];
    size_t Got = 0;
    Text->clear();
    while ((Got = std::fread(Chunk, 1, sizeof Chunk, In)) > 0) {
        // The subtraction cannot wrap, because this test comes before each append and keeps Text
        // within the limit. A script of exactly 16777216 bytes passes; one byte more is refused,
        // with the earlier chunks left in Text.
        if (Got > MaxScriptBytes - Text->size()) {
            *Why = ScriptTooLargeText();
            return false;
        }
        Text->append(Chunk, Got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (!std::ferror(In)) return true;
    *Why = std::strerror(errno);
    return false;
}

namespace {

#if defined(_WIN32)
using host::WidePath;

bool IsDirectory(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesW(WidePath(Path).c_str());
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // first.
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::FILE* OpenForReading(const std::string& Path) { return _wfopen(WidePath(Path).c_str(), L"rb"); }
#else
bool IsDirectory(const std::string& Path) {
    struct stat Info;
    // A path that stat cannot examine counts as no directory, which leaves the open to report the
    // reason.
    return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::FILE* OpenForReading(const std::string& Path) { return std::fopen(Path.c_str(), "rb"); }
#endif

}  // namespace

bool ReadScriptFile(const std::string& Path, std::string* Text, std::string* Why) {
    if (Path.empty()) {
        *Why = "cannot read '': no such file";
        return false;
    }
    // Asked before opening, because on some systems fopen accepts a directory and only the read
    // fails.
    if (IsDirectory(Path)) {
        *Why = "cannot read " + Path + ": it is a directory";
        return false;
    }
    // Opened in binary mode: text mode on Windows would translate line ends and stop at a Ctrl+Z,
    // which is left to DecodeScript.
    std::FILE* In = OpenForReading(Path);
    if (!In) {
        *Why = "cannot read " + Path + ": " + std::strerror(errno);
        return false;
    }
    std::string Reason;
    const bool Read = ReadScriptStream(In, Text, &Reason);
    std::fclose(In);
    if (!Read) *Why = "cannot read " + Path + ": " + Reason;
    return Read;
}

namespace {

/* Where the script ends at a Ctrl+Z: the first one that begins a line, or after which only
   line ends and Ctrl+Z follow; the size of Text when there is none. */
size_t CtrlZEnd(const std::string& Text) {
    // "a", Ctrl+Z, CR, LF ends at 1, since nothing but line ends follows; "a", Ctrl+Z, "b" is kept
    // whole.
    for (size_t At = Text.find('\x1a'); At != std::string::npos; At = Text.find('\x1a', At + 1))
        if (At == 0 || Text[At - 1] == '\n' || Text.find_first_not_of("\x1a\r\n", At) == std::string::npos)
            return At;
    return Text.size();
}

}  // namespace

bool DecodeScript(std::string* Text, std::string* Why) {
    const std::string& T = *Text;
    const bool Utf16Mark = T.size() >= 2 && ((T[0] == '\xFF' && T[1] == '\xFE') || (T[0] == '\xFE' && T[1] == '\xFF'));
    // True when exactly one of the first two bytes is zero, as for "A" in UTF-16: 41 00 or 00 41.
    const bool Utf16Text = T.size() >= 2 && (T[0] == '\0') != (T[1] == '\0');
    if (Utf16Mark || Utf16Text) {
        *Why = "the script is saved as UTF-16 (\"Unicode\"); save it as ANSI or UTF-8 and run it again";
        return false;
    }
    // The mark goes before the search for Ctrl+Z, so that a Ctrl+Z right behind it stands at
    // position 0 and counts as beginning a line.
    if (T.compare(0, 3, "\xEF\xBB\xBF") == 0) Text->erase(0, 3);
    Text->resize(CtrlZEnd(*Text));
    return true;
}

}  // namespace wilrun
