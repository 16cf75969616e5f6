/* The counting allocator: natively the portable layer's; on Windows the library's imports
   of GlobalAlloc and GlobalFree patched to count, plan faults and refuse large blocks,
   in front of KERNEL32's own functions. */
#include "AllocatorHook.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstring>
#else
#include "PortableMemory.h"
#endif

namespace host {

#if defined(_WIN32)

namespace {

int32_t Taken = 0;
int32_t Given = 0;
int32_t FailAt = 0; /* counts down; the allocation that brings it to 0 fails */
constexpr uint32_t LargestBlock = 0x7FFFFFFFu;
uint32_t Limit = LargestBlock;
uint32_t LastBytes = 0; /* the size of the latest block handed out */

HGLOBAL WINAPI CountedGlobalAlloc(UINT Flags, SIZE_T Bytes) {
    if (FailAt > 0 && --FailAt == 0) return nullptr;
    if (Bytes > Limit) return nullptr;
    HGLOBAL Block = GlobalAlloc(Flags, Bytes);
    if (Block) {
        ++Taken;
        LastBytes = static_cast<uint32_t>(Bytes);
    }
    return Block;
}

HGLOBAL WINAPI CountedGlobalFree(HGLOBAL Block) {
    if (Block) ++Given;
    return GlobalFree(Block);
}

/* Writes Replacement into the import slot Slot, unprotecting its page for the write. */
void Patch(DWORD* Slot, void* Replacement) {
    DWORD Old = 0;
    VirtualProtect(Slot, sizeof *Slot, PAGE_READWRITE, &Old);
    *Slot = static_cast<DWORD>(reinterpret_cast<uintptr_t>(Replacement));
    VirtualProtect(Slot, sizeof *Slot, Old, &Old);
}

/* Patches the slots of one imported module's descriptor by the names its lookup table
   gives; returns how many it patched. */
int PatchKernelImports(unsigned char* Base, const IMAGE_IMPORT_DESCRIPTOR* Import) {
    const DWORD Lookup =
        Import->OriginalFirstThunk ? Import->OriginalFirstThunk : Import->FirstThunk;
    const IMAGE_THUNK_DATA32* Name = reinterpret_cast<const IMAGE_THUNK_DATA32*>(Base + Lookup);
    IMAGE_THUNK_DATA32* Slot = reinterpret_cast<IMAGE_THUNK_DATA32*>(Base + Import->FirstThunk);
    int Patched = 0;
    for (; Name->u1.AddressOfData; ++Name, ++Slot) {
        if (Name->u1.Ordinal & IMAGE_ORDINAL_FLAG32) continue;
        const char* Function = reinterpret_cast<const char*>(
            reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(Base + Name->u1.AddressOfData)->Name);
        void* Replacement = nullptr;
        if (std::strcmp(Function, "GlobalAlloc") == 0)
            Replacement = reinterpret_cast<void*>(&CountedGlobalAlloc);
        if (std::strcmp(Function, "GlobalFree") == 0)
            Replacement = reinterpret_cast<void*>(&CountedGlobalFree);
        if (!Replacement) continue;
        Patch(&Slot->u1.Function, Replacement);
        ++Patched;
    }
    return Patched;
}

}  // namespace

bool HookAllocator(void* Module) {
    unsigned char* Base = static_cast<unsigned char*>(Module);
    const IMAGE_DOS_HEADER* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base);
    const IMAGE_NT_HEADERS32* Nt =
        reinterpret_cast<const IMAGE_NT_HEADERS32*>(Base + Dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& Imports =
        Nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (Imports.VirtualAddress == 0) return false;
    int Patched = 0;
    for (const IMAGE_IMPORT_DESCRIPTOR* Import =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(Base + Imports.VirtualAddress);
         Import->Name; ++Import)
        if (_stricmp(reinterpret_cast<const char*>(Base + Import->Name), "KERNEL32.dll") == 0)
            Patched += PatchKernelImports(Base, Import);
    return Patched > 0;
}

void AllocatorReset() {
    Taken = Given = FailAt = 0;
    Limit = LargestBlock;
    LastBytes = 0;
}
void AllocatorFailAt(int32_t K) { FailAt = K > 0 ? K : 0; }
void AllocatorSetLimit(uint32_t Bytes) { Limit = Bytes && Bytes < LargestBlock ? Bytes : LargestBlock; }
int32_t AllocatorBlocksTaken() { return Taken; }
int32_t AllocatorBlocksOutstanding() { return Taken - Given; }
uint32_t AllocatorLastBlockBytes() { return LastBytes; }

#else

bool HookAllocator(void*) { return true; }
void AllocatorReset() { PortableMemoryReset(); }
void AllocatorFailAt(int32_t K) { PortableFailAllocationAt(K); }
void AllocatorSetLimit(uint32_t Bytes) { PortableSetAllocationLimit(Bytes); }
int32_t AllocatorBlocksTaken() { return PortableAllocationCount(); }
int32_t AllocatorBlocksOutstanding() { return PortableBlocksOutstanding(); }
uint32_t AllocatorLastBlockBytes() { return PortableLastAllocationSize(); }

#endif

}  // namespace host
