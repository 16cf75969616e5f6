/* The functions of the host itself, which a script calls like the extender's: AddExtender,
   the line an installed script begins with, and ReadLines and WriteLines, which take a text
   file's lines into an array and write an array out as lines. */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Elements.h"
#include "Errors.h"
#include "Session.h"
#include "TextFiles.h"
#include "ValueText.h"

namespace wilrun {

bool OpenExtender(const std::string& Path, host::Extender* Library, std::string* Banner, std::string* Why) {
    if (!host::LoadExtender(Path, Library, Why)) return false;
    char Name[256];
    std::memset(Name, 0, sizeof Name);
    const int32_t Version = Library->Query(1, Name, sizeof Name - 1);
    int32_t Offered[] = {2};
    if (Library->Query(2, Offered, 1) != 2) {
        *Why = Library->Path + " does not speak interface version 2";
        return false;
    }
    *Banner = std::string(Name) + " " + std::to_string(Version);
    return true;
}

namespace {

bool HasFolder(const std::string& File) { return File.find_first_of("/\\") != std::string::npos; }

/* The same file: the same absolute path, on Windows in any case of its letters. */
bool SamePath(const std::string& A, const std::string& B) {
#if defined(_WIN32)
    return Lowered(A) == Lowered(B);
#else
    return A == B;
#endif
}

void CheckCount(const Expr& E, size_t Count, const char* Usage) {
    if (E.Parts.size() != Count)
        RuntimeError(E.Name + " takes " + std::to_string(Count) + (Count == 1 ? " argument" : " arguments") + ", " +
                     std::to_string(E.Parts.size()) + " given: " + Usage);
}

}  // namespace

std::string ExtenderPathFor(const std::string& File) {
    if (HasFolder(File)) return host::AbsolutePath(File);
    const std::string Default = host::DefaultLibraryPath();
    std::string Name = File;
#if !defined(_WIN32)
    if (Name.size() > 4 && Lowered(Name.substr(Name.size() - 4)) == ".dll") Name.replace(Name.size() - 4, 4, ".so");
#endif
    return host::AbsolutePath(Default.substr(0, Default.find_last_of("\\/") + 1) + Name);
}

/* Argument Index of a host function, which must be a string (or a number, as its text). */
std::string Session::TextArgument(const Expr& E, size_t Index) {
    const Value V = Evaluate(E.Parts[Index]);
    if (V.Type == Kind::String) return V.StringText();
    if (V.Type == Kind::Long || V.Type == Kind::Float) return PrintedText(Host, V);
    RuntimeError("argument " + std::to_string(Index + 1) + " of " + E.Name + " must be a string, not " +
                 KindName(V.Type));
}

/* The table of extender Libraries[Owner], after the functions already known: a name that
   an earlier extender lists already stays with it. */
void Session::AddTable(size_t Owner) {
    Host.Library = Libraries[Owner];
    const std::vector<host::FunctionInfo> Rows = Host.Functions();
    Host.Library = Libraries[0];
    for (const host::FunctionInfo& Row : Rows) {
        if (FindFunction(Row.Name)) continue;
        Table.push_back(Row);
        Owners.push_back(Owner);
    }
}

/* AddExtender(file): 1 once the extender is loaded. One that is loaded already is left as
   it is; another is loaded beside it and its functions added. */
Value Session::AddExtender(const Expr& E) {
    CheckCount(E, 1, "AddExtender(file)");
    const std::string Path = ExtenderPathFor(TextArgument(E, 0));
    for (const host::Extender& Loaded : Libraries)
        if (SamePath(Loaded.Path, Path)) {
            if (Tracing) Out << "trace: AddExtender: " << Path << " is loaded already\n";
            return Value::OfLong(1);
        }
    host::Extender Library;
    std::string Banner, Why;
    if (!OpenExtender(Path, &Library, &Banner, &Why)) RuntimeError("AddExtender: " + Why);
    Libraries.push_back(Library);
    const size_t Before = Table.size();
    AddTable(Libraries.size() - 1);
    if (Tracing)
        Out << "trace: AddExtender: loaded " << Path << ": " << Banner << ", " << Table.size() - Before
            << " functions added\n";
    return Value::OfLong(1);
}

namespace {

/* "ReadLines: cannot read PATH: WHY". */
[[noreturn]] void ReadFailure(const std::string& Path, const std::string& Why) {
    RuntimeError("ReadLines: cannot read " + Path + ": " + Why);
}

/* What the file's lines take: how many there are, and the bytes the store counts for them. */
struct LinesCost {
    size_t Lines = 0;
    size_t Bytes = 0;
    size_t NulLine = 0; /* the first line holding a NUL byte, 0 for none */
};

/* Opens Path for ReadLines, failing as it fails. */
std::unique_ptr<std::FILE, int (*)(std::FILE*)> OpenForLines(const std::string& Path) {
    if (IsFolderNamed(Path)) ReadFailure(Path, "it is a folder");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> In(OpenNamedFile(Path, "rb"), &std::fclose);
    if (!In) ReadFailure(Path, std::strerror(errno));
    return In;
}

/* What the lines of Path cost, counted up to the first line beyond MaxLines or beyond Left
   bytes or holding a NUL byte; no line is held whole. */
LinesCost CountLines(const std::string& Path, size_t MaxLines, size_t Left) {
    const auto In = OpenForLines(Path);
    LinesCost Cost;
    size_t Line = 0; /* the bytes of the line being counted */
    std::string Why;
    const bool Read = ForEachLinePiece(
        In.get(),
        [&](const char* Bytes, size_t Size, bool Ends) {
            Line += Size;
            if (Size > 0 && std::memchr(Bytes, 0, Size)) Cost.NulLine = Cost.Lines + 1;
            if (Ends) {
                ++Cost.Lines;
                Cost.Bytes += Line + 1 + host::StringOverhead;
                Line = 0;
            }
            return Cost.Lines <= MaxLines && Cost.Bytes + Line <= Left && !Cost.NulLine;
        },
        &Why);
    if (!Read) ReadFailure(Path, Why);
    if (Line > 0) Cost.Bytes += Line; /* a line stopped in its middle: beyond Left */
    return Cost;
}

}  // namespace

/* ReadLines(path): an array of the file's lines, one string each. The file is read twice:
   first to count its lines and what they cost the store, so that a file beyond the array's
   65535 elements or the store's room is refused before anything is stored; then into the
   store. */
Value Session::ReadLines(const Expr& E) {
    CheckCount(E, 1, "ReadLines(path)");
    const std::string Path = TextArgument(E, 0);
    constexpr size_t MaxLines = host::MaxDimensionSize;
    const size_t Left = Host.StoreLeft();
    const LinesCost Cost = CountLines(Path, MaxLines, Left);
    if (Cost.NulLine)
        RuntimeError("ReadLines: " + Path + ": line " + std::to_string(Cost.NulLine) +
                     " holds a NUL byte: the interpreter's strings end at NUL");
    if (Cost.Lines > MaxLines)
        RuntimeError("ReadLines: " + Path + ": more than " + std::to_string(MaxLines) +
                     " lines, the most elements an array of one dimension has");
    if (Cost.Bytes > Left)
        RuntimeError("ReadLines: " + Path + ": the string store is full: its lines need more than the " +
                     std::to_string(Left) + " bytes left");
    std::vector<uint32_t> Handles;
    Handles.reserve(Cost.Lines);
    const auto In = OpenForLines(Path);
    bool TooLong = false;
    std::string Why;
    const bool Read = ForEachLine(In.get(), Host.StoreRoom(), [&](const std::string& Line) {
        const uint32_t Handle = Handles.size() < Cost.Lines ? Host.MakeString(Line) : 0;
        if (Handle == 0) RuntimeError("ReadLines: " + Path + ": the file changed while it was read");
        Handles.push_back(Handle);
        return true;
    }, &TooLong, &Why);
    if (!Read) ReadFailure(Path, Why);
    if (TooLong || Handles.size() != Cost.Lines) RuntimeError("ReadLines: " + Path + ": the file changed while it was read");
    auto A = std::make_shared<host::HostArray>(Host, std::vector<uint16_t>{static_cast<uint16_t>(Handles.size())});
    for (size_t i = 0; i < Handles.size(); ++i) A->SetStored(i, Handles[i]);
    return Value::OfArray(A);
}

namespace {

/* An element's line as ArrayToList writes the element: a string's text, a float as "%g",
   anything else as "%d" of its long field (an element without value writes 0). A string
   element's handle is known (CheckHandles). */
std::string ItemText(const host::Interpreter& Host, const arrayvariable& Item) {
    switch (ElementKind(Item)) {
    case Kind::String: return *Host.StringOf(Item.Astrptr);
    case Kind::Float: return FloatText(Item.Aflt);
    default: return LongText(Item.Ax);
    }
}

/* Fails, before a file is touched, when a string element's handle is unknown. */
void CheckHandles(const host::Interpreter& Host, const host::HostArray& A) {
    for (size_t i = 0; i < A.Count(); ++i)
        if (ElementKind(A[i]) == Kind::String && !Host.StringOf(A[i].Astrptr))
            RuntimeError("WriteLines: an element holds unknown string handle " + std::to_string(A[i].Astrptr));
}

}  // namespace

/* WriteLines(array, path): the array's items as ArrayToList takes them (the elements along
   its first dimension: every element of a one-dimensional array, the first of each row of a
   table), each a line of the file, which is made anew; returns the number of lines. A file that cannot be
   written whole is removed (when it is a file: a device such as /dev/full stays), and the
   call fails with the reason. */
Value Session::WriteLines(const Expr& E) {
    CheckCount(E, 2, "WriteLines(array, path)");
    const Value Array = Evaluate(E.Parts[0]);
    if (Array.Type != Kind::Array)
        RuntimeError("argument 1 of WriteLines must be an array, not " + std::string(KindName(Array.Type)));
    const std::string Path = TextArgument(E, 1);
    const host::HostArray& A = *Array.Array;
    CheckHandles(Host, A);
    if (IsFolderNamed(Path)) RuntimeError("WriteLines: cannot write " + Path + ": it is a folder");
    std::FILE* To = OpenNamedFile(Path, "wb");
    if (!To) RuntimeError("WriteLines: cannot write " + Path + ": " + std::strerror(errno));
    const size_t EndBytes = std::strlen(LineEnd);
    const size_t Items = A.Count() ? A.WDim[0] : 0;
    const size_t Stride = SliceSize(A, 0);
    int Error = 0;
    for (size_t i = 0; i < Items && !Error; ++i) {
        const std::string Line = ItemText(Host, A[i * Stride]);
        errno = 0;
        if (std::fwrite(Line.data(), 1, Line.size(), To) != Line.size() || std::fwrite(LineEnd, 1, EndBytes, To) != EndBytes)
            Error = errno ? errno : EIO;
    }
    /* The last bytes reach the file at the flush: its error is the write's (the Windows C
       runtime's fclose does not report it). */
    errno = 0;
    if (!Error && (std::fflush(To) != 0 || std::ferror(To))) Error = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(To) != 0 && !Error) Error = errno ? errno : EIO;
    if (!Error) return Value::OfLong(static_cast<int32_t>(Items));
    const bool Removed = RemoveNamedFile(Path);
    RuntimeError("WriteLines: cannot write " + Path + ": " + std::strerror(Error) + (Removed ? "; the file is removed" : ""));
}

}  // namespace wilrun
