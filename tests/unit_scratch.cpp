/* Scratch buffers: the eight-buffer limit, allocation failure, zero-byte requests, release
   first-taken-first, the largest total a buffer of items may ask for; and AppendToString. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Scratch.h"
#include "ZorbelStrings.h"
#include "PortableMemory.h"
#include "Platform.h"

namespace {

// Each fixture test takes buffers through GetBuffer or GetBufferOfItems, then compares what the
// Common record holds (ToFree, ToFreeTop and the error fields) with the counts kept by the
// portable memory layer. Those counts are expected as absolute numbers, so the layer is reset
// before and after each test. ReleaseBuffers hands back whatever the list holds and returns how
// many that was. The AppendToString test needs no fixture and works on a local array.
class Scratch : public ::testing::Test {
protected:
    Scratch() {
        PortableMemoryReset();
        // The fill makes untouched fields hold junk instead of convenient zeros. ToFreeTop must
        // then be set to 0, since it picks the next slot in ToFree, and the error fields get
        // values that a recorded failure has to change.
        std::memset(&Common, 0xA5, sizeof Common);
        Common.ToFreeTop = 0;
        Common.ErrorType = ERRTYPE_SCRIPT;
        Common.Type = RESULT_ARRAY;
    }
    ~Scratch() override { PortableMemoryReset(); }
    xCommonStruct Common;
};

TEST_F(Scratch, EightBuffersThenError915WithoutAllocating) {
    for (int i = 0; i < ToFreeMAX; ++i) {
        void* Block = GetBuffer(&Common, 16);
        ASSERT_NE(nullptr, Block) << "buffer " << i;
        EXPECT_EQ(Block, Common.ToFree[i]) << "slot " << i;
        EXPECT_EQ(i + 1, Common.ToFreeTop);
    }
    EXPECT_EQ(RESULT_ARRAY, Common.Type) << "no error yet";
    EXPECT_EQ(nullptr, GetBuffer(&Common, 16));
    EXPECT_EQ(RESULT_ERROR, Common.Type);
    EXPECT_EQ(IDS_TOO_MANY_BUFFERS, Common.Long);
    EXPECT_EQ(ERRTYPE_SERVICE, Common.ErrorType);
    EXPECT_EQ(ToFreeMAX, Common.ToFreeTop);
    EXPECT_EQ(ToFreeMAX, PortableAllocationCount()) << "the ninth request must not allocate";
    EXPECT_EQ(ToFreeMAX, ReleaseBuffers(&Common));
    EXPECT_EQ(0, Common.ToFreeTop);
    EXPECT_EQ(0, PortableBlocksOutstanding());
}

TEST_F(Scratch, FailedAllocationRecords913AndLeavesTheList) {
    ASSERT_NE(nullptr, GetBuffer(&Common, 8));
    // The 1 counts from this call: the buffer taken above is not included, so the very next
    // allocation fails.
    PortableFailAllocationAt(1);
    EXPECT_EQ(nullptr, GetBuffer(&Common, 8));
    EXPECT_EQ(RESULT_ERROR, Common.Type);
    EXPECT_EQ(IDS_NO_MEMORY, Common.Long);
    EXPECT_EQ(ERRTYPE_SERVICE, Common.ErrorType);
    EXPECT_EQ(1, Common.ToFreeTop);
    EXPECT_EQ(1, ReleaseBuffers(&Common));
    EXPECT_EQ(0, PortableBlocksOutstanding());
}

TEST_F(Scratch, ZeroBytesIsAnOrdinaryRequestAndNegativeCountsFail) {
    EXPECT_NE(nullptr, GetBuffer(&Common, 0));
    EXPECT_EQ(1, Common.ToFreeTop);
    EXPECT_EQ(0u, PortableLastAllocationSize());
    // The refused count leaves the zero-byte buffer on the list, so ToFreeTop stays 1.
    EXPECT_EQ(nullptr, GetBuffer(&Common, -1));
    EXPECT_EQ(IDS_NO_MEMORY, Common.Long);
    EXPECT_EQ(1, Common.ToFreeTop);
    ReleaseBuffers(&Common);
}

TEST_F(Scratch, ReleaseGivesBackEveryBufferFirstTakenFirst) {
    for (int i = 0; i < 3; ++i) ASSERT_NE(nullptr, GetBuffer(&Common, 100 * (i + 1)));
    EXPECT_EQ(3, PortableBlocksOutstanding());
    EXPECT_EQ(3, ReleaseBuffers(&Common));
    EXPECT_EQ(3, PortableReleaseCount());
    EXPECT_EQ(0, PortableBlocksOutstanding());
    EXPECT_EQ(0, ReleaseBuffers(&Common)) << "a second release finds nothing";
}

TEST_F(Scratch, BufferOfItemsRefusesTotalsNoBufferCanHoldWithoutAllocating) {
    // Totals must fit a signed 32-bit count: 107374183 x 20 is 2147483660, 13 above the limit. In
    // 64 bits, 2^62 x 20 would wrap to 0, so a check on the product alone would accept it. An item
    // size of 0 is refused, though a count of 0 is not.
    const struct {
        uint64_t Count;
        uint32_t Size;
    } Refused[] = {{0x7FFFFFFFull + 1, 1}, {107374183, 20}, {1ull << 62, 20}, {UINT64_MAX, 20},
                   {5, 0}};
    for (const auto& C : Refused) {
        // Cleared each round so that every refusal must set the error itself.
        Common.Type = RESULT_ARRAY;
        EXPECT_EQ(nullptr, GetBufferOfItems(&Common, C.Count, C.Size)) << C.Count << " x " << C.Size;
        EXPECT_EQ(RESULT_ERROR, Common.Type);
        EXPECT_EQ(IDS_NO_MEMORY, Common.Long);
        EXPECT_EQ(ERRTYPE_SERVICE, Common.ErrorType);
    }
    EXPECT_EQ(0, PortableAllocationCount());
    EXPECT_EQ(0, Common.ToFreeTop);
    ASSERT_NE(nullptr, GetBufferOfItems(&Common, 3, 20));
    EXPECT_EQ(60u, PortableLastAllocationSize());
    ASSERT_NE(nullptr, GetBufferOfItems(&Common, 0, 20));
    EXPECT_EQ(0u, PortableLastAllocationSize()) << "0 items: a request for 0 bytes, as GetBuffer";
    EXPECT_EQ(2, ReleaseBuffers(&Common));
}

/* Whether GetBufferOfItems(Count, Size) hands its request to the allocator. The next
   allocation is planned to fail, so nothing is taken even at sizes no process can hold;
   only a request that reaches the allocator uses the plan up, which the probe after it
   shows by being given its block. The call itself must fail with 913 either way. */
