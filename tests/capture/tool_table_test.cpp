// zorbalux-render's command line in one table (each option at the edges of
// its range and past them, with the message), the WAV header field by field,
// -r in a capture, and its standard error when that is no terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/capture/support.h"
#include "tests/lib/display_mode_numbers.h"
#include "tools/render/frame_timing.h"
#include "tools/render/png_frames.h"
#include "tools/render/render_options.h"
#include "video/display_modes.h"

namespace {

bool parse(std::vector<std::string> args, RenderOptions* o, std::string* error) {
    args.insert(args.begin(), "zorbalux-render");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return parse_render_options(static_cast<int>(argv.size()), argv.data(), o, error);
}

uint32_t u32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t u16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }

}  // namespace

TEST(RenderCommandLine, EachOptionAtAndPastTheEdgesOfItsRange) {
    int lowest = 255, highest = 0;
    for (int i = 0; i < display_mode_count; ++i) {
        lowest = std::min<int>(lowest, display_mode_table[i].number);
        highest = std::max<int>(highest, display_mode_table[i].number);
    }
    const std::string modes = "display mode must be -m" + std::to_string(lowest) + " to -m" + std::to_string(highest);
    const std::string unlisted = modes + ", not -m" + std::to_string(unlisted_display_mode());
    const std::string past = modes + ", not -m256", word = modes + ", not -mx";
    struct Case {
        std::vector<std::string> args;
        const char* message;   // null: accepted
    };
    const std::vector<Case> cases = {
        {{"--fps", "1", "--png", "a"}, nullptr},
        {{"--fps", "1000", "--png", "a"}, nullptr},
        {{"--fps=25", "--png", "a"}, nullptr},
        {{"--fps", "0", "--png", "a"}, "--fps must be a whole number from 1 to 1000, not '0'"},
        {{"--fps", "1001", "--png", "a"}, "--fps must be a whole number from 1 to 1000, not '1001'"},
        {{"--fps", "-5", "--png", "a"}, "--fps must be a whole number from 1 to 1000, not '-5'"},
        {{"--fps", "2x", "--png", "a"}, "--fps must be a whole number from 1 to 1000, not '2x'"},
        {{"--fps", "--png", "a"}, "--fps must be a whole number from 1 to 1000, not '--png'"},
        {{"--png", "a", "--fps"}, "--fps needs a value"},
        {{"--seconds", "86400", "--png", "a"}, nullptr},
        {{"--seconds", "0.001", "--png", "a"}, nullptr},
        {{"--seconds", "86400.5", "--png", "a"}, "--seconds must be a number above 0 and at most 86400, not '86400.5'"},
        {{"--seconds", "0", "--png", "a"}, "--seconds must be a number above 0 and at most 86400, not '0'"},
        {{"--seconds", "inf", "--png", "a"}, "--seconds must be a number above 0 and at most 86400, not 'inf'"},
        {{"--seconds=", "--png", "a"}, "--seconds must be a number above 0 and at most 86400, not ''"},
        {{"--start-order", "0", "--png", "a"}, nullptr},
        {{"--start-order", "255", "--png", "a"}, nullptr},
        {{"--start-order", "256", "--png", "a"}, "--start-order must be a pattern order from 0 to 255, not '256'"},
        {{"--start-order", "-1", "--png", "a"}, "--start-order must be a pattern order from 0 to 255, not '-1'"},
        {{"-m" + std::to_string(lowest), "--png", "a"}, nullptr},
        {{"-M" + std::to_string(highest), "--png", "a"}, nullptr},
        {{"-m" + std::to_string(unlisted_display_mode()), "--png", "a"}, unlisted.c_str()},
        {{"-m256", "--png", "a"}, past.c_str()},
        {{"-mx", "--png", "a"}, word.c_str()},
        {{"-r", "--png", "a"}, nullptr},
        {{"-R", "--png", "a"}, nullptr},
        {{"--enlarge", "--video", "v.mkv"}, nullptr},
        {{"--enlarge", "--png", "a"}, "--enlarge is for --video (PNG frames are always enlarged)"},
        {{"--png", ""}, "--png needs a non-empty path"},
        {{"--png", "a", "--wav="}, "--wav needs a non-empty path"},
        {{"--data", "", "--png", "a"}, "--data needs a non-empty path"},
        {{"--png", "a", "--png", "b"}, "--png is given twice"},
        {{"--png", "a", "--wav", "s", "--wav", "t"}, "--wav is given twice"},
        {{}, "give --png DIR or --video FILE"},
        {{"--wav", "s.wav"}, "give --png DIR or --video FILE"},
        {{"--png", "a", "--video", "v.mkv"}, "give only one of --png and --video"},
        {{"--video", "same", "--wav", "same"}, "--video and --wav name the same file"},
        {{"--png", "a", "extra"}, "unexpected argument 'extra'"},
        {{"--png", "a", "--frob"}, "unknown option '--frob'"},
        {{"--png", "a", "-x"}, "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += "[" + a + "]";
        RenderOptions o;
        std::string error;
        const bool accepted = parse(c.args, &o, &error);
        EXPECT_EQ(accepted, c.message == nullptr) << label << ": " << error;
        if (c.message != nullptr) {
            EXPECT_EQ(error, c.message) << label;
        }
    }
    // The program says the same on standard error, with status 2 and a pointer to --help.
    ToolRun run = run_tool(render_tool(), {"--fps", "0", "--png", "a"}, fresh_dir());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "zorbalux-render: --fps must be a whole number from 1 to 1000, not '0'\n"
                       "Try 'zorbalux-render --help' for more information.\n");
}

