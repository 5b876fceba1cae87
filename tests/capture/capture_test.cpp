// zorbalux-render end to end: repeatable captures, the audio of each frame's
// interval, the modes the intro's command line does not offer, lossless
// video, and failures that leave no output behind.
#include <gtest/gtest.h>
#include <sched.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/capture/support.h"
#include "tools/render/frame_timing.h"
#include "tools/render/ffmpeg_sink.h"
#include "tools/render/wav_writer.h"

namespace {

constexpr int rate = 44100;

// The module played by the player itself from row 0 of an order, as 16-bit
// samples, leaving out the first skip sample frames.
std::vector<int16_t> reference_audio(size_t frames, int order = 0, size_t skip = 0) {
    const std::string bytes = read_bytes(data_dir() + "/zorbalux.xm");
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr,
                                                                nullptr, nullptr, nullptr);
    std::vector<float> mixed((frames + skip) * 2, 0.0f);
    frames += skip;
    if (module) {
        if (order > 0) openmpt_module_set_position_order_row(module, order, 0);
        size_t done = 0;
        while (done < frames) {
            size_t got = openmpt_module_read_interleaved_float_stereo(
                module, rate, std::min<size_t>(64, frames - done), mixed.data() + done * 2);
            if (got == 0) break;
            done += got;
        }
        openmpt_module_destroy(module);
    }
    std::vector<int16_t> pcm((frames - skip) * 2);
    pcm16_from_float(mixed.data() + skip * 2, pcm.size(), pcm.data());
    return pcm;
}

}  // namespace

TEST(Capture, SameSecondsGiveIdenticalFramesAndAudioWithEachFramesSamples) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    const std::vector<std::string> args = {"--seconds", "1", "--fps", "20"};
    auto with = [&](const std::string& tag) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--png", "frames_" + tag, "--wav", tag + ".wav"});
        return a;
    };
    ToolRun first = render(with("a"), dir);
    ASSERT_EQ(first.status, 0) << first.err;
    ToolRun second = render(with("b"), dir);
    ASSERT_EQ(second.status, 0) << second.err;

    const std::vector<std::string> frames = frame_files(dir + "/frames_a");
    ASSERT_GE(frames.size(), 20u);   // one second of show, then the closing scene
    EXPECT_EQ(frames, frame_files(dir + "/frames_b"));
    EXPECT_EQ(frames.front(), "frame_000000.png");
    EXPECT_EQ(frames.back(), "frame_" + std::string(6 - std::to_string(frames.size() - 1).size(), '0') +
                                 std::to_string(frames.size() - 1) + ".png");
    for (const std::string& name : frames)
        ASSERT_EQ(read_bytes(dir + "/frames_a/" + name), read_bytes(dir + "/frames_b/" + name)) << name;
    EXPECT_EQ(read_bytes(dir + "/a.wav"), read_bytes(dir + "/b.wav"));

    Wav wav;
    ASSERT_TRUE(read_wav(dir + "/a.wav", &wav));
    EXPECT_EQ(wav.rate, rate);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(static_cast<int64_t>(wav.samples.size() / 2),
              samples_before_frame(static_cast<int64_t>(frames.size()), rate, 20));
    // The intro's console lines come after the show, not through it.
    EXPECT_NE(first.out.find("See ya at Vellmar 99!"), std::string::npos);
    EXPECT_NE(first.err.find(std::to_string(frames.size()) + " frames"), std::string::npos) << first.err;
}

