/* The built Zorbel34i.dll as Windows sees it: its export directory (exactly the two
   decorated names), its imports (system DLLs only), its string table and its version
   resource, English (US). Runs in the Windows build, under wine. */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "ExpectedStrings.h"
#include "Interpreter.h"

namespace {

// The function-local static loads the DLL on the first call only, and later calls hand back the
// same handle, a failed load's null included. It is never freed here, so pointers into the mapped
// image stay good for every test.
HMODULE Module() {
    static HMODULE Loaded = LoadLibraryA(host::DefaultLibraryPath().c_str());
    return Loaded;
}

// A module handle is the address of the mapped image, which starts with the DOS header; its
// e_lfanew is the distance to the NT headers. The 32-bit structure is right for a 32-bit DLL only,
// since the data directories lie further on in a 64-bit optional header.
const IMAGE_NT_HEADERS32* Headers(HMODULE M) {
    const BYTE* Base = reinterpret_cast<const BYTE*>(M);
    const IMAGE_DOS_HEADER* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base);
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(Base + Dos->e_lfanew);
}

// An RVA counts from the load address, and the loader has already put the sections in place, so
// adding the base is enough and no file offsets are needed. Nothing checks the range or the type;
// the caller must know what lies there.
template <typename T>
const T* At(HMODULE M, DWORD Rva) {
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(M) + Rva);
}

// The cast to unsigned char matters because toupper is undefined for negative values other than
// EOF, which a plain char above 127 could give.
std::string Upper(std::string S) {
    for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

TEST(PeImage, ExportsExactlyTheTwoDecoratedNames) {
    HMODULE M = Module();
    ASSERT_NE(nullptr, M);
    const IMAGE_DATA_DIRECTORY& Dir = Headers(M)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // An RVA of 0 means the directory is absent; going on would read the DOS header as an export
    // directory.
    ASSERT_NE(0u, Dir.VirtualAddress);
    const IMAGE_EXPORT_DIRECTORY* Exports = At<IMAGE_EXPORT_DIRECTORY>(M, Dir.VirtualAddress);
    // This counts the slots of the address table, so a function exported by ordinal alone, which
    // the list of names cannot show, is caught here.
    EXPECT_EQ(2u, Exports->NumberOfFunctions);
    std::vector<std::string> Names;
    const DWORD* NameRvas = At<DWORD>(M, Exports->AddressOfNames);
    // The name table holds RVAs, not texts, so each name takes two steps: the entry first, then
    // the zero-terminated text it leads to.
    for (DWORD i = 0; i < Exports->NumberOfNames; ++i) Names.push_back(At<char>(M, NameRvas[i]));
    std::sort(Names.begin(), Names.end());
    // After the sort '2' comes before 'Q', hence this order. The number after @ is the size of the
    // stdcall arguments in bytes: 40 for ten 4-byte arguments, 12 for three.
    EXPECT_EQ((std::vector<std::string>{"_WILExtender2@40", "_WILExtenderQuery@12"}), Names);
    EXPECT_NE(nullptr, GetProcAddress(M, "_WILExtenderQuery@12"));
    EXPECT_NE(nullptr, GetProcAddress(M, "_WILExtender2@40"));
    // Undecorated names must not resolve either; a lookup by the plain name has to fail.
    EXPECT_EQ(nullptr, GetProcAddress(M, "DllMain"));
    EXPECT_EQ(nullptr, GetProcAddress(M, "WILExtender2"));
}

TEST(PeImage, ImportsOnlySystemLibraries) {
    HMODULE M = Module();
    ASSERT_NE(nullptr, M);
    const IMAGE_DATA_DIRECTORY& Dir = Headers(M)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const std::set<std::string> Allowed = {"KERNEL32.DLL", "USER32.DLL", "MSVCRT.DLL"};
    int Count = 0;
    // The import table carries no count; a descriptor whose Name is 0 ends it.
    for (const IMAGE_IMPORT_DESCRIPTOR* D = At<IMAGE_IMPORT_DESCRIPTOR>(M, Dir.VirtualAddress); D->Name; ++D) {
        const std::string Name = At<char>(M, D->Name);
        // DLL names are stored in whatever case the linker wrote, so they are compared in upper
        // case: "msvcrt.dll" matches "MSVCRT.DLL".
        EXPECT_TRUE(Allowed.count(Upper(Name))) << "imports " << Name;
        ++Count;
    }
    // Without a lower bound an empty table would pass, as the loop would have checked nothing.
    EXPECT_GE(Count, 2);
}

TEST(PeImage, StringTableIsEnglishAndExact) {
    HMODULE M = Module();
    for (const zorbeltest::ExpectedString& C : zorbeltest::ExpectedStrings) {
        char Buffer[256];
        // LoadStringA returns the length without the terminating zero, so it must equal strlen; a
        // text cut short by the buffer would fail here.
        EXPECT_EQ(static_cast<int>(strlen(C.Text)), LoadStringA(M, C.Id, Buffer, sizeof Buffer)) << C.Id;
        EXPECT_STREQ(C.Text, Buffer) << C.Id;
        // String resources are stored in blocks of 16, numbered from 1: string 103 is in block 103
        // / 16 + 1 = 7.
        const WORD Block = static_cast<WORD>(C.Id / 16 + 1);
        // LoadStringA takes no language, so the block is looked up once more with English (US)
        // named.
        EXPECT_NE(nullptr, FindResourceExA(M, reinterpret_cast<LPCSTR>(RT_STRING), MAKEINTRESOURCEA(Block),
                                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)))
            << "string " << C.Id << " is not in an English (US) block";
    }
}

