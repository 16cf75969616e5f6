/* wilrun's command line and its script input: the options, a script file read with the
   reason it cannot be, and the text checked for the encodings a Windows editor saves. */
#ifndef WILRUN_COMMAND_LINE_H
#define WILRUN_COMMAND_LINE_H

#include <cstdio>
#include <string>
#include <vector>

namespace wilrun {

struct Options {
    std::string Dll;                /* --dll PATH or --dll=PATH; "" for beside wilrun */
    std::string File;               /* FILE; "-" for standard input */
    bool FileGiven = false;         /* a FILE was given, even an empty one */
    std::vector<std::string> Lines; /* the script of -e, one line for each -e, in order */
    bool Trace = false;
    bool Interactive = false;
    bool Help = false;              /* --help, -h or /? anywhere: nothing else counts */
    bool Version = false;           /* --version: wilrun's version and the extender's */
};

extern const char* const UsageText;

/* Reads the arguments after the program's name into *Opt. False, with the reason in *Why,
   for an unknown option, an option without its value, a second FILE, or FILE with -e.
   After "--" every argument is a FILE, even one that starts with '-'. */
bool ParseOptions(const std::vector<std::string>& Args, Options* Opt, std::string* Why);

/* The most bytes a script may have: 16 MiB. A larger one (or an endless input such as
   /dev/zero) is refused as it is read, before it takes the memory it asks for. */
constexpr size_t MaxScriptBytes = size_t(16) << 20;

/* "script too large: more than 16777216 bytes (16 MiB), the most wilrun reads". */
std::string ScriptTooLargeText();

/* The bytes of the file at Path (UTF-8; on Windows opened by its wide name, so that any
   name the system allows can be read). False, with "cannot read PATH: REASON" in *Why (the
   C library's text for the error, "it is a directory" or the text of ScriptTooLargeText;
   "cannot read '': no such file" for an empty name), when it cannot be read whole. */
bool ReadScriptFile(const std::string& Path, std::string* Text, std::string* Why);

/* The bytes of In up to its end; false, with the reason in *Why (a read error, or the text
   of ScriptTooLargeText after MaxScriptBytes), when it cannot be read whole. */
bool ReadScriptStream(std::FILE* In, std::string* Text, std::string* Why);

/* Prepares a script's bytes for running: a UTF-8 byte order mark is dropped, and the script
   ends at a Ctrl+Z (0x1A) that begins a line or that only line ends and further Ctrl+Z follow,
   as Windows text tools end a file at it (copy /a and old editors add one). False, with the
   reason in *Why, for a script saved as UTF-16 (with its byte order mark, or without one
   but with a zero byte in the first two), which wilrun cannot read. */
bool DecodeScript(std::string* Text, std::string* Why);

}  // namespace wilrun

#endif
