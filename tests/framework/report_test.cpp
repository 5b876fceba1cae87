/*
 * Checks what the framework prints and which state it leaves when a program reports a message or
 * exits. framework_exit turns its argument into a level and a message for the configured report
 * callback; standard_report then prints, sets a text mode or ends the process, depending on the
 * level. Normal exits return, so their output is captured in place, while fatal ones run in a
 * child process through output_of_fatal_exit. The configuration and the tick and frame counters
 * are global, so the fixture sets them up afresh for its tests.
 */
#include <gtest/gtest.h>

#include "framework/framework.h"
#include "framework/timer.h"
#include "machine/bios_video.h"
#include "tests/framework/support.h"

namespace {

class ReportTest : public testing::Test {
protected:
    void SetUp() override {
        init_quiet_framework();
        counters_reset();
    }
    void TearDown() override { counters_reset(); }
};

// Uses plain TEST because the fixture would call framework_init, and these values must hold
// without it. exit_text_mode is not checked, since reset_framework_state overrides it.
TEST(ReportDefaults, AreUsableBeforeInit) {
    reset_framework_state();
    const FrameworkConfig& c = framework_config;
    EXPECT_EQ(c.report, &standard_report);
    EXPECT_STREQ(c.msg_no_dbuf, " Not enough mem to alloc dbuf: Internal video interface error\n");
    EXPECT_STREQ(c.msg_mode_missing, " Your card does not have the desired video mode\n");
    EXPECT_STREQ(c.msg_no_linear_buffer,
                 " Unable to enable linear frame buffer: Internal vesa 2.0 error\n");
    EXPECT_STREQ(c.msg_no_vbe,
                 " Vesa 2.0 interface not found. Please select another video mode or install a\n"
                 " VBE 2.0 core such as UniVBE or S3VBE\n");
    EXPECT_EQ(c.keyboard_mode, 1);
    EXPECT_EQ(c.use_timer, 1);
    EXPECT_EQ(c.verbose, 1);
    EXPECT_EQ(c.player, 1);
    EXPECT_EQ(c.volume, 63);
}

TEST_F(ReportTest, NotesAndWarningsPrintNothing) {
    testing::internal::CaptureStdout();
    standard_report(0, "Not enough mem!");
    standard_report(1, "Error opening file");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Level 2 prints its message, while an unknown level prints only its number and drops the text.
// Both must end with status 1, which output_of_fatal_exit checks.
TEST_F(ReportTest, FatalAndUnknownLevelsPrintTheirLineAndExit) {
    EXPECT_EQ(output_of_fatal_exit([] { standard_report(2, "broken"); }),
              "\xFE Forced Exit (2): broken\n");
    EXPECT_EQ(output_of_fatal_exit([] { standard_report(9, "ignored"); }),
              "\xFE FATAL: Unknown exception (9)!!!\n");
}

TEST_F(ReportTest, ExitWithCodeSevenIsFatal) {
    // The second newline shows that the message carries one of its own, in addition to the one the
    // report line adds.
    EXPECT_EQ(output_of_fatal_exit([] { exit_with_code(7); }),
              "\xFE Forced Exit (2): FATAL: Exitcode 7\n\n");
}

// The blocks stay allocated over the exit: 2048 + 1000 = 3048 bytes, and 3048 / 1024 is cut to 2k,
// not rounded to 3k.
TEST_F(ReportTest, ExitWithCodeZeroReturnsAfterTheNormalReport) {
    block_alloc(2048, 4);
    block_alloc(1000, 4);
    testing::internal::CaptureStdout();
    exit_with_code(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\xFE 3048 (2k) bytes used (max)\n\xFE Normal exit: Normal Exit\n");
}

// A program-wide object torn down after the exit (the intro's archive
// directory after a fatal exit) releases its blocks late: nothing is freed twice.
TEST_F(ReportTest, ReleasingABlockAfterTheExitFreesNothingTwice) {
    framework_config.verbose = 0;
    void* small = block_alloc(24, 4);
    void* large = block_alloc(4096, 0);
    framework_exit(nullptr);
    // Read after the exit, so the two late frees are measured against whatever total the exit
    // left.
    int32_t in_use = block_table.bytes_in_use;
    block_free(small);
    block_free(large);
    EXPECT_EQ(block_table.bytes_in_use, in_use);
    // A new init must give a working table again, with the late frees leaving no trace in its byte
    // count.
    framework_init();
    void* fresh = block_alloc(24, 4);
    ASSERT_NE(fresh, nullptr);
    block_free(fresh);
    EXPECT_EQ(block_table.bytes_in_use, 0);
}

TEST_F(ReportTest, QuietNormalExitPrintsNothing) {
    // Non-zero counts, so that there would be a statistics line to print if verbose were on.
    tick_count = 3640;
    shown_frames = 10;
    framework_config.verbose = 0;
    testing::internal::CaptureStdout();
    framework_exit(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ReportTest, StatisticsLinesFollowTheTickAndFrameCounts) {
    struct Case {
        uint32_t ticks, frames;
        std::string first_line_start, first_line_end;
    };
    // Without ticks there is no line, even with frames counted. The time is in whole seconds of
    // 1820 ticks: 5459 / 1820 is just under 3 and prints as 2. With frames the rate comes first:
    // 140 / 2 = 70.
    const Case cases[] = {
        {0, 5, "", ""},
        {3640 + 1819, 0, "\xFE Time : 2.000000 seconds, 5459 ticks\n", ""},
        {3640, 140, "\xFE Fps achieved: ", " (140 frames in 2.000000 seconds, 3640 ticks)\n"},
    };
    for (const Case& c : cases) {
        tick_count = c.ticks;
        shown_frames = c.frames;
        testing::internal::CaptureStdout();
        framework_exit("");
        std::string out = testing::internal::GetCapturedStdout();
        const std::string tail = "\xFE 0 (0k) bytes used (max)\n\xFE Normal exit: Normal Exit\n";
        ASSERT_GE(out.size(), tail.size()) << c.ticks;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
        std::string first = out.substr(0, out.size() - tail.size());
        // An empty end means that the start is the complete text expected before the tail.
        // Otherwise the rate's digits are checked only to four decimals, between a fixed start and
        // end.
        if (c.first_line_end.empty()) {
            EXPECT_EQ(first, c.first_line_start);
        } else {
            EXPECT_EQ(first.rfind(c.first_line_start, 0), 0u) << first;
            EXPECT_NE(first.find("70.0000"), std::string::npos) << first;
            EXPECT_EQ(first.substr(first.size() - c.first_line_end.size()), c.first_line_end);
        }
    }
}

TEST_F(ReportTest, NormalExitLeavesTheChosenTextMode) {
    struct Case {
        uint8_t exit_text_mode;
        uint8_t mode, rows;
    };
    // Settings 1 to 3 select mode 3 with 28, 25 or 50 rows; 0 and 4 leave mode 13h alone. Zero
    // rows in the table stands for unchanged, compared with rows_before.
    const Case cases[] = {{1, 0x03, 28}, {2, 0x03, 25}, {3, 0x03, 50}, {0, 0x13, 0}, {4, 0x13, 0}};
    framework_config.verbose = 0;
    for (const Case& c : cases) {
        video_bios_reset();
        video_bios(0x0013);
        uint8_t rows_before = video_bios_state.rows;
        framework_config.exit_text_mode = c.exit_text_mode;
        standard_report(3, "Normal Exit");
        EXPECT_EQ(video_bios_state.mode, c.mode) << int(c.exit_text_mode);
        EXPECT_EQ(video_bios_state.rows, c.rows ? c.rows : rows_before) << int(c.exit_text_mode);
    }
    video_bios_reset();
}

TEST_F(ReportTest, ExitDispatchesOnTheMessage) {
    // recording_report returns even for level 2, so the fatal call comes back and all three
    // reports can be compared in one process.
    framework_config.report = recording_report;
    framework_exit(nullptr);
    framework_exit("");
    framework_exit("gone");
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {3, "Normal Exit"}, {3, "Normal Exit"}, {2, "gone"}};
    EXPECT_EQ(reports, expected);
}

}  // namespace
