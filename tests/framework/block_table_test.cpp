/*
 * Exercises the fixed table behind block_alloc and block_free: which slot a block takes, how its
 * address is aligned, and how the byte totals move on success, refusal and release. Failures are
 * observed through recorded reports, except where a test puts standard_report back to see the
 * fatal exit. The table and configuration are global, so each test initialises the framework first
 * and releases its blocks afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/framework.h"
#include "tests/framework/support.h"

namespace {

class BlockTableTest : public testing::Test {
protected:
    void SetUp() override {
        init_quiet_framework();
        // framework_init installs standard_report, as InitEmptiesTheTable checks, so the recorder
        // has to be set after initialisation.
        framework_config.report = recording_report;
    }
    void TearDown() override { free_all_blocks(); }
};

// Finds the occupied slot for an aligned address; a null raw pointer marks a free slot. The
// address is only compared, never read through, so tests may also ask about a block already
// released.
BlockSlot* slot_of(void* aligned) {
    for (BlockSlot& slot : block_table.slots)
        if (slot.raw && slot.aligned == aligned) return &slot;
    return nullptr;
}

TEST_F(BlockTableTest, FullTableRefusesWithoutCountingTheRequest) {
    std::vector<void*> blocks;
    for (int i = 0; i < block_slot_count; ++i) {
        void* block = block_alloc(3, 4);
        ASSERT_NE(block, nullptr) << "block " << i;
        blocks.push_back(block);
    }
    // The total counts requested bytes, not alignment padding: 3 for each slot.
    EXPECT_EQ(block_table.bytes_in_use, 3 * block_slot_count);
    EXPECT_EQ(block_alloc(100, 4), nullptr);
    // A request refused for want of a slot leaves the total alone, unlike one with an invalid
    // mode, whose size stays counted.
    EXPECT_EQ(block_table.bytes_in_use, 3 * block_slot_count);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(0u, std::string("Unable to allocate ptr for g_buffer")));

    // A released slot is the one taken next.
    block_free(blocks[1234]);
    // Every other slot is still occupied, so this block can only land in 1234.
    EXPECT_NE(block_alloc(5, 4), nullptr);
    EXPECT_NE(block_table.slots[1234].raw, nullptr);
    EXPECT_EQ(block_table.slots[1234].size, 5);
}

TEST_F(BlockTableTest, EveryModeAlignsAndZeroFills) {
    struct Case {
        uint8_t mode;
        uintptr_t alignment;
    };
    // Mode 4 asks for no alignment at all; the others range from 256 bytes to 128 KiB.
    const Case cases[] = {{0, 256}, {1, 512}, {2, 1024}, {3, 65536}, {4, 1}, {5, 131072}};
    for (const Case& c : cases) {
        // Dirty the heap first so that zero filling is not the heap's doing.
        for (int i = 0; i < 4; ++i) {
            void* dirty = std::malloc(200000);
            std::memset(dirty, 0xA5, 200000);
            std::free(dirty);
        }
        // An odd size is no multiple of any alignment above 1, so a size rounded up in the slot
        // would show.
        constexpr int32_t size = 70001;
        auto* block = static_cast<uint8_t*>(block_alloc(size, c.mode));
        ASSERT_NE(block, nullptr) << "mode " << int(c.mode);
        BlockSlot* slot = slot_of(block);
        ASSERT_NE(slot, nullptr);
        auto raw = reinterpret_cast<uintptr_t>(slot->raw);
        auto aligned = reinterpret_cast<uintptr_t>(block);
        EXPECT_EQ(aligned % c.alignment, 0u) << "mode " << int(c.mode);
        EXPECT_GE(aligned, raw);
        // The aligned address is the first suitable one at or after the raw address. For mode 0
        // the gap is therefore 0 to 255 bytes; a gap of 256 would waste a whole step.
        EXPECT_LT(aligned - raw, c.alignment);
        EXPECT_EQ(slot->size, size);
        bool all_zero = true;
        // One flag gathers the result, so a dirty block gives a single failure instead of
        // thousands.
        for (int32_t i = 0; i < size; ++i) all_zero &= block[i] == 0;
        EXPECT_TRUE(all_zero) << "mode " << int(c.mode);
        std::memset(block, 0xFF, size);   // the whole size is writable
        block_free(block);
    }
    EXPECT_EQ(block_table.bytes_in_use, 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BlockTableTest, ReleaseByRawOrAlignedAddress) {
    void* first = block_alloc(1000, 3);
    void* second = block_alloc(300, 3);
    ASSERT_TRUE(first && second);
    // The raw address must be fetched now, because the slot is cleared by the release. With mode 3
    // it may lie up to 65535 bytes below the address the caller received.
    void* first_raw = slot_of(first)->raw;
    EXPECT_EQ(block_table.bytes_in_use, 1300);

    block_free(first_raw);
    EXPECT_EQ(block_table.bytes_in_use, 300);
    EXPECT_EQ(slot_of(first), nullptr);
    block_free(second);
    EXPECT_EQ(block_table.bytes_in_use, 0);
    EXPECT_EQ(block_table.slots[0].raw, nullptr);
    EXPECT_EQ(block_table.slots[1].raw, nullptr);
}

TEST_F(BlockTableTest, AddressNotInTheTableGoesToTheHeap) {
    void* block = block_alloc(10, 0);
    void* outside = std::malloc(64);
    block_free(outside);   // must not disturb the table (ASan catches a bad free)
    // The 10 bytes of the block still in the table must remain counted.
    EXPECT_EQ(block_table.bytes_in_use, 10);
    EXPECT_NE(slot_of(block), nullptr);
}

TEST_F(BlockTableTest, MaximumKeepsThePeak) {
    void* a = block_alloc(100, 4);
    void* b = block_alloc(100, 4);
    block_free(a);
    void* c = block_alloc(50, 4);
    ASSERT_TRUE(b && c);
    // The total runs 100, 200, 100, 150, so the peak stays at 200 after the release.
    EXPECT_EQ(block_table.bytes_in_use, 150);
    EXPECT_EQ(block_table.bytes_in_use_max, 200);
}

TEST_F(BlockTableTest, InvalidModeFailsButItsSizeStaysCounted) {
    EXPECT_EQ(block_alloc(40, 6), nullptr);
    EXPECT_EQ(block_alloc(40, 255), nullptr);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0, "Invalid alloc mode"}, {0, "Not enough mem!"},
        {0, "Invalid alloc mode"}, {0, "Not enough mem!"}};
    EXPECT_EQ(reports, expected);
    // Both sizes were added and not taken back, 40 + 40 = 80, although no slot was filled. Each
    // failed call also makes two reports, the mode first and the memory second.
    EXPECT_EQ(block_table.bytes_in_use, 80);
    EXPECT_EQ(block_table.slots[0].raw, nullptr);
}

TEST_F(BlockTableTest, NegativeSizeFailsCleanly) {
    void* before = block_alloc(16, 4);
    // Mode 5 is the telling one: adding 131072 bytes of padding would turn -1 and -65536 into
    // positive sizes, so the size must be refused as given.
    for (int32_t size : {-1, -65536, INT32_MIN}) {
        reports.clear();
        EXPECT_EQ(block_alloc(size, 5), nullptr) << size;
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], std::make_pair(0u, std::string("Not enough mem!")));
    }
    EXPECT_EQ(block_table.bytes_in_use, 16);
    // Neither total may move, in contrast to the invalid mode.
    EXPECT_EQ(block_table.bytes_in_use_max, 16);
    EXPECT_NE(slot_of(before), nullptr);
}

TEST_F(BlockTableTest, ZeroSizeBlockIsARealBlock) {
    void* block = block_alloc(0, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_NE(slot_of(block), nullptr);
    block_free(block);
    // An empty block holds a slot like any other, so it has to be released too.
    EXPECT_EQ(slot_of(block), nullptr);
}

TEST_F(BlockTableTest, InitEmptiesTheTable) {
    ASSERT_NE(block_alloc(10, 4), nullptr);
    framework_exit("");   // releases the blocks; with verbose it reports
    framework_config.verbose = 0;
    framework_init();
    EXPECT_EQ(framework_config.report, &standard_report);
    for (const BlockSlot& slot : block_table.slots) {
        ASSERT_EQ(slot.raw, nullptr);
        ASSERT_EQ(slot.aligned, nullptr);
    }
    EXPECT_EQ(block_table.bytes_in_use, 0);
}

TEST_F(BlockTableTest, VerboseAllocationPrintsAndNeverReturnsNull) {
    testing::internal::CaptureStdout();
    void* block = block_alloc_verbose(64, 0);
    // Only the first call may print; this one shows that the message depends on the verbose
    // setting.
    framework_config.verbose = 0;
    void* quiet = block_alloc_verbose(8, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\xFE Allocating 64 bytes...\n");
    EXPECT_TRUE(block && quiet);

    // The recorder would merely note the failure; the standard report is needed to end the process
    // with its message.
    framework_config.report = standard_report;
    std::string out = output_of_fatal_exit([] {
        // Verbose was switched off above and must be on again for the allocation line to appear
        // before the exit message.
        framework_config.verbose = 1;
        block_alloc_verbose(-8, 0);
    });
    EXPECT_EQ(out, "\xFE Allocating -8 bytes...\n\xFE Forced Exit (2): Not enough mem!\n");
}

}  // namespace
