/* Named files, lines of text, and the line end. */
#include "TextFiles.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace wilrun {

#if defined(_WIN32)
const char* const LineEnd = "\r\n";

namespace {

/* Name as wide text: UTF-8 when it is valid UTF-8, else the ANSI code page. */
std::wstring WideName(const std::string& Name) {
    const int Size = static_cast<int>(Name.size());
    UINT Page = CP_UTF8;
    int Length = MultiByteToWideChar(Page, MB_ERR_INVALID_CHARS, Name.data(), Size, nullptr, 0);
    if (Length <= 0) {
        Page = CP_ACP;
        Length = MultiByteToWideChar(Page, 0, Name.data(), Size, nullptr, 0);
    }
    std::wstring Wide(static_cast<size_t>(Length > 0 ? Length : 0), L'\0');
    if (Length > 0) MultiByteToWideChar(Page, 0, Name.data(), Size, &Wide[0], Length);
    return Wide;
}

}  // namespace

std::FILE* OpenNamedFile(const std::string& Name, const char* Mode) {
    const std::wstring WideMode(Mode, Mode + std::strlen(Mode));
    return _wfopen(WideName(Name).c_str(), WideMode.c_str());
}

bool RemoveNamedFile(const std::string& Name) {
    const std::wstring Wide = WideName(Name);
    const DWORD Attributes = GetFileAttributesW(Wide.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES || (Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) return false;
    return _wremove(Wide.c_str()) == 0;
}

bool IsFolderNamed(const std::string& Name) {
    const DWORD Attributes = GetFileAttributesW(WideName(Name).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}
#else
const char* const LineEnd = "\n";

std::FILE* OpenNamedFile(const std::string& Name, const char* Mode) { return std::fopen(Name.c_str(), Mode); }

bool RemoveNamedFile(const std::string& Name) {
    struct stat Info;
    return stat(Name.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && std::remove(Name.c_str()) == 0;
}

bool IsFolderNamed(const std::string& Name) {
    struct stat Info;
    return stat(Name.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}
#endif

bool ForEachLinePiece(std::FILE* In, const std::function<bool(const char*, size_t, bool)>& Each, std::string* Why) {
    char Chunk[65536];
    bool First = true;
    bool InLine = false;    /* bytes of the current line were given, or a CR is held back */
    bool PendingCr = false; /* the last byte given so far was a CR, held back: it may end the line */
    size_t Got = 0;
    while ((Got = std::fread(Chunk, 1, sizeof Chunk, In)) > 0) {
        size_t At = 0;
        if (First && Got >= 3 && std::memcmp(Chunk, "\xEF\xBB\xBF", 3) == 0) At = 3;
        First = false;
        while (At < Got) {
            const char* Feed = static_cast<const char*>(std::memchr(Chunk + At, '\n', Got - At));
            const size_t End = Feed ? static_cast<size_t>(Feed - Chunk) : Got;
            size_t Size = End - At;
            /* A held CR is the line's own unless the line ends right here. */
            if (PendingCr && (Size > 0 || !Feed) && !Each("\r", 1, false)) return true;
            PendingCr = false;
            const bool CrLast = Size > 0 && Chunk[End - 1] == '\r';
            if (CrLast) --Size; /* before the LF it is the line end's; at a chunk's end, held */
            PendingCr = CrLast && !Feed;
            InLine = InLine || Size > 0 || PendingCr;
            if ((Size > 0 || Feed) && !Each(Chunk + At, Size, Feed != nullptr)) return true;
            if (Feed) InLine = false;
            At = End + 1;
        }
    }
    if (std::ferror(In)) {
        *Why = std::strerror(errno);
        return false;
    }
    if (PendingCr && !Each("\r", 1, false)) return true;
    if (InLine) Each(nullptr, 0, true);
    return true;
}

bool ForEachLine(std::FILE* In, size_t MaxLine, const std::function<bool(const std::string&)>& Each,
                 bool* TooLong, std::string* Why) {
    std::string Line;
    *TooLong = false;
    return ForEachLinePiece(
        In,
        [&](const char* Bytes, size_t Size, bool Ends) {
            if (Size > MaxLine - Line.size()) {
                *TooLong = true;
                return false;
            }
            Line.append(Bytes ? Bytes : "", Size);
            if (!Ends) return true;
            const bool More = Each(Line);
            Line.clear();
            return More;
        },
        Why);
}

}  // namespace wilrun