/* One node of a version resource: key, value bytes and children, as stored. */
struct VersionNode {
    std::wstring Key;
    // Points into the mapped resource, not at a copy, so it is good only while the module stays
    // loaded.
    const BYTE* Value = nullptr;
    // Counted in characters when Type is 1 (text), in bytes otherwise.
    WORD ValueLength = 0;
    WORD Type = 0;
    std::vector<VersionNode> Children;
};

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40.
DWORD Align4(DWORD N) { return (N + 3) & ~3u; }

// Reads one node and, by recursion, those below it. Offsets are always taken from the start of the
// resource, because the padding is reckoned from there; that is why Base is passed down unchanged.
VersionNode ParseNode(const BYTE* Base, DWORD Offset) {
    VersionNode Node;
    const WORD* Header = reinterpret_cast<const WORD*>(Base + Offset);
    const WORD Length = Header[0];
    Node.ValueLength = Header[1];
    Node.Type = Header[2];
    const wchar_t* Key = reinterpret_cast<const wchar_t*>(Base + Offset + 6);
    Node.Key = Key;
    // Skips the three header words and the key with its zero. For the root, "VS_VERSION_INFO" has
    // 15 characters, so 6 + 16 * 2 = 38, and the value starts at 40.
    DWORD Pos = Align4(Offset + 6 + static_cast<DWORD>((Node.Key.size() + 1) * 2));
    Node.Value = Base + Pos;
    const DWORD ValueBytes = Node.Type == 1 ? Node.ValueLength * 2u : Node.ValueLength;
    Pos = Align4(Pos + ValueBytes);
    // Length covers the node with its children, so it bounds the loop; padding after the last
    // child may carry Pos past it.
    while (Pos < Offset + Length) {
        const WORD ChildLength = *reinterpret_cast<const WORD*>(Base + Pos);
        // A child of length 0 would leave Pos where it is and the loop would never end.
        if (ChildLength == 0) break;
        Node.Children.push_back(ParseNode(Base, Pos));
        Pos = Align4(Pos + ChildLength);
    }
    return Node;
}

