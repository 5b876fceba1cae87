/*
 * Checks loading files, whole or in part, into a new block or the caller's buffer, with the
 * fallback from a DOS-style path to its base name. Each loading test works in its own directory on
 * a file whose bytes equal their offsets, so a wrong position shows in the data. Failures are
 * judged by the recorded reports and by what remains in the block table.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/framework.h"
#include "tests/framework/support.h"

namespace {

namespace fs = std::filesystem;

// A forward slash is an ordinary character here, so "gfx/pic.dif" comes back whole. A path ending
// in a backslash has an empty base name.
TEST(BaseName, OnlyTheBackslashSeparates) {
    const std::pair<const char*, const char*> cases[] = {
        {"GFX\\SUB\\PIC.DIF", "PIC.DIF"}, {"PIC.DIF", "PIC.DIF"}, {"\\PIC.DIF", "PIC.DIF"},
        {"GFX\\", ""},                    {"gfx/pic.dif", "gfx/pic.dif"}, {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_STREQ(base_name(path), name) << path;
}

// Runs each test in a fresh directory holding data.bin (bytes 0..199).
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        init_quiet_framework();
        framework_config.report = recording_report;
        // Must be read before the directory changes, as TearDown returns to it.
        old_dir = fs::current_path();
        dir = fs::path(testing::TempDir()) / ("framework_files_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sub");
        // The base-name fallback looks in the current directory, so the test file has to be there.
        fs::current_path(dir);
        // The stream closes when SetUp returns, so the data is on disk before the test body runs.
        std::ofstream out("data.bin", std::ios::binary);
        for (int i = 0; i < 200; ++i) out.put(static_cast<char>(i));
    }
    void TearDown() override {
        free_all_blocks();
        // Leave the directory before deleting it, so the process isn't left in one that no longer
        // exists.
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    fs::path old_dir, dir;
};

TEST_F(FilesTest, WholeFileIntoANewBlock) {
    // A size of -1 means the whole file, and a null destination asks for a new block with the
    // given mode; mode 0 aligns it to 256 bytes.
    auto* data = static_cast<uint8_t*>(load_file("data.bin", -1, 0, 0, nullptr));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 256, 0u);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(data[i], i);
    EXPECT_EQ(block_table.bytes_in_use, 200);
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilesTest, PartAtAnOffsetIntoTheCallersBuffer) {
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(load_file("data.bin", 10, 50, 4, buffer), buffer);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], 50 + i);
    // The byte just past the ten requested must keep its filler.
    EXPECT_EQ(buffer[10], 0xEE);
    EXPECT_EQ(block_table.bytes_in_use, 0);
}

TEST_F(FilesTest, EndOfFileEarlyIsNotAnError) {
    // Only 50 bytes remain after offset 150 of 200. The other 250 keep the zeros the block was
    // filled with, so the caller gets no sign of a short read.
    auto* data = static_cast<uint8_t*>(load_file("data.bin", 300, 150, 4, nullptr));
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(data[i], 150 + i);
    for (int i = 50; i < 300; ++i) ASSERT_EQ(data[i], 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(FilesTest, FallsBackToTheBaseName) {
    auto* data = static_cast<uint8_t*>(load_file("NOWHERE\\ELSE\\data.bin", 4, 0, 4, nullptr));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[3], 3);
    // file_size falls back to the base name just as loading does, so a size can be found for a
    // path that file_exists denies.
    EXPECT_EQ(file_size("NOWHERE\\data.bin"), 200);
    EXPECT_FALSE(file_exists("NOWHERE\\data.bin"));   // existence asks for the path itself
}

TEST_F(FilesTest, MissingFilesAndDirectoriesDoNotOpen) {
    // The directory is included because Linux lets one be opened for reading; it must still count
    // as a missing file.
    for (const char* path : {"absent.bin", "sub", "X\\absent.bin"}) {
        reports.clear();
        EXPECT_EQ(load_file(path, -1, 0, 4, nullptr), nullptr) << path;
        ASSERT_EQ(reports.size(), 1u) << path;
        EXPECT_EQ(reports[0], std::make_pair(1u, std::string("Error opening file")));
        EXPECT_FALSE(file_exists(path)) << path;
        EXPECT_EQ(file_size(path), 0) << path;
    }
    EXPECT_TRUE(file_exists("data.bin"));
    EXPECT_EQ(file_size("data.bin"), 200);
    // A peak of 0 shows that no block was taken even briefly, so opening the file comes before
    // allocation.
    EXPECT_EQ(block_table.bytes_in_use_max, 0);
}

TEST_F(FilesTest, UnreadableRequestsFailAndReleaseTheirBlock) {
    // A bad offset would read from the wrong place; a negative size cannot be read.
    EXPECT_EQ(load_file("data.bin", 10, -5, 4, nullptr), nullptr);
    uint8_t buffer[4] = {9, 9, 9, 9};
    // Only -1 stands for the whole file; -2 is refused and the caller's buffer is left as it was.
    EXPECT_EQ(load_file("data.bin", -2, 0, 4, buffer), nullptr);
    EXPECT_EQ(buffer[0], 9);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {1, "Error reading file"}, {1, "Error reading file"}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(block_table.bytes_in_use, 0);
    // The first request had already needed a block of its own, so its slot must be free again
    // after the failure.
    for (const BlockSlot& slot : block_table.slots) ASSERT_EQ(slot.raw, nullptr);
}

TEST_F(FilesTest, FailedAllocationClosesAndReturnsNull) {
    // Mode 9 is invalid, so the allocation fails after the file has opened. Both reports are the
    // allocator's; loading adds none of its own.
    EXPECT_EQ(load_file("data.bin", 10, 0, 9, nullptr), nullptr);
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0, "Invalid alloc mode"}, {0, "Not enough mem!"}};
    EXPECT_EQ(reports, expected);
}

TEST_F(FilesTest, VerboseLoadPrintsBothNamesAndFailsFatally) {
    testing::internal::CaptureStdout();
    EXPECT_NE(load_file_verbose("DATA\\data.bin", -1, 0, 4, nullptr), nullptr);
    // Both names are printed before the attempt, whether or not the fallback is used.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\xFE Loading DATA\\data.bin or data.bin...\n");

    // The exit is seen only with the standard report, since the recorder lets the caller carry on.
    framework_config.report = standard_report;
    EXPECT_EQ(output_of_fatal_exit([] { load_file_verbose("gone.bin", -1, 0, 4, nullptr); }),
              "\xFE Loading gone.bin or gone.bin...\n\xFE Forced Exit (2): Error loading file!\n\n");
}

}  // namespace