TEST(Capture, TheSoundIsThePlayersOwnWhateverTheFrameRate) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    // Frames of 1/7 s and of 1/25 s slice the same stream differently; up to
    // the Escape at 1 s both must be the module as the player plays it, not a
    // sample lost or repeated at any frame boundary.
    ToolRun slow = render({"--seconds", "1", "--fps", "7", "--png", "f7", "--wav", "7.wav"}, dir);
    ASSERT_EQ(slow.status, 0) << slow.err;
    ToolRun fast = render({"--seconds", "1", "--fps", "25", "--png", "f25", "--wav", "25.wav"}, dir);
    ASSERT_EQ(fast.status, 0) << fast.err;
    Wav a, b;
    ASSERT_TRUE(read_wav(dir + "/7.wav", &a));
    ASSERT_TRUE(read_wav(dir + "/25.wav", &b));
    const size_t heard = rate;   // the first second, in sample frames
    ASSERT_GE(a.samples.size(), heard * 2);
    ASSERT_GE(b.samples.size(), heard * 2);
    const std::vector<int16_t> reference = reference_audio(heard);
    bool any_sound = false;
    for (size_t i = 0; i < heard * 2; ++i) {
        ASSERT_EQ(a.samples[i], reference[i]) << "7 fps, sample " << i / 2;
        ASSERT_EQ(b.samples[i], reference[i]) << "25 fps, sample " << i / 2;
        any_sound = any_sound || reference[i] != 0;
    }
    EXPECT_TRUE(any_sound);
    // After the stop the music is silent to the end of the closing scene.
    EXPECT_EQ(a.samples.back(), 0);
}

TEST(Capture, StartOrderBeginsWithTheSoundTheWholeShowHasThere) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    // The music played from its beginning by the player itself, from the
    // first sample of frame round(67.68 s x 10) = 677 on: the moment order
    // 12 begins, reached by playing, not by a jump.
    ToolRun run = render({"--start-order", "12", "--seconds", "0.5", "--fps", "10", "--png", "f", "--wav", "s.wav"},
                         dir);
    ASSERT_EQ(run.status, 0) << run.err;
    Wav wav;
    ASSERT_TRUE(read_wav(dir + "/s.wav", &wav));
    const int64_t frames = static_cast<int64_t>(frame_files(dir + "/f").size());
    const int64_t first = 677;
    EXPECT_EQ(static_cast<int64_t>(wav.samples.size() / 2),
              samples_before_frame(first + frames, rate, 10) - samples_before_frame(first, rate, 10));
    const size_t heard = rate * 4 / 10;   // well before the Escape at 0.5 s
    ASSERT_GE(wav.samples.size(), heard * 2);
    const std::vector<int16_t> reference =
        reference_audio(heard, 0, static_cast<size_t>(samples_before_frame(first, rate, 10)));
    for (size_t i = 0; i < heard * 2; ++i) ASSERT_EQ(wav.samples[i], reference[i]) << "sample " << i / 2;
}

TEST(Capture, RecordsTheModesTheIntrosCommandLineDoesNotOffer) {
    REQUIRE_CONTENT();
    struct Case {
        const char* mode;
        int width, height;
    };
    const Case cases[] = {
        {"-m4", 2160, 1600},   // 80 x 50 text cells, 720 x 400 dots
        {"-m6", 1600, 1200},   // 320 x 200 monochrome dots
        {"-m7", 1440, 1044},   // Hercules 720 x 348
        {"-m8", 2160, 1600},   // nothing set: the text screen stays
        {"-m1", 1600, 1200},   // an intro mode for comparison: 320 x 400
    };
    for (const Case& c : cases) {
        const std::string dir = fresh_dir();
        ToolRun run = render({c.mode, "--seconds", "0.5", "--fps", "4", "--png", "f"}, dir);
        ASSERT_EQ(run.status, 0) << c.mode << ": " << run.err;
        Picture first;
        ASSERT_TRUE(read_png(dir + "/f/frame_000001.png", &first)) << c.mode;
        EXPECT_EQ(first.width, c.width) << c.mode;
        EXPECT_EQ(first.height, c.height) << c.mode;
    }
}

