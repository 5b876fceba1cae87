// The pieces of the capture that have exact answers: samples per frame, the
// 4:3 whole factors, enlargement, numbered screenshots, the command line and
// the float-to-16-bit conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/screenshot.h"
#include "tests/capture/support.h"
#include "tests/lib/display_mode_numbers.h"
#include "tools/render/frame_timing.h"
#include "tools/render/png_scaled.h"
#include "tools/render/progress.h"
#include "tools/render/render_options.h"
#include "tools/render/wav_writer.h"
#include "video/display_modes.h"

// Calls the capture's building blocks directly in this process and compares them with results
// worked out by hand or by a second, simpler route, so neither the built content nor the render
// tool is needed. The picture tests lean on one another: scale_picture is first checked against
// literal rows, then serves as the reference for png_encode_scaled, whose bytes go to disk and
// come back through read_png. The screenshot test does its own index arithmetic instead. Tests
// share no state, and those that write files do so in a directory from fresh_dir.
TEST(FrameTiming, EachFrameOwnsTheSamplesOfItsIntervalAndNoneAreLostOrDoubled) {
    struct Case {
        int64_t rate, fps;
    };
    // Only 48000/70 and 11025/1000 leave a fraction, so they are the pairs that exercise the
    // rounding; the others divide evenly and must give the same count for every frame.
    for (Case c : {Case{44100, 70}, Case{48000, 70}, Case{44100, 30}, Case{11025, 1000}, Case{44100, 7}}) {
        int64_t total = 0;
        for (int64_t n = 0; n < 5000; ++n) {
            const int64_t count = samples_of_frame(n, c.rate, c.fps);
            // The interval [n/fps, (n+1)/fps) holds floor or ceil of rate/fps samples.
            EXPECT_GE(count, c.rate / c.fps);
            EXPECT_LE(count, (c.rate + c.fps - 1) / c.fps);
            total += count;
            // The running total is compared, not the single count, because a rounding error that
            // piles up would still pass the floor and ceiling bounds. Halves round up: 20 frames
            // of 11025 Hz at 1000 fps are 220.5 samples, expected as 221.
            const int64_t expected = static_cast<int64_t>(std::floor(double(n + 1) * c.rate / c.fps + 0.5));
            ASSERT_EQ(total, expected) << c.rate << " Hz at " << c.fps << " fps, frame " << n;
        }
    }
    EXPECT_EQ(samples_of_frame(0, 44100, 70), 630);
    EXPECT_EQ(samples_before_frame(1, 48000, 70), 686);   // 685.71 rounds up
    // With 686 samples before frame 1, this leaves 685 for frame 1 itself: neighbouring frames may
    // differ by one sample.
    EXPECT_EQ(samples_before_frame(2, 48000, 70), 1371);  // 1371.43 rounds down
}

TEST(ScreenPictures, WholeFactorsBringEveryModeNearFourToThree) {
    struct Case {
        int width, height, fx, fy;
    };
    // The factors aim at the shape of the enlarged picture, not of the source: 720 x 348 by 2 and
    // 3 gives 1440 x 1044, a ratio of about 1.38 against 1.33. An empty picture must still yield 1
    // and 1, never 0.
    const Case cases[] = {
        {320, 200, 5, 6},    // modes 0 and 6: 1600 x 1200
        {320, 400, 5, 3},    // modes 1, 2, 3, 5: 1600 x 1200
        {720, 400, 3, 4},    // 80 x 50 and 80 x 25 text: 2160 x 1600
        {720, 348, 2, 3},    // Hercules graphics: 1440 x 1044
        {320, 240, 8, 8},    // already 4:3: the largest of the equally near
        {0, 0, 1, 1},
        {4000, 3000, 1, 1},  // too large to enlarge
    };
    for (const Case& c : cases) {
        ScaleFactors f = screen_scale_factors(c.width, c.height);
        EXPECT_EQ(f.x, c.fx) << c.width << " x " << c.height;
        EXPECT_EQ(f.y, c.fy) << c.width << " x " << c.height;
    }
}

TEST(ScreenPictures, EnlargementRepeatsEachPixelAcrossAndDown) {
    const uint32_t in[] = {1, 2, 3, 4, 5, 6};   // 3 x 2
    std::vector<uint32_t> out(6 * 6);
    // The factors are 2 across and 3 down. Unequal values make swapped axes show up, and the
    // caller provides the output buffer, here (3 * 2) x (2 * 3) pixels.
    scale_picture(in, 3, 2, {2, 3}, out.data());
    const std::vector<uint32_t> row0 = {1, 1, 2, 2, 3, 3};
    const std::vector<uint32_t> row1 = {4, 4, 5, 5, 6, 6};
    for (int y = 0; y < 6; ++y) {
        std::vector<uint32_t> row(out.begin() + y * 6, out.begin() + y * 6 + 6);
        EXPECT_EQ(row, y < 3 ? row0 : row1) << "row " << y;
    }
}