TEST(PeImage, VersionResourceHasTheFixedPartAndTheStringsInOrder) {
    HMODULE M = Module();
    HRSRC Found = FindResourceExA(M, reinterpret_cast<LPCSTR>(RT_VERSION), MAKEINTRESOURCEA(1),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(nullptr, Found) << "no version resource 1 in English (US)";
    const BYTE* Data = static_cast<const BYTE*>(LockResource(LoadResource(M, Found)));
    const VersionNode Root = ParseNode(Data, 0);
    EXPECT_EQ(L"VS_VERSION_INFO", Root.Key);
    // The size has to match before the value may be read as a VS_FIXEDFILEINFO.
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), Root.ValueLength);
    const VS_FIXEDFILEINFO* Fixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(Root.Value);
    EXPECT_EQ(0xFEEF04BDu, Fixed->dwSignature);
    // The upper word holds 20100 and the lower word 0, so the version number sits wholly in the
    // first of the four parts.
    EXPECT_EQ(20100u << 16, Fixed->dwFileVersionMS);
    EXPECT_EQ(0u, Fixed->dwFileVersionLS);
    EXPECT_EQ(10300u << 16, Fixed->dwProductVersionMS);
    EXPECT_EQ(0u, Fixed->dwProductVersionLS);
    EXPECT_EQ(0x3u, Fixed->dwFileFlagsMask);
    EXPECT_EQ(0u, Fixed->dwFileFlags);
    EXPECT_EQ(0x4u, Fixed->dwFileOS);
    EXPECT_EQ(0x2u, Fixed->dwFileType);
    EXPECT_EQ(0u, Fixed->dwFileSubtype);
    EXPECT_EQ(0u, Fixed->dwFileDateMS);
    EXPECT_EQ(0u, Fixed->dwFileDateLS);

    ASSERT_EQ(2u, Root.Children.size());
    const VersionNode& StringInfo = Root.Children[0];
    EXPECT_EQ(L"StringFileInfo", StringInfo.Key);
    ASSERT_EQ(1u, StringInfo.Children.size());
    const VersionNode& Table = StringInfo.Children[0];
    EXPECT_EQ(L"040904e4", Table.Key);
    const std::vector<std::pair<std::wstring, std::wstring>> Expected = {
        {L"Comments", L""}, /* free text: only its place is checked */
        {L"CompanyName", L""},
        {L"FileDescription", L"Zorbel Extender"},
        {L"FileVersion", L"2.01.00"},
        {L"InternalName", L"Zorbel Extender"},
        {L"LegalCopyright", L""}, /* free text */
        {L"LegalTrademarks", L""},
        {L"OriginalFilename", L"Zorbel34i.dll"},
        {L"PrivateBuild", L""},
        {L"ProductName", L"Zorbel Extender"},
        {L"ProductVersion", L"2.01.00,  Feb. 2003"},
        {L"SpecialBuild", L""},
    };
    // Fatal on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(Expected.size(), Table.Children.size());
    for (size_t i = 0; i < Expected.size(); ++i) {
        const VersionNode& Entry = Table.Children[i];
        EXPECT_EQ(Expected[i].first, Entry.Key) << "entry " << i;
        // With a ValueLength of 0 there is no text, and Value points at whatever follows, so it
        // must not be read.
        const std::wstring Value = Entry.ValueLength ? reinterpret_cast<const wchar_t*>(Entry.Value) : L"";
        if (Expected[i].first != L"Comments" && Expected[i].first != L"LegalCopyright") {
            EXPECT_EQ(Expected[i].second, Value) << "entry " << i;
        }
    }
    const VersionNode& VarInfo = Root.Children[1];
    EXPECT_EQ(L"VarFileInfo", VarInfo.Key);
    ASSERT_EQ(1u, VarInfo.Children.size());
    EXPECT_EQ(L"Translation", VarInfo.Children[0].Key);
    // The value is binary: two words, the same language and code page that the table key
    // "040904e4" spells in hex.
    ASSERT_EQ(4u, VarInfo.Children[0].ValueLength);
    const WORD* Translation = reinterpret_cast<const WORD*>(VarInfo.Children[0].Value);
    EXPECT_EQ(0x0409, Translation[0]);
    EXPECT_EQ(0x04E4, Translation[1]);
}

// Reads the resource through the version API from the file's path, independently of ParseNode and
// the loaded module.
TEST(PeImage, VersionApiAgrees) {
    const std::string Path = host::DefaultLibraryPath();
    DWORD Ignored = 0;
    const DWORD Size = GetFileVersionInfoSizeA(Path.c_str(), &Ignored);
    ASSERT_GT(Size, 0u);
    std::vector<BYTE> Info(Size);
    ASSERT_TRUE(GetFileVersionInfoA(Path.c_str(), 0, Size, Info.data()));
    const struct {
        const char* Key;
        const char* Value;
    } Cases[] = {{"FileDescription", "Zorbel Extender"},     {"FileVersion", "2.01.00"},
                 {"InternalName", "Zorbel Extender"},        {"OriginalFilename", "Zorbel34i.dll"},
                 {"ProductName", "Zorbel Extender"},         {"ProductVersion", "2.01.00,  Feb. 2003"}};
    for (const auto& C : Cases) {
        const std::string Query = std::string("\\StringFileInfo\\040904e4\\") + C.Key;
        char* Value = nullptr;
        UINT Length = 0;
        // Value is set to point into Info, so Info has to outlive its use.
        ASSERT_TRUE(VerQueryValueA(Info.data(), Query.c_str(), reinterpret_cast<void**>(&Value), &Length)) << C.Key;
        EXPECT_STREQ(C.Value, Value) << C.Key;
    }
}

}  // namespace