TEST(Capture, LosslessVideoHoldsExactlyTheCapturedFrames) {
    REQUIRE_CONTENT();
    if (find_in_path("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg";
    const std::string dir = fresh_dir();
    const std::vector<std::string> args = {"--seconds", "0.5", "--fps", "10"};
    std::vector<std::string> png = args;
    png.insert(png.end(), {"--png", "f"});
    ASSERT_EQ(render(png, dir).status, 0);
    const size_t frames = frame_files(dir + "/f").size();
    Picture from_png;
    ASSERT_TRUE(read_png(dir + "/f/frame_000003.png", &from_png));
    ASSERT_EQ(from_png.width, 1600);
    ASSERT_EQ(from_png.height, 1200);

    // Matroska keeps the 320 x 400 scan-out and is shown at 4:3; with
    // --enlarge it holds the PNG frames' own 1600 x 1200 pictures.
    struct Case {
        bool enlarge;
        int width, height;
        const char* aspect;   // "sample aspect,display aspect" marked on the stream
    };
    // Enlarged pictures have square pixels, which need no mark.
    for (const Case c : {Case{false, 320, 400, "5:3,4:3"}, Case{true, 1600, 1200, "N/A,N/A"}}) {
        SCOPED_TRACE(c.enlarge ? "enlarged" : "scan-out size");
        ::unlink((dir + "/show.mkv").c_str());
        std::vector<std::string> video = args;
        if (c.enlarge) video.push_back("--enlarge");
        video.insert(video.end(), {"--video", "show.mkv", "--wav", "show.wav"});
        ToolRun encoded = render(video, dir);
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"f", "show.mkv", "show.wav"}));

        // Frame 3 decoded from the video is frame 3 of the PNG capture, pixel for pixel.
        ::unlink((dir + "/decoded.png").c_str());
        ToolRun decode = run_tool(find_in_path("ffmpeg"),
                                  {"-v", "error", "-i", "show.mkv", "-vf", "select=eq(n\\,3)", "-frames:v", "1",
                                   "-pix_fmt", "rgb24", "decoded.png"},
                                  dir);
        ASSERT_EQ(decode.status, 0) << decode.err;
        Picture from_video;
        ASSERT_TRUE(read_png(dir + "/decoded.png", &from_video));
        ::unlink((dir + "/decoded.png").c_str());
        ASSERT_EQ(from_video.width, c.width);
        ASSERT_EQ(from_video.height, c.height);
        const int fx = 1600 / c.width, fy = 1200 / c.height;
        int wrong = 0;
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1600; ++x)
                wrong += from_png.pixels[y * 1600 + x] != from_video.pixels[(y / fy) * c.width + x / fx];
        EXPECT_EQ(wrong, 0);

        // Both streams, as long as each other, and the picture's shape.
        ToolRun probe = run_tool(find_in_path("ffprobe"),
                                 {"-v", "error", "-show_entries",
                                  "stream=codec_name,nb_read_frames,sample_aspect_ratio,display_aspect_ratio",
                                  "-count_frames", "-of", "csv=p=0", "show.mkv"},
                                 dir);
        EXPECT_NE(probe.out.find("ffv1," + std::string(c.aspect) + "," + std::to_string(frames)),
                  std::string::npos)
            << probe.out;
        EXPECT_NE(probe.out.find("flac"), std::string::npos) << probe.out;
    }
}