TEST(ScreenPictures, RowByRowEncodingHoldsTheEnlargedPicture) {
    const std::string dir = fresh_dir();
    std::vector<uint32_t> in(13 * 7);
    // The multiplier is odd, so its products stay distinct modulo 2^24 and all 91 pixels differ; a
    // shifted or repeated pixel cannot go unnoticed. The mask clears the top byte, which
    // read_png's 0x00RRGGBB pixels leave at zero.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    // Covers no enlargement, wider than tall and taller than wide. The 13 x 7 source has no side
    // in common with its factors, so mixing up a width and a height changes the result.
    for (ScaleFactors f : {ScaleFactors{1, 1}, ScaleFactors{5, 3}, ScaleFactors{2, 6}}) {
        std::vector<uint32_t> expected(in.size() * f.x * f.y);
        scale_picture(in.data(), 13, 7, f, expected.data());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(png_encode_scaled(in.data(), 13, 7, f, &bytes, &error)) << error;
        ASSERT_TRUE(write_file_whole(dir + "/p.png", bytes, &error)) << error;
        Picture decoded;
        ASSERT_TRUE(read_png(dir + "/p.png", &decoded));
        EXPECT_EQ(decoded.width, 13 * f.x);
        EXPECT_EQ(decoded.height, 7 * f.y);
        EXPECT_EQ(decoded.pixels, expected) << f.x << " x " << f.y;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // A picture without pixels must be refused with a message. Both variables are new here, so the
    // text can only come from this call.
    EXPECT_FALSE(png_encode_scaled(nullptr, 0, 0, {1, 1}, &bytes, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ScreenPictures, ScreenshotTakesTheFirstFreeNumberAndKeepsExistingFiles) {
    const std::string dir = fresh_dir();
    ASSERT_FALSE(dir.empty());
    std::string error;
    // Number 000 is occupied by something that is no PNG: the name alone must make it count as
    // taken, and its four bytes must survive both saves below.
    ASSERT_TRUE(write_file_whole(dir + "/zorbalux_000.png", {'k', 'e', 'e', 'p'}, &error)) << error;
    std::vector<uint32_t> pixels(320 * 200);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;

    EXPECT_EQ(screenshot_save(dir, pixels.data(), 320, 200, &error), dir + "/zorbalux_001.png") << error;
    EXPECT_EQ(screenshot_save(dir, pixels.data(), 320, 200, &error), dir + "/zorbalux_002.png") << error;
    EXPECT_EQ(read_bytes(dir + "/zorbalux_000.png"), "keep");
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"zorbalux_000.png", "zorbalux_001.png", "zorbalux_002.png"}));

    Picture shot;
    ASSERT_TRUE(read_png(dir + "/zorbalux_001.png", &shot));
    ASSERT_EQ(shot.width, 1600);
    ASSERT_EQ(shot.height, 1200);
    // Steps of 7 and 3 share no factor with the block size of 6 down and 5 across, so the samples
    // fall on every position within a block while checking only a fraction of the pixels. For
    // example, x = 6, y = 7 must show source pixel 1 * 320 + 1 = 321.
    for (int y = 0; y < 1200; y += 7)
        for (int x = 0; x < 1600; x += 3)
            ASSERT_EQ(shot.pixels[y * 1600 + x], pixels[(y / 6) * 320 + x / 5]) << x << "," << y;

    // Failure is reported by an empty name, and the message has to contain the path so that the
    // user can tell which directory was meant.
    EXPECT_EQ(screenshot_save(dir + "/missing", pixels.data(), 320, 200, &error), "");
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(screenshot_save(dir, nullptr, 0, 0, &error), "");
}

