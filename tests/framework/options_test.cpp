/*
 * Runs the command-line parser on made-up argument lists and checks the globals it writes:
 * framework_config, geometry, the display mode and manual_sound_setup. The fixture starts from a
 * 320 x 200 picture with 2 bytes per pixel and restores what reset_framework_state does not cover.
 * Bad switches end the process, so those cases run in a child and are judged by the text it
 * printed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/framework_options.h"
#include "framework/framework.h"
#include "framework/music.h"
#include "raster/geometry.h"
#include "tests/framework/support.h"
#include "video/display_modes.h"

namespace {

class OptionsTest : public testing::Test {
protected:
    void SetUp() override {
        reset_framework_state();
        saved_geometry = geometry;
        saved_mode = video.display_mode;
        saved_setup = manual_sound_setup;
        set_geometry(320, 200, 2);
    }
    void TearDown() override {
        geometry = saved_geometry;
        video.display_mode = saved_mode;
        manual_sound_setup = saved_setup;
    }
    // Each argument in a block of exactly its size, as the program's own
    // arguments are laid out: under ASan a read past one's end is caught.
    static int parse(std::vector<std::string> args) {
        args.insert(args.begin(), "prog");
        // blocks owns the characters and argv only points at them. Growing the vector moves the
        // owners, not the arrays, so the pointers stay valid until the parser returns.
        std::vector<std::unique_ptr<char[]>> blocks;
        std::vector<char*> argv;
        for (const std::string& a : args) {
            blocks.push_back(std::make_unique<char[]>(a.size() + 1));
            std::memcpy(blocks.back().get(), a.c_str(), a.size() + 1);
            argv.push_back(blocks.back().get());
        }
        // The closing null pointer follows the C rule for argv and is not part of the count passed
        // along.
        argv.push_back(nullptr);
        return framework_options(static_cast<int>(args.size()), argv.data());
    }
    ScreenGeometry saved_geometry;
    uint8_t saved_mode = 0;
    int32_t saved_setup = 0;
};

// Lines must have at most 76 characters: for a longer one the unsigned subtraction wraps round and
// the string constructor throws.
std::string padded(const std::string& line) { return line + std::string(76 - line.size(), ' ') + "\n"; }

const std::string help_block =
    std::string("\n") + padded("        <-p#> : Music player (0-Midas,1-IMS)") +
    padded("        <-c#> : Sound card manual configuration (0-No,1-Yes)") +
    padded("        <-v#> : Volume (0..63)") + padded("        <-x#> : X resolution") +
    padded("        <-y#> : Y resolution") +
    padded("        <-m#> : Video mode (0-Vesa2.0,1-Fake,2-FakeTV,3-Vesa2.0TV,") +
    padded("                            4-Textmode(50 lines),5-Cinemascope(vesa 2.0),") +
    padded("                            6-Monochrome(vesa2.0),7-HGA(Hercules Graphics),") +
    padded("                            8-Vesa1.2)") +
    padded("       Defaults: -p1 -c0 -v63 -x320 -y200 -m0") + "\n";

TEST_F(OptionsTest, NoArgumentsChangeNothing) {
    geometry.pixel_count = 12345;   // set_geometry would recompute it
    char prog[] = "prog";
    char* argv[] = {prog, nullptr};
    EXPECT_EQ(framework_options(1, argv), 0);
    EXPECT_EQ(geometry.pixel_count, 12345);
}

// Letters are accepted in both cases after '-' or '/'. 261 is 0x105, so an 8-bit display mode
// keeps 5. Width and height come from separate switches, yet pixel_count must match the final
// pair, 307200, and the 2 bytes per pixel from SetUp must survive.
TEST_F(OptionsTest, EverySwitchEitherPrefixAndCase) {
    EXPECT_EQ(parse({"-p0", "/C1", "-V40", "/x640", "-Y480", "-m261"}), 1);
    EXPECT_EQ(framework_config.player, 0);
    EXPECT_EQ(manual_sound_setup, 1);
    EXPECT_EQ(framework_config.volume, 40);
    EXPECT_EQ(video.display_mode, 5);   // low 8 bits of 261
    EXPECT_EQ(geometry.width, 640);
    EXPECT_EQ(geometry.height, 480);
    EXPECT_EQ(geometry.pixel_count, 640 * 480);
    EXPECT_EQ(geometry.bytes_per_pixel, 2);
}

TEST_F(OptionsTest, StopsAtTheFirstNonSwitch) {
    // A volume of 20 would show that parsing went past the file name, and "-q" would have ended
    // the process.
    EXPECT_EQ(parse({"-v10", "music.xm", "-v20", "-q"}), 1);
    EXPECT_EQ(framework_config.volume, 10);
}

TEST_F(OptionsTest, UnknownSwitchShowsHelpAndExits) {
    // An unknown letter, a prefix with nothing after it, a digit in place of a letter, and sizes
    // that are zero, negative or too large all end the same way, even after a valid "-p1".
    for (const char* bad : {"-q", "-", "/", "/7", "-x0", "-y-200", "-x99999"}) {
        SCOPED_TRACE(bad);
        std::string out = output_of_fatal_exit([bad] { parse({"-p1", bad}); });
        EXPECT_EQ(out, help_block + "\xFE Forced Exit (2): FATAL: Exitcode 1517\n\n");
    }
}

}  // namespace