TEST(Capture, FailuresAreClearAndLeaveNoOutput) {
    REQUIRE_CONTENT();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        const char* message;
        int status;   // 2 for a usage error, 1 for a failure
    };
    const std::vector<Case> cases = {
        {"no ffmpeg", {"--seconds", "0.2", "--video", "old.mkv", "--wav", "new.wav"}, {{"PATH", "/nonexistent"}},
         "ffmpeg", 1},
        {"order past the end", {"--start-order", "200", "--png", "f"}, {}, "--start-order 200", 1},
        {"frames already there", {"--seconds", "0.2", "--png", "."}, {}, "already holds captured frames", 1},
        {"no such option", {"--colour", "--png", "f"}, {}, "--colour", 2},
        // The frames were all written, then the sound failed: they go too.
        {"sound into a device that takes nothing", {"--seconds", "0.3", "--png", "f", "--wav", "/dev/full"}, {},
         "cannot write /dev/full", 1},
        {"sound file in a directory that is not there", {"--seconds", "0.3", "--png", "f", "--wav", "no/s.wav"}, {},
         "no/s.wav", 1},
    };
    for (const Case& c : cases) {
        const std::string dir = fresh_dir();
        std::string error;
        ASSERT_TRUE(write_file_whole(dir + "/old.mkv", {'o', 'l', 'd'}, &error));
        ASSERT_TRUE(write_file_whole(dir + "/frame_000000.png", {'x'}, &error));
        ToolRun run = render(c.args, dir, c.env);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"frame_000000.png", "old.mkv"})) << c.what;
        EXPECT_EQ(read_bytes(dir + "/old.mkv"), "old") << c.what;
    }
    // The data files missing: the message says where they were looked for.
    const std::string empty = fresh_dir();
    ToolRun run = run_tool(render_tool(), {"--png", "f"}, empty);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no zorbalux.xm"), std::string::npos) << run.err;
    EXPECT_TRUE(files_in(empty).empty());
}

// The value after the last flag in args (the output's, after the inputs'), or "".
static std::string value_of(const std::vector<std::string>& args, const std::string& flag) {
    for (size_t i = args.size(); i-- > 1;)
        if (args[i - 1] == flag) return args[i];
    return "";
}

TEST(Capture, Mp4SuitsVideoSitesAndEncoderThreadsFollowTheProcessorsAllowed) {
    FfmpegSink sink;
    sink.width = 320;
    sink.height = 400;
    sink.factors = {5, 3};
    sink.fps = 70;
    sink.rate = 44100;
    sink.target.kind = OutputKind::file;
    sink.temp = "show.mp4.tmp";
    sink.mp4 = true;
    const std::vector<std::string> mp4 = ffmpeg_arguments(sink, 3);
    EXPECT_EQ(value_of(mp4, "-c:v"), "libx264");
    EXPECT_EQ(value_of(mp4, "-pix_fmt"), "yuv420p");
    EXPECT_EQ(value_of(mp4, "-movflags"), "+faststart");
    EXPECT_EQ(value_of(mp4, "-preset"), "ultrafast");   // no deblocking: hard edges stay hard
    EXPECT_NE(value_of(mp4, "-maxrate"), "");
    EXPECT_NE(value_of(mp4, "-bufsize"), "");

    // Narrowed to one processor (as taskset does), both encoders take one thread.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::string mp4_threads = value_of(ffmpeg_arguments(sink, 3), "-threads");
    sink.mp4 = false;
    const std::string mkv_threads = value_of(ffmpeg_arguments(sink, 3), "-threads");
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(mp4_threads, "1");
    EXPECT_EQ(mkv_threads, "1");
    EXPECT_EQ(value_of(ffmpeg_arguments(sink, 3), "-threads"), std::to_string(std::min(CPU_COUNT(&all), 16)));

    // ffmpeg takes the settings: a short MP4 of 1600 x 1200 yuv420p H.264 and AAC.
    REQUIRE_CONTENT();
    if (find_in_path("ffmpeg").empty()) GTEST_SKIP() << "no ffmpeg";
    const std::string dir = fresh_dir();
    ToolRun encoded = render({"--seconds", "0.5", "--fps", "10", "--video", "show.mp4"}, dir);
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    ToolRun probe = run_tool(find_in_path("ffprobe"),
                             {"-v", "error", "-show_entries", "stream=codec_name,width,height,pix_fmt", "-of",
                              "csv=p=0", "show.mp4"},
                             dir);
    EXPECT_NE(probe.out.find("h264,1600,1200,yuv420p"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("aac"), std::string::npos) << probe.out;
}