bool ReachesTheAllocator(xCommonStruct* Common, uint64_t Count, uint32_t Size, const std::string& Label) {
    PortableMemoryReset();
    PortableFailAllocationAt(1);
    Common->Type = RESULT_ARRAY;
    EXPECT_EQ(nullptr, GetBufferOfItems(Common, Count, Size)) << Label;
    EXPECT_EQ(RESULT_ERROR, Common->Type) << Label;
    EXPECT_EQ(IDS_NO_MEMORY, Common->Long) << Label;
    EXPECT_EQ(0, Common->ToFreeTop) << Label << ": a refused request takes no slot";
    const bool Reached = GetBuffer(Common, 1) != nullptr;
    ReleaseBuffers(Common);
    PortableMemoryReset();
    return Reached;
}

/* Totals up to MaxBufferBytes go to the allocator (which may still refuse them); one item
   or one byte more is refused before it, whichever factor makes the total. */
TEST_F(Scratch, BufferOfItemsAsksTheAllocatorUpToTheLimitAndNoFurther) {
    const struct {
        uint64_t Count;
        uint32_t Size;
        bool Asked;
    } Cases[] = {
        {0x7FFFFFFF, 1, true},           {0x80000000ull, 1, false},
        {107374182, 20, true},           {107374183, 20, false},
        {1, 0x7FFFFFFF, true},           {1, 0x80000000u, false},
        {2, 0x3FFFFFFF, true},           {2, 0x40000000, false},
        {0x100000001ull, 1, false}, /* 1 in 32 bits */
    };
    for (const auto& C : Cases) {
        const std::string Label = std::to_string(C.Count) + " x " + std::to_string(C.Size);
        EXPECT_EQ(C.Asked, ReachesTheAllocator(&Common, C.Count, C.Size, Label))
            << Label << (C.Asked ? ": not handed to the allocator" : ": handed to the allocator");
    }
}

