/* Text files a script reads and writes line by line (ReadLines, WriteLines): opening them by
   the name a script gives, splitting their bytes into lines, and the line end wilrun
   writes. */
#ifndef WILRUN_TEXT_FILES_H
#define WILRUN_TEXT_FILES_H

#include <cstdio>
#include <functional>
#include <string>

namespace wilrun {

/* The line end WriteLines writes: CR LF on Windows, LF elsewhere. */
extern const char* const LineEnd;

/* Opens the file a script names with Mode ("rb" or "wb"). On Windows the name is taken as
   UTF-8 when it is valid UTF-8 (a script saved as UTF-8), else in the ANSI code page (a
   script saved as ANSI), and the file opened by its wide name; elsewhere as it is. Null,
   with errno set, when it cannot be opened. */
std::FILE* OpenNamedFile(const std::string& Name, const char* Mode);

/* Removes the file a script names (its name taken as OpenNamedFile takes it) when it is a
   file, and never a device or a folder. True when it was removed. */
bool RemoveNamedFile(const std::string& Name);

/* True when Name is an existing folder. */
bool IsFolderNamed(const std::string& Name);

/* Calls Each(Bytes, Size, Ends) with the bytes of every line of In in pieces, in order, until
   it returns false: a line's pieces, the last with Ends true. A line ends at LF, and a CR
   just before that LF belongs to the line end; a last line without a line end is a line;
   after a final line end there is no further, empty, line; a UTF-8 byte order mark at the
   start is dropped. A line's bytes are never held whole, so a line of any length costs 64 KB.
   Returns false, with errno's text in *Why, on a read error; true otherwise (also when Each
   stopped it). */
bool ForEachLinePiece(std::FILE* In, const std::function<bool(const char*, size_t, bool)>& Each, std::string* Why);

/* Calls Each with every line of In whole, as ForEachLinePiece splits them, until it returns
   false. A line longer than MaxLine bytes stops the reading: *TooLong is set and Each is
   not called for it. Returns as ForEachLinePiece. */
bool ForEachLine(std::FILE* In, size_t MaxLine, const std::function<bool(const std::string&)>& Each,
                 bool* TooLong, std::string* Why);

}  // namespace wilrun

#endif
