/* wilrun's command line and its script input: the options, a script file read with the
   reason it cannot be, and the text checked for the encodings a Windows editor saves. */
#ifndef WILRUN_COMMAND_LINE_H
#define WILRUN_COMMAND_LINE_H

#include <string>
#include <vector>

namespace wilrun {

struct Options {
    std::string Dll;                /* --dll PATH or --dll=PATH; "" for beside wilrun */
    std::string File;               /* FILE; "-" for standard input */
    std::vector<std::string> Lines; /* the script of -e, one line for each -e, in order */
    bool Trace = false;
    bool Interactive = false;
    bool Help = false;              /* --help, -h or /? anywhere: nothing else counts */
};

extern const char* const UsageText;

/* Reads the arguments after the program's name into *Opt. False, with the reason in *Why,
   for an unknown option, an option without its value, a second FILE, or FILE with -e.
   After "--" every argument is a FILE, even one that starts with '-'. */
bool ParseOptions(const std::vector<std::string>& Args, Options* Opt, std::string* Why);

/* The bytes of the file at Path. False, with "cannot read PATH: REASON" in *Why (the C
   library's text for the error, or "it is a directory"), when it cannot be read. */
bool ReadScriptFile(const std::string& Path, std::string* Text, std::string* Why);

/* Prepares a script's bytes for running: a UTF-8 byte order mark is dropped. False, with
   the reason in *Why, for a script saved as UTF-16 (with its byte order mark, or without
   one but with a zero byte in the first two), which wilrun cannot read. */
bool DecodeScript(std::string* Text, std::string* Why);

}  // namespace wilrun

#endif
