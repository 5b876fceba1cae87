// The whole reset: in one process the first 10 s of the show captured, every
// layer and the machine reset, captured again: the same frames and sound,
// and the same as a fresh zorbalux-render process records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/intro_reset.h"
#include "host/headless_host.h"
#include "tests/capture/support.h"
#include "tools/render/capture.h"
#include "tools/render/frame_timing.h"
#include "tools/render/wav_writer.h"

namespace {

constexpr double show_seconds = 10.0;
constexpr int capture_fps = 70;   // every refresh
constexpr int fresh_fps = 2;      // the fresh process: every 35th of those
constexpr int rate = 44100;

uint64_t digest(int width, int height, const uint32_t* pixels, size_t count) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    add(static_cast<uint32_t>(width));
    add(static_cast<uint32_t>(height));
    for (size_t i = 0; i < count; ++i) add(pixels[i]);
    return h;
}

struct Recording {
    std::vector<uint64_t> frames;   // a digest of each frame's picture
    std::vector<float> sound;
    int status = -1;
};

bool take_frame(void* context, int64_t, ScanoutPicture& picture, std::string*) {
    static_cast<Recording*>(context)->frames.push_back(
        digest(picture.width, picture.height, picture.pixels.data(), picture.pixels.size()));
    return true;
}

bool take_sound(void* context, int64_t, const float* stereo, size_t count, std::string*) {
    auto* r = static_cast<Recording*>(context);
    r->sound.insert(r->sound.end(), stereo, stereo + 2 * count);   // count: stereo frames
    return true;
}

void stop(void*, const std::string& message) {
    std::fprintf(stderr, "capture failed: %s\n", message.c_str());
    std::_Exit(2);
}

Recording capture_here() {
    Recording r;
    CaptureSettings settings;
    settings.fps = capture_fps;
    settings.seconds = show_seconds;
    CaptureSinks sinks;
    sinks.context = &r;
    sinks.frame = take_frame;
    sinks.audio = take_sound;
    sinks.fail = stop;
    r.status = capture_run(settings, sinks).status;
    return r;
}

}  // namespace

TEST(WholeReset, TheShowRunTwiceInOneProcessMatchesItselfAndAFreshProcess) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    ToolRun fresh = render({"--seconds", "10", "--fps", std::to_string(fresh_fps), "--png", "f", "--wav", "s.wav"}, dir);
    ASSERT_EQ(fresh.status, 0) << fresh.err;

    ASSERT_EQ(chdir(data_dir().c_str()), 0);
    const Recording first = capture_here();
    intro_reset();
    headless_reset();
    const Recording second = capture_here();
    // The tests after this one in the same process start from power-on too.
    intro_reset();
    headless_reset();
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(second.status, 0);

    // 10 s of show, then the closing scene.
    ASSERT_GT(first.frames.size(), static_cast<size_t>(show_seconds * capture_fps));
    EXPECT_NE(first.frames[0], first.frames[140]);   // the show moves: a shifted run would show
    EXPECT_EQ(first.frames, second.frames);
    ASSERT_EQ(first.sound.size(), second.sound.size());
    EXPECT_TRUE(first.sound == second.sound);   // bit for bit, as floats

    // The fresh process: its frames are this run's at every 35th, enlarged
    // 5 x 3 from 320 x 400; its sound the same samples in 16 bits.
    const std::vector<std::string> names = frame_files(dir + "/f");
    ASSERT_GE(names.size(), static_cast<size_t>(show_seconds * fresh_fps));
    size_t compared = 0;
    for (size_t n = 0; n < names.size(); ++n) {
        const size_t here = n * (capture_fps / fresh_fps);
        if (here >= first.frames.size()) break;
        Picture png;
        ASSERT_TRUE(read_png(dir + "/f/" + names[n], &png)) << names[n];
        ASSERT_EQ(png.width % 5, 0);
        ASSERT_EQ(png.height % 3, 0);
        const int w = png.width / 5, h = png.height / 3;
        std::vector<uint32_t> screen(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) screen[static_cast<size_t>(y) * w + x] = png.pixels[(3 * y) * png.width + 5 * x];
        EXPECT_EQ(digest(w, h, screen.data(), screen.size()), first.frames[here]) << names[n];
        ++compared;
    }
    EXPECT_GE(compared, static_cast<size_t>(show_seconds * fresh_fps));

    Wav wav;
    ASSERT_TRUE(read_wav(dir + "/s.wav", &wav));
    std::vector<int16_t> here(first.sound.size());
    pcm16_from_float(first.sound.data(), first.sound.size(), here.data());
    const size_t common = std::min(here.size(), wav.samples.size());
    ASSERT_GE(common, static_cast<size_t>(show_seconds * rate * 2));
    EXPECT_TRUE(std::equal(here.begin(), here.begin() + static_cast<ptrdiff_t>(common), wav.samples.begin()));
}
