/* Loading the extender as the interpreter does: LoadLibrary and GetProcAddress of the
   decorated names on Windows, dlopen and dlsym natively. */
#include <cstring>
#include <cwctype>
#include <string>

#include "AllocatorHook.h"
#include "Interpreter.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace host {

namespace {

/* Why a folder is no library: the system's own words for it mislead ("Access denied" on
   Windows), so the host says what it is and what it wants instead. */
std::string FolderReason(const std::string& Path);

}  // namespace

#if defined(_WIN32)

namespace {

/* Windows's own words for Error, without the line end; "%1" in them (as in "%1 is not a
   valid Win32 application.") is Path. */
std::string SystemMessage(DWORD Error, const std::string& Path) {
    char Text[512];
    const DWORD Length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, Error, 0, Text, sizeof Text, nullptr);
    // A failed FormatMessageA returns 0, so Message starts empty and ends as "system error" below.
    std::string Message(Text, Length);
    while (!Message.empty() && (Message.back() == '\n' || Message.back() == '\r' || Message.back() == ' '))
        Message.pop_back();
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves "%1" standing in the text, since no arguments are
    // passed for it; the path is put in by hand here.
    const size_t Insert = Message.find("%1");
    if (Insert != std::string::npos) Message.replace(Insert, 2, Path);
    return Message.empty() ? "system error" : Message;
}

bool IsFolder(const std::string& Path) {
    // A path that cannot be queried gives INVALID_FILE_ATTRIBUTES, which has every bit set, so
    // without the first test a missing file would count as a folder.
    const DWORD Attributes = GetFileAttributesW(WidePath(Path).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const char PathSeparator = '\\';

}  // namespace

std::wstring WidePath(const std::string& Path) {
    // The first call only measures. The size is passed explicitly, so no zero character is
    // counted, and an empty path or a failed conversion ends as an empty wide string.
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Path.data(), static_cast<int>(Path.size()), nullptr, 0);
    std::wstring Wide(static_cast<size_t>(Length > 0 ? Length : 0), L'\0');
    if (Length > 0) MultiByteToWideChar(CP_UTF8, 0, Path.data(), static_cast<int>(Path.size()), &Wide[0], Length);
    return Wide;
}

namespace {

/* Wide text as UTF-8. */
std::string Utf8Of(const wchar_t* Wide, int Length) {
    const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Wide, Length, nullptr, 0, nullptr, nullptr);
    std::string Text(static_cast<size_t>(Bytes > 0 ? Bytes : 0), '\0');
    if (Bytes > 0) WideCharToMultiByte(CP_UTF8, 0, Wide, Length, &Text[0], Bytes, nullptr, nullptr);
    return Text;
}

/* The same file name as Windows compares them, ignoring the case of letters. */
bool SameFileName(const std::wstring& A, const std::wstring& B) {
    // Equal sizes are checked first because the loop indexes B by A's length.
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (towlower(A[i]) != towlower(B[i])) return false;
    return true;
}

}  // namespace

// Makes Path absolute without asking whether the file exists; a missing file is reported later by
// LoadLibraryW. Whatever fails here, Path comes back unchanged.
std::string AbsolutePath(const std::string& Path) {
    const std::wstring Wide = WidePath(Path);
    // With no buffer the call returns the size needed including the zero character, but on success
    // the second call returns the length without it: "C:\a.dll" gives 9, then 8. Written >= Length
    // therefore means the text did not fit.
    const DWORD Length = GetFullPathNameW(Wide.c_str(), 0, nullptr, nullptr);
    if (Path.empty() || Length == 0) return Path;
    std::wstring Full(Length, L'\0');
    const DWORD Written = GetFullPathNameW(Wide.c_str(), Length, &Full[0], nullptr);
    if (Written == 0 || Written >= Length) return Path;
    return Utf8Of(Full.data(), static_cast<int>(Written));
}

namespace {

/* The file a loaded module came from, as wide text ("" when it cannot be had). */
std::wstring ModuleFile(HMODULE Module) {
    std::wstring Name(32768, L'\0');
    const DWORD Length = GetModuleFileNameW(Module, &Name[0], static_cast<DWORD>(Name.size()));
    // A name that is cut short returns the full buffer size, so only a smaller length is a
    // complete name; a failure returns 0 and also leaves "".
    Name.resize(Length < Name.size() ? Length : 0);
    return Name;
}

}  // namespace

bool LoadExtender(const std::string& Named, Extender* Out, std::string* Why) {
    const std::string Path = AbsolutePath(Named);
    if (IsFolder(Path)) {
        if (Why) *Why = FolderReason(Path);
        return false;
    }
    HMODULE Module = LoadLibraryW(WidePath(Path).c_str());
    const std::wstring Loaded = Module ? ModuleFile(Module) : std::wstring();
    // LoadLibraryW may load a file other than the one named, for instance by adding ".dll" to a
    // name without an extension. The module's own file name is compared with the request, and a
    // name that could not be read counts as different.
    if (Module && !SameFileName(Loaded, WidePath(Path))) {
        FreeLibrary(Module);
        if (Why) *Why = "cannot load " + Path + ": the system gave " + Utf8Of(Loaded.data(), static_cast<int>(Loaded.size())) + " instead";
        return false;
    }
    if (!Module) {
        // Read before any message is built, since later system calls may overwrite the thread's
        // last error.
        const DWORD Error = GetLastError();
        if (Why)
            *Why = "cannot load " + Path + ": " + SystemMessage(Error, Path) + " (error " +
                   std::to_string(Error) + ")";
        return false;
    }
    // Out is filled before the exports are checked, so when one is missing, or the hook fails, it
    // still holds the module and UnloadExtender can release it.
    Out->Module = Module;
    Out->Path = Path;
    // The number after @ in a decorated stdcall name is the bytes of its arguments: 12 is three
    // 4-byte ones, 40 is ten. A changed signature changes the name looked up.
    Out->Query = reinterpret_cast<WILEXTENDERQUERY>(
        reinterpret_cast<void*>(GetProcAddress(Module, "_WILExtenderQuery@12")));
    Out->Call = reinterpret_cast<WILEXTENDER2>(
        reinterpret_cast<void*>(GetProcAddress(Module, "_WILExtender2@40")));
    if (!Out->Query || !Out->Call) {
        if (Why) *Why = Path + " lacks _WILExtenderQuery@12 or _WILExtender2@40";
        return false;
    }
    /* Scratch blocks are counted, and their faults planned, through its allocator imports. */
    if (!HookAllocator(Module)) {
        if (Why) *Why = Path + " imports neither GlobalAlloc nor GlobalFree from KERNEL32";
        return false;
    }
    return true;
}