/* The portable allocator's guard bytes: a block written one byte past its end or before its
   start stops the process at GlobalFree with a message that says which; a block used within
   its bytes is freed quietly. */
TEST(PortableAllocator, GuardBytesStopAWritePastABlock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* Name;
        uint32_t Bytes;
        int32_t Offset; /* the byte written, from the block's start */
        const char* Message;
    } Cases[] = {
        {"one past 1 byte", 1, 1, "a write past the end of a block"},
        {"one past 100 bytes", 100, 100, "a write past the end of a block"},
        {"the last guard byte", 64, 64 + 15, "a write past the end of a block"},
        {"one before the start", 64, -1, "a write before the start of a block"},
        {"eight before the start", 64, -8, "a write before the start of a block"},
    };
    for (const auto& C : Cases) {
        EXPECT_DEATH(
            {
                unsigned char* Block = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, C.Bytes));
                Block[C.Offset] = 0;
                GlobalFree(Block);
            },
            C.Message)
            << C.Name;
    }
    PortableMemoryReset();
    PortableSetGuardBytes(0);
    unsigned char* Bare = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, 32));
    ASSERT_NE(nullptr, Bare);
    std::memset(Bare, 0x5C, 32);
    EXPECT_EQ(nullptr, GlobalFree(Bare)) << "a block taken without guard bytes";
    PortableSetGuardBytes(1);
    EXPECT_DEATH(
        {
            void* Held = GlobalAlloc(GMEM_FIXED, 8);
            (void)Held;
            PortableSetGuardBytes(0);
        },
        "guard bytes switched with 1 blocks outstanding");
    for (uint32_t Bytes : {0u, 1u, 15u, 16u, 4096u}) {
        unsigned char* Block = static_cast<unsigned char*>(GlobalAlloc(GMEM_FIXED, Bytes));
        ASSERT_NE(nullptr, Block) << Bytes << " bytes";
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(Block) % 8) << Bytes << " bytes: the 8-byte alignment the library lays its areas on";
        if (Bytes) std::memset(Block, 0x5C, Bytes);
        EXPECT_EQ(nullptr, GlobalFree(Block)) << Bytes << " bytes";
    }
}

TEST(AppendToString, ChainsTextsAndReturnsTheZeroByte) {
    char Buffer[32];
    std::memset(Buffer, 0xA5, sizeof Buffer);
    char* End = AppendToString(Buffer, "");
    EXPECT_EQ(Buffer, End) << "an empty text writes only its zero";
    EXPECT_EQ(0, Buffer[0]);
    // Plain char may be signed, so without the cast 165 would be compared with -91.
    EXPECT_EQ(static_cast<char>(0xA5), Buffer[1]);
    End = AppendToString(End, "ab");
    End = AppendToString(End, ",");
    End = AppendToString(End, "cde");
    EXPECT_STREQ("ab,cde", Buffer);
    // 2 + 1 + 3 characters put the zero at index 6; index 7 keeps its fill.
    EXPECT_EQ(Buffer + 6, End);
    EXPECT_EQ(static_cast<char>(0xA5), Buffer[7]);
}

}  // namespace
