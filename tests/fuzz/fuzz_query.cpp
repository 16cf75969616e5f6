/* libFuzzer target: one call of WILExtenderQuery decoded from the input. Any query code in
   a full slot; no list, or a list of exactly the size the count allows (a name buffer of
   count characters, or count values), the count sometimes zero or negative. */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzInput.h"

namespace {

const char Name[] = "Zorbel WIL Extender";

/* Query 1: the beginning of the name, within the count, the rest of the buffer untouched. */
void CheckName(const char* Buffer, size_t Room, int32_t Count, int32_t Answer) {
    FUZZ_REQUIRE(Answer == 20100);
    if (!Buffer) return;
    if (Count <= 0) {
        for (size_t i = 0; i < Room; ++i) FUZZ_REQUIRE(Buffer[i] == '\xA5');
        return;
    }
    const size_t Copied = std::min<size_t>(Count - 1, sizeof Name - 1);
    FUZZ_REQUIRE(std::memcmp(Buffer, Name, Copied) == 0 && Buffer[Copied] == 0);
    for (size_t i = Copied + 1; i < Room; ++i) FUZZ_REQUIRE(Buffer[i] == '\xA5');
}

/* Query 2: 2 exactly when 2 is among the first Count values. */
void CheckVersions(const int32_t* List, int32_t Count, int32_t Answer) {
    bool Found = false;
    for (int32_t i = 0; List && i < Count; ++i) Found = Found || List[i] == 2;
    FUZZ_REQUIRE(Answer == (Found ? 2 : -1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::Input In(Data, Size);
    const uint8_t Selector = In.U8();
    int32_t Query = Selector < 200 ? 1 + Selector % 2 : In.I32();
    if (Selector < 200 && (Selector & 0x40)) Query |= static_cast<int32_t>(In.U16()) << 16;
    const uint8_t Mode = In.U8();
    const size_t Room = Mode & 1 ? In.U8() : 0; /* bytes of the list, when there is one */
    std::unique_ptr<char[]> List(Mode & 1 ? new char[Room] : nullptr);
    if (List) std::memset(List.get(), 0xA5, Room);
    const int16_t Code = static_cast<int16_t>(Query);
    const size_t Slots = Code == 2 ? Room / 4 : Room;
    int32_t Count = Mode & 2 ? -static_cast<int32_t>(In.U8()) : static_cast<int32_t>(In.U8() % (Slots + 1));
    if (!List && (Mode & 4)) Count = In.I32(); /* no list: any count */
    if (List && Code == 2)
        for (size_t i = 0; i < Slots; ++i) {
            const int32_t V = In.U8() % 4 == 0 ? 2 : In.AnyLong();
            std::memcpy(List.get() + 4 * i, &V, 4);
        }
    const int32_t Answer = WILExtenderQuery(Query, List.get(), Count);
    if (Code == 1) CheckName(List.get(), Room, Count, Answer);
    else if (Code == 2) CheckVersions(reinterpret_cast<const int32_t*>(List.get()), Count, Answer);
    else FUZZ_REQUIRE(Answer == 0);
    if (Code != 1 && List && Code != 2)
        for (size_t i = 0; i < Room; ++i) FUZZ_REQUIRE(List[i] == '\xA5');
    return 0;
}
