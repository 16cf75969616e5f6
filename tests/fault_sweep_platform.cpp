/* The portable layer the fault sweep stands on: the allocator's counters, planned faults and
   ceiling, and the defensive answers of the string stand-ins, which the library itself never
   provokes. */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform.h"
#include "Resources.h"
#include "ZorbelStrings.h"
#include "PortableMemory.h"

namespace {

class Platform : public ::testing::Test {
protected:
    Platform() { PortableMemoryReset(); }
    ~Platform() override { PortableMemoryReset(); }
};

TEST_F(Platform, TheCeilingRefusesLargerBlocksUntilReset) {
    PortableSetAllocationLimit(64);
    void* Fits = GlobalAlloc(GMEM_FIXED, 64);
    EXPECT_NE(nullptr, Fits);
    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_FIXED, 65));
    EXPECT_EQ(1, PortableAllocationCount()) << "a refused block is not counted";
    GlobalFree(Fits);
    PortableSetAllocationLimit(0); /* back to the largest block a process can hold */
    void* Large = GlobalAlloc(GMEM_FIXED, 4096);
    EXPECT_NE(nullptr, Large);
    GlobalFree(Large);
    // This ceiling lies above the 0x80000000 bytes requested, so the refusal has to come from the
    // allocator's own bound.
    PortableSetAllocationLimit(0xFFFFFFFFu);
    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_FIXED, 0x80000000u)) << "more than a process holds";
    // A ceiling of 8 would refuse the 100 bytes requested below, so their success shows that the
    // reset removed it.
    PortableSetAllocationLimit(8);
    PortableMemoryReset();
    void* AfterReset = GlobalAlloc(GMEM_FIXED, 100);
    EXPECT_NE(nullptr, AfterReset) << "a reset clears the ceiling";
    GlobalFree(AfterReset);
}

TEST_F(Platform, CountsAndPlannedFaults) {
    // Requests count from the fixture's reset: the block of 0 bytes is the first, and the fault
    // hits only the second, so the third succeeds.
    PortableFailAllocationAt(2);
    void* First = GlobalAlloc(GMEM_FIXED, 0);
    EXPECT_NE(nullptr, First) << "a block of 0 bytes is a block";
    EXPECT_EQ(0u, PortableLastAllocationSize());
    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_FIXED, 8)) << "the planned second allocation";
    void* Third = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(nullptr, Third);
    EXPECT_EQ(nullptr, GlobalFree(nullptr)) << "freeing nothing counts nothing";
    EXPECT_EQ(2, PortableBlocksOutstanding());
    GlobalFree(First);
    GlobalFree(Third);
    EXPECT_EQ(2, PortableReleaseCount());
    EXPECT_EQ(0, PortableBlocksOutstanding());
}

TEST_F(Platform, TextStandInsAnswerWhatTheyCannotUse) {
    char Buffer[8];
    // The fill makes even a lone terminator written to Buffer[0] visible.
    std::memset(Buffer, 0xA5, sizeof Buffer);
    EXPECT_EQ(0, LoadStringA(hinstDLL, IDS_EXTENDER_NAME, nullptr, 8));
    EXPECT_EQ(0, LoadStringA(hinstDLL, IDS_EXTENDER_NAME, Buffer, 0));
    EXPECT_EQ('\xA5', Buffer[0]) << "no room: nothing written";
    EXPECT_EQ(0, lstrlenA(nullptr));
    EXPECT_EQ(Buffer, lstrcpynA(Buffer, "abc", 0));
    EXPECT_EQ('\xA5', Buffer[0]);
    // The size includes the terminator, so 3 leaves room for two characters.
    EXPECT_STREQ("ab", lstrcpynA(Buffer, "abc", 3));
    EXPECT_STREQ("abc", lstrcpyA(Buffer, "abc"));
}

}  // namespace