// A short capture: the WAV header field by field, and standard error when it
// is no terminal (no progress line redrawn in place, one summary line).
TEST(RenderOutputs, WavHeaderFieldsAndNoProgressLineWithoutATerminal) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    ToolRun run = render({"--seconds", "0.3", "--fps", "10", "--png", "f", "--wav", "s.wav"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const int64_t frames = static_cast<int64_t>(frame_files(dir + "/f").size());
    ASSERT_GE(frames, 3);
    const std::string b = read_bytes(dir + "/s.wav");
    ASSERT_GE(b.size(), 44u);
    const uint32_t data = static_cast<uint32_t>(samples_before_frame(frames, 44100, 10) * 4);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(b, 4), 36 + data);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 16u);       // the format chunk's size
    EXPECT_EQ(u16(b, 20), 1u);        // PCM
    EXPECT_EQ(u16(b, 22), 2u);        // stereo
    EXPECT_EQ(u32(b, 24), 44100u);    // samples a second
    EXPECT_EQ(u32(b, 28), 176400u);   // bytes a second
    EXPECT_EQ(u16(b, 32), 4u);        // bytes a sample frame
    EXPECT_EQ(u16(b, 34), 16u);       // bits a sample
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32(b, 40), data);
    EXPECT_EQ(b.size(), 44u + data);

    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("zorbalux-render: " + std::to_string(frames) + " frames at 10 fps, ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// -r exchanges red and blue in the pictures and the palette the show loads:
// the frames it captures are those without -r with red and blue exchanged.
TEST(RenderOutputs, ExchangedColoursInTheCapture) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    // The eyes with the dolphins, and the eyes with the words.
    for (const char* seconds : {"2", "5"}) {
        SCOPED_TRACE(seconds);
        const std::vector<std::string> base = {"--start-order", "10", "--seconds", seconds, "--fps", "5"};
        std::vector<std::string> plain = base, swapped = base;
        plain.insert(plain.end(), {"--png", std::string("p") + seconds});
        swapped.insert(swapped.end(), {"-r", "--png", std::string("r") + seconds});
        ASSERT_EQ(render(plain, dir).status, 0);
        ASSERT_EQ(render(swapped, dir).status, 0);
        // The last frame of the given seconds (the closing scene follows it).
        const std::string name = png_frame_name(std::stoi(seconds) * 5 - 1);
        Picture a, c;
        ASSERT_TRUE(read_png(dir + "/p" + seconds + "/" + name, &a));
        ASSERT_TRUE(read_png(dir + "/r" + seconds + "/" + name, &c));
        ASSERT_EQ(a.pixels.size(), c.pixels.size());
        // The scenes' shading works on the 5-6-5 words, where red and blue sit
        // at different bits: a blended pixel may round one step apart.
        const auto near = [](uint32_t x, uint32_t y, int shift, int step) {
            return std::abs(int((x >> shift) & 0xFF) - int((y >> shift) & 0xFF)) <= step;
        };
        size_t coloured = 0, exchanged = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            const uint32_t p = a.pixels[i], q = c.pixels[i];
            if (std::abs(int(p >> 16) - int(p & 0xFF)) <= 16) continue;   // red near blue: nothing to tell
            ++coloured;
            const uint32_t swapped = (p & 0xFF) << 16 | (p & 0xFF00) | p >> 16;
            exchanged += near(q, swapped, 16, 8) && near(q, swapped, 8, 4) && near(q, swapped, 0, 8);
        }
        ASSERT_GT(coloured, a.pixels.size() / 100) << "the frame holds too little colour to tell";
        EXPECT_EQ(exchanged, coloured) << name << ": " << coloured << " coloured pixels";
    }
}