// Returns false when no module was held or the system refused to free it. Library is reset either
// way, so its Query and Call cannot be used afterwards and a second call does nothing.
bool UnloadExtender(Extender* Library) {
    const bool Freed = Library->Module && FreeLibrary(static_cast<HMODULE>(Library->Module));
    *Library = Extender();
    return Freed;
}

/* The program's folder, UTF-8 like every path the host takes. */
std::string DefaultLibraryPath() {
    wchar_t Wide[MAX_PATH];
    const DWORD Length = GetModuleFileNameW(nullptr, Wide, MAX_PATH);
    const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Wide, static_cast<int>(Length), nullptr, 0, nullptr, nullptr);
    std::string Folder(static_cast<size_t>(Bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Wide, static_cast<int>(Length), &Folder[0], Bytes, nullptr, nullptr);
    // The last separator stays in Folder, so the library's name can be appended directly.
    size_t Slash = Folder.find_last_of("\\/");
    Folder = Slash == std::string::npos ? std::string() : Folder.substr(0, Slash + 1);
    return Folder + "Zorbel34i.dll";
}

#else

namespace {

bool IsFolder(const std::string& Path) {
    struct stat Info;
    return stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

const char PathSeparator = '/';

}  // namespace

// A path with a slash in it makes dlopen open that very file, where a bare name would be searched
// for in the library directories. If the working directory cannot be had, Path is returned as
// given.
std::string AbsolutePath(const std::string& Path) {
    if (Path.empty() || Path[0] == '/') return Path;
    std::string Folder(PATH_MAX, '\0');
    if (!getcwd(&Folder[0], Folder.size())) return Path;
    // Cuts off the zero padding left after getcwd's text; otherwise back() below would see a zero
    // byte and the path would end at the folder.
    Folder.resize(std::strlen(Folder.c_str()));
    // Leading "./" pairs are skipped: in /w, "././lib.so" becomes "/w/lib.so". A leading "../" is
    // kept for the system to resolve.
    size_t Start = 0;
    while (Path.compare(Start, 2, "./") == 0) Start += 2;
    return Folder + (Folder.back() == '/' ? "" : "/") + Path.substr(Start);
}

bool LoadExtender(const std::string& Named, Extender* Out, std::string* Why) {
    const std::string Path = AbsolutePath(Named);
    if (IsFolder(Path)) {
        if (Why) *Why = FolderReason(Path);
        return false;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at the first call
    // into the library; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* Module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Module) {
        if (Why) *Why = "cannot load " + Path + ": " + dlerror();
        return false;
    }
    Out->Module = Module;
    Out->Path = Path;
    Out->Query = reinterpret_cast<WILEXTENDERQUERY>(dlsym(Module, "WILExtenderQuery"));
    Out->Call = reinterpret_cast<WILEXTENDER2>(dlsym(Module, "WILExtender2"));
    if (!Out->Query || !Out->Call) {
        if (Why) *Why = Path + " lacks WILExtenderQuery or WILExtender2";
        return false;
    }
    return true;
}

bool UnloadExtender(Extender* Library) {
    // Unlike FreeLibrary, dlclose reports success with 0.
    const bool Closed = Library->Module && dlclose(Library->Module) == 0;
    *Library = Extender();
    return Closed;
}

std::string DefaultLibraryPath() {
    char Path[PATH_MAX];
    // readlink writes no zero byte, so the string is built from the returned length. A failure
    // gives -1, an empty Folder and then "./", the working directory.
    ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path - 1);
    std::string Folder = Length > 0 ? std::string(Path, static_cast<size_t>(Length)) : std::string();
    size_t Slash = Folder.find_last_of('/');
    Folder = Slash == std::string::npos ? std::string("./") : Folder.substr(0, Slash + 1);
    return Folder + "Zorbel34i.so";
}

#endif

namespace {

std::string FolderReason(const std::string& Path) {
    const std::string Default = DefaultLibraryPath();
    // Only the file name is wanted; were there no separator, npos + 1 wraps to 0 and the whole
    // text is taken.
    const std::string FileName = Default.substr(Default.find_last_of("\\/") + 1);
    // Avoids a doubled separator: both "/opt/x" and "/opt/x/" suggest "/opt/x/Zorbel34i.so".
    const bool Ends = !Path.empty() && (Path.back() == '/' || Path.back() == '\\');
    return "cannot load " + Path + ": it is a folder; give the extender's file, such as " + Path +
           (Ends ? "" : std::string(1, PathSeparator)) + FileName;
}

}  // namespace

}  // namespace host
