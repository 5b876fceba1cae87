// The show is the same whatever the output rate: it runs one pass per
// monitor refresh, a capture at r frames a second samples it at k / r, the
// sound of each frame is its own interval of the one stream, the scripted
// Escape stops the music where it falls, and the encoder finishes at every
// rate in both containers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/capture/support.h"
#include "tools/render/ffmpeg_sink.h"
#include "tools/render/frame_timing.h"

namespace {

constexpr int rate = 44100;
constexpr int live_fps = 70;   // one frame per pass of the show

struct Recording {
    int fps = 0;
    std::vector<std::string> frames;
    std::string dir;
    Wav wav;
};

Recording record(const std::string& dir, int fps, std::vector<std::string> args) {
    Recording r;
    r.fps = fps;
    const std::string tag = std::to_string(fps);
    args.insert(args.end(), {"--fps", tag, "--png", "f" + tag, "--wav", tag + ".wav"});
    ToolRun run = render(args, dir);
    EXPECT_EQ(run.status, 0) << fps << " fps: " << run.err;
    r.dir = dir + "/f" + tag;
    r.frames = frame_files(r.dir);
    EXPECT_TRUE(read_wav(dir + "/" + tag + ".wav", &r.wav)) << fps << " fps";
    return r;
}

// Index of the last sample frame that is not silent, -1 for none.
int64_t last_sound(const Wav& wav) {
    for (size_t i = wav.samples.size(); i > 0; --i)
        if (wav.samples[i - 1] != 0) return static_cast<int64_t>((i - 1) / 2);
    return -1;
}

}  // namespace

TEST(CaptureRates, EveryRateRecordsTheShowOfSeventyFramesASecond) {
    REQUIRE_CONTENT();
    struct Case {
        std::vector<std::string> args;
        std::vector<int> rates;
    };
    const Case cases[] = {
        {{"--seconds", "1"}, {1, 2, 3, 7, 10, 25}},
        // From a start at a whole second, frame k is the screen at 67 + k / r
        // at every rate r, and the sound begins at the same sample.
        {{"--start", "1:07", "--seconds", "0.6"}, {2, 7}},
    };
    for (const Case& c : cases) {
        const std::string dir = fresh_dir();
        const std::string what = c.args[0] + " " + c.args[1];
        const Recording live = record(dir, live_fps, c.args);
        ASSERT_GT(live.frames.size(), 70u) << what;   // the closing scene follows the Escape
        for (int fps : c.rates) {
            const Recording r = record(dir, fps, c.args);
            ASSERT_FALSE(r.frames.empty()) << what << ", " << fps << " fps";
            // Frame k is the screen at k / fps: frame 70 k / fps at 70 fps.
            int compared = 0;
            for (size_t k = 0; k < r.frames.size(); ++k) {
                if (k * live_fps % fps != 0) continue;
                const size_t j = k * live_fps / fps;
                if (j >= live.frames.size()) break;
                ASSERT_TRUE(read_bytes(r.dir + "/" + r.frames[k]) == read_bytes(live.dir + "/" + live.frames[j]))
                    << what << ", " << fps << " fps: frame " << k << " against " << j;
                ++compared;
            }
            EXPECT_GE(compared, 2) << what << ", " << fps << " fps";
            // Both last as long: each ends with the frame during which the show ended.
            const double live_end = static_cast<double>(live.frames.size()) / live_fps;
            const double end = static_cast<double>(r.frames.size()) / fps;
            EXPECT_LT(end - 1.0 / fps, live_end) << what << ", " << fps << " fps";
            EXPECT_GE(end, live_end - 1.0 / live_fps) << what << ", " << fps << " fps";
            // One stream of sound, sliced differently; silence past the show.
            EXPECT_EQ(static_cast<int64_t>(r.wav.samples.size() / 2),
                      samples_before_frame(static_cast<int64_t>(r.frames.size()), rate, fps));
            const size_t common = std::min(r.wav.samples.size(), live.wav.samples.size());
            for (size_t i = 0; i < common; ++i)
                ASSERT_EQ(r.wav.samples[i], live.wav.samples[i]) << what << ", " << fps << " fps: sample " << i / 2;
            for (size_t i = common; i < r.wav.samples.size(); ++i) ASSERT_EQ(r.wav.samples[i], 0);
        }
    }
}

TEST(CaptureRates, TheMusicStopsInTheFrameInWhichEscapeFalls) {
    REQUIRE_CONTENT();
    struct Case {
        const char* seconds;
        int fps;
        double escape;
    };
    for (const Case& c : {Case{"10", 10, 10.0}, Case{"2.5", 2, 2.5}}) {
        const std::string dir = fresh_dir();
        const Recording r = record(dir, c.fps, {"--seconds", c.seconds});
        const int64_t last = last_sound(r.wav);
        const int64_t escape_frame = static_cast<int64_t>(c.escape * c.fps);
        EXPECT_GE(last, samples_before_frame(escape_frame, rate, c.fps)) << c.seconds << " s: stopped early";
        EXPECT_LT(last, samples_before_frame(escape_frame + 1, rate, c.fps))
            << c.seconds << " s at " << c.fps << " fps: sound until " << static_cast<double>(last) / rate << " s";
    }
}

TEST(CaptureRates, TheEncoderFinishesAtEveryRateInBothContainers) {
    REQUIRE_CONTENT();
    if (find_in_path("ffmpeg").empty() || find_in_path("ffprobe").empty()) GTEST_SKIP() << "no ffmpeg";
    for (const char* container : {"mp4", "mkv"}) {
        for (int fps : {1, 2, 5, 70}) {
            const std::string dir = fresh_dir();
            const std::string file = std::string("show.") + container;
            const std::string what = file + " at " + std::to_string(fps) + " fps";
            // A hang fails here instead of holding up the suite.
            ToolRun run = render({"--seconds", "0.5", "--fps", std::to_string(fps), "--video", file}, dir, {}, 120.0);
            ASSERT_EQ(run.status, 0) << what << ": " << run.err;
            ToolRun probe = run_tool(find_in_path("ffprobe"),
                                     {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                      "stream=nb_read_frames", "-of", "csv=p=0", file},
                                     dir);
            EXPECT_EQ(probe.status, 0) << what << ": " << probe.err;
            // As many pictures as the capture reported.
            const size_t at = run.err.find(" frames at ");
            ASSERT_NE(at, std::string::npos) << run.err;
            const size_t start = run.err.rfind(' ', at - 1) + 1;
            EXPECT_EQ(probe.out, run.err.substr(start, at - start) + "\n") << what;
        }
    }
}
