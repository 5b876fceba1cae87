/*
 * Checks the snapshot writer by saving a known palette and screen and reading the resulting file
 * back byte by byte. A fixture gives each test a fresh directory, a name prefix inside it and the
 * two source buffers, so the files present there decide which number the writer takes. Most tests
 * pass the buffers straight to save_snapshot_from and check the number it returns, or -1 on
 * failure. The last one loads them into the emulated VGA and goes through save_snapshot instead.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/snapshot.h"
#include "machine/bios_video.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace fs = std::filesystem;

namespace {

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel out of each other's
        // directory.
        directory = fs::temp_directory_path() /
                    ("zl_snapshot_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
        prefix = (directory / "shot").string();
        // Levels stay within 0 to 63, so four times a level fits a byte. Red and blue add up to 63
        // and can never be equal, so an exchange of the two shows in every entry.
        for (int i = 0; i < 256; ++i) {
            dac[3 * i] = uint8_t(i % 64);
            dac[3 * i + 1] = uint8_t((i / 4) % 64);
            dac[3 * i + 2] = uint8_t(63 - i % 64);
        }
        // The row term makes neighbouring rows start differently: pixel 320 holds 2241 mod 256 =
        // 193, pixel 0 holds 0. A shifted or flipped screen therefore does not compare equal.
        for (int i = 0; i < snapshot_pixel_count; ++i) screen[i] = uint8_t(i * 7 + i / 320);
    }
    void TearDown() override { fs::remove_all(directory); }

    fs::path name(int number) {
        char text[16];
        std::snprintf(text, sizeof text, "shot%03i.tga", number);
        return directory / text;
    }
    // The five bytes written here are what later size checks look for to prove that an occupied
    // file was left alone.
    void place(int number) { std::ofstream(name(number)) << "taken"; }
    // A file that cannot be opened gives an empty vector, so a missing snapshot fails the size
    // checks.
    std::vector<uint8_t> read(int number) {
        std::ifstream in(name(number), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path directory;
    std::string prefix;
    uint8_t dac[768];
    uint8_t screen[snapshot_pixel_count];
};

TEST_F(Snapshot, FileHoldsHeaderColourMapAndScreen) {
    dac[3 * 5] = 63;
    dac[3 * 5 + 1] = 32;
    dac[3 * 5 + 2] = 0;
    ASSERT_EQ(save_snapshot_from(prefix.c_str(), dac, screen), 0);
    std::vector<uint8_t> file = read(0);
    // 18 header bytes, 768 of colour map and 320 x 200 = 64000 pixels.
    ASSERT_EQ(file.size(), 64786u);

    // Words are little-endian: 0x40 0x01 is width 320, 0xC8 0x00 is height 200, and 0x00 0x01 is
    // 256 map entries of 0x18 = 24 bits. The final 0x20 marks the top row as first, so the screen
    // is stored unflipped.
    const std::vector<uint8_t> header = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x18, 0x00,
                                         0x00, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x08, 0x20};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header);
    // Entry 5 with levels (63, 32, 0) is stored blue, green, red times 4.
    EXPECT_EQ(file[18 + 15], 0x00);
    EXPECT_EQ(file[18 + 16], 0x80);
    EXPECT_EQ(file[18 + 17], 0xFC);
    for (int i = 0; i < 256; ++i) {
        if (i == 5) continue;
        ASSERT_EQ(file[18 + 3 * i], dac[3 * i + 2] * 4) << i;
        ASSERT_EQ(file[18 + 3 * i + 1], dac[3 * i + 1] * 4) << i;
        ASSERT_EQ(file[18 + 3 * i + 2], dac[3 * i] * 4) << i;
    }
    EXPECT_TRUE(std::equal(screen, screen + snapshot_pixel_count, file.begin() + 786));
}

TEST_F(Snapshot, TakesTheFirstFreeNumber) {
    struct Case {
        std::vector<int> present;
        int expected;
    } cases[] = {
        {{}, 0},
        {{0, 1}, 2},
        {{1}, 0},   // a gap is filled first
        {{0, 2}, 1},
    };
    for (const Case& c : cases) {
        // The previous case left its own snapshot behind, which would occupy a number in this one.
        fs::remove_all(directory);
        fs::create_directories(directory);
        for (int n : c.present) place(n);
        EXPECT_EQ(save_snapshot_from(prefix.c_str(), dac, screen), c.expected);
        EXPECT_EQ(read(c.expected).size(), 64786u);
        for (int n : c.present) EXPECT_EQ(read(n).size(), 5u) << "existing file overwritten";
    }
}

TEST_F(Snapshot, LastNameIs998AndAFullSetWritesNothing) {
    for (int n = 0; n < 998; ++n) place(n);
    EXPECT_EQ(save_snapshot_from(prefix.c_str(), dac, screen), 998);
    EXPECT_EQ(read(998).size(), 64786u);

    // Swapping the snapshot for a placeholder keeps 0 to 998 all occupied, which is the 999
    // entries counted below.
    fs::remove(name(998));
    place(998);
    EXPECT_EQ(save_snapshot_from(prefix.c_str(), dac, screen), -1);
    EXPECT_FALSE(fs::exists(name(999)));
    EXPECT_FALSE(fs::exists(directory / "shot1000.tga"));
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 999);
}

TEST_F(Snapshot, UnwritablePlaceLeavesNothing) {
    std::string missing = (directory / "no" / "such" / "shot").string();
    EXPECT_EQ(save_snapshot_from(missing.c_str(), dac, screen), -1);
    EXPECT_EQ(save_snapshot_from(nullptr, dac, screen), -1);
}

// A dangling link under the free name is not followed.
TEST_F(Snapshot, LinkUnderTheNameIsNotWrittenThrough) {
    fs::path target = directory / "elsewhere.tga";
    fs::create_symlink(target, name(0));
    EXPECT_EQ(save_snapshot_from(prefix.c_str(), dac, screen), -1);
    EXPECT_FALSE(fs::exists(target));
}

// A write that fails part-way (here: a file size limit) removes the file.
TEST_F(Snapshot, FailedWriteLeavesNoPartialFile) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an
    // error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again. 4096 bytes hold the header and
    // colour map but not the whole screen.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = save_snapshot_from(prefix.c_str(), dac, screen);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, -1);
    EXPECT_FALSE(fs::exists(name(0)));
}

// The screenshot of the stand-in VGA in mode 13h: its DAC and its screen.
TEST_F(Snapshot, SavesTheVgaPaletteAndScreen) {
    video_hardware_reset();
    video_bios(0x0013);
    // Entry 0 is selected once; the DAC moves to the next entry after every third level, so 768
    // writes fill all 256.
    port_out(0x3C8, 0);
    for (int i = 0; i < 768; ++i) port_out(0x3C9, dac[i]);
    for (int i = 0; i < snapshot_pixel_count; ++i) vga_store(uint32_t(i), screen[i]);
    // With number 0 taken the snapshot must land in number 1, which is read below.
    place(0);
    save_snapshot(prefix.c_str());
    std::vector<uint8_t> file = read(1);
    ASSERT_EQ(file.size(), 64786u);
    EXPECT_EQ(file[17], 0x20);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(file[18 + 3 * i], dac[3 * i + 2] * 4) << i;
        ASSERT_EQ(file[18 + 3 * i + 2], dac[3 * i] * 4) << i;
    }
    EXPECT_TRUE(std::equal(screen, screen + snapshot_pixel_count, file.begin() + 786));
    video_hardware_reset();
}

}  // namespace