TEST(RenderOptions, AcceptsTheDocumentedFormsAndRejectsTheRest) {
    // The program name is inserted before any pointer is taken, since inserting moves the strings.
    // They are gone once the lambda returns, so the options must hold copies rather than pointers
    // into argv. No null pointer ends the array; the parser has to go by the count.
    auto parse = [](std::vector<std::string> args, RenderOptions* o, std::string* error) {
        args.insert(args.begin(), "zorbalux-render");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return parse_render_options(static_cast<int>(argv.size()), argv.data(), o, error);
    };
    RenderOptions o;
    std::string error;
    ASSERT_TRUE(parse({"-m7", "-r", "--fps", "30", "--seconds=2.5", "--start-order", "12", "--data", "d",
                       "--video", "v.mp4", "--wav", "a.wav"},
                      &o, &error))
        << error;
    EXPECT_EQ(o.display_mode, 7);
    EXPECT_TRUE(o.invert);
    EXPECT_EQ(o.fps, 30);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.start_order, 12);
    EXPECT_EQ(o.data_dir, "d");
    EXPECT_EQ(o.video_file, "v.mp4");
    EXPECT_EQ(o.wav_file, "a.wav");

    // The same object still holds mode 7, 30 fps and order 12 from the parse above, so these
    // defaults also prove that each parse starts afresh. A negative start or start order means
    // that none was given.
    ASSERT_TRUE(parse({"--png", "frames"}, &o, &error));
    EXPECT_EQ(o.display_mode, 3);
    EXPECT_EQ(o.fps, 70);
    EXPECT_EQ(o.start_order, -1);
    EXPECT_LT(o.start, 0.0);
    // --start in seconds or minutes and seconds.
    const std::pair<const char*, double> starts[] = {
        {"0", 0.0}, {"95.5", 95.5}, {"1:35.5", 95.5}, {"2:55", 175.0}, {"0:00.25", 0.25}, {"10:00", 600.0}};
    for (const auto& [text, value] : starts) {
        ASSERT_TRUE(parse({"--start", text, "--png", "a"}, &o, &error)) << text << ": " << error;
        EXPECT_DOUBLE_EQ(o.start, value) << text;
    }
    // Help and the mode list are accepted without --png or --video, which any other command line
    // must name.
    ASSERT_TRUE(parse({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(parse({"--list-modes"}, &o, &error));
    EXPECT_TRUE(o.list_modes);
    // Every mode of the table is accepted, listed and shown in the help.
    const std::string usage = render_usage(), list = render_mode_list();
    for (int i = 0; i < display_mode_count; ++i) {
        const DisplayMode& mode = display_mode_table[i];
        const std::string number = std::to_string(mode.number);
        ASSERT_TRUE(parse({"-m" + number, "--png", "a"}, &o, &error)) << error;
        EXPECT_EQ(o.display_mode, mode.number);
        const std::string entry = number + " " + mode.caption;
        EXPECT_NE(list.find(entry + "\n"), std::string::npos) << entry;
        // The leading space keeps a one-digit number from matching the tail of a longer one, such
        // as 3 within 13.
        EXPECT_NE(usage.find(" " + entry), std::string::npos) << entry;
    }

    // Each line breaks one rule and is otherwise complete, so that the rejection has a single
    // cause. Values that a general number parser would take, such as nan, 1e3 or "1.", are refused
    // too.
    const std::vector<std::vector<std::string>> bad = {
        {},                                       // no output
        {"--png", "a", "--video", "b"},           // two outputs
        {"-m" + std::to_string(unlisted_display_mode()), "--png", "a"},   // no such mode
        {"-m", "--png", "a"},
        {"--fps", "0", "--png", "a"},
        {"--fps", "70.5", "--png", "a"},
        {"--seconds", "-1", "--png", "a"},
        {"--seconds", "nan", "--png", "a"},
        {"--start-order", "x", "--png", "a"},
        {"--start", "-1", "--png", "a"},
        {"--start", "1:5", "--png", "a"},       // the seconds after a colon have two digits
        {"--start", "1:60", "--png", "a"},
        {"--start", "1:05:00", "--png", "a"},
        {"--start", "1.", "--png", "a"},
        {"--start", "1e3", "--png", "a"},
        {"--start", "", "--png", "a"},
        {"--start", "90000", "--png", "a"},
        {"--start", "10", "--start-order", "3", "--png", "a"},   // one start only
        {"--png"},                                // value missing
        {"--png", ""},
        {"--video", "a.mkv", "--wav", "a.mkv"},
        {"--png", "a", "--png", "b"},
        {"--enlarge", "--png", "a"},              // PNG frames are enlarged anyway
        {"--frobnicate", "--png", "a"},
    };
    for (const auto& args : bad) {
        // Without this, a message left by the previous case would satisfy the check for a
        // non-empty error.
        error.clear();
        EXPECT_FALSE(parse(args, &o, &error)) << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(error.empty());
    }
}

TEST(WavSamples, FloatsBecomeRoundedClippedSixteenBitValues) {
    const float in[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f, NAN, 0.7f / 32767.0f};
    int16_t out[8];
    pcm16_from_float(in, 8, out);
    // The scale is 32767 both ways, so -1.0 gives -32767 and only clipping reaches -32768. 0.5
    // becomes 16383.5 and rounds to 16384; the last input scales to 0.7, which truncation would
    // turn into 0. NaN must become silence.
    const int16_t expected[] = {0, 32767, -32767, 16384, 32767, -32768, 0, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], expected[i]) << "sample " << i;
}

TEST(ProgressLine, FitsTheTerminalShrinkingTheBarFirst) {
    struct Case {
        int columns;
        bool bar;
    };
    // Long figures and the closing phase make the widest line.
    for (Case c : {Case{80, true}, Case{120, true}, Case{40, false}, Case{10, false}, Case{1, false}}) {
        // The 12345.6 seconds done lie far beyond the total of 265.5, which is what switches the
        // text to the closing phase.
        const std::string line = progress_line(1234567, 12345.6, 265.5, 123.4, c.columns);
        // Strictly shorter than the terminal, so the last column stays free; with a single column
        // the line must be empty.
        EXPECT_LT(static_cast<int>(line.size()), std::max(c.columns, 1)) << c.columns << ": " << line;
        EXPECT_EQ(line.rfind('[', 0) == 0, c.bar) << c.columns << ": " << line;
        if (c.columns >= 80) {
            EXPECT_NE(line.find("closing  123.4x real time"), std::string::npos) << line;
        }
    }
    // The bar has 30 cells and rounds down: 1.0 of 4.0 seconds is 7.5 cells, drawn as 7.
    EXPECT_EQ(progress_line(10, 1.0, 4.0, 2.0, 80),
              "[#######-----------------------] 10 frames  1.0 / 4.0 s  2.0x real time");
}
