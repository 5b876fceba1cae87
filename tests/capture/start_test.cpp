// Captures that start later in the show: each is, frame for frame and sample
// for sample, the same stretch of one capture of the whole show, at moments
// where the scenes' state differs from power-on (the conjurer at rest, the
// captions, the lyric's lines), in display modes 3, 1 and 7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "tests/capture/support.h"
#include "tools/lib/show_timing.h"
#include "tools/lib/text_values.h"
#include "tools/render/frame_timing.h"

namespace {

constexpr int rate = 44100;
// Few frames a second keeps the whole-show captures small; every compared
// frame and sample must still match exactly.
constexpr int fps = 4;
constexpr double seconds = 1.5;   // recorded from each start before the Escape

std::vector<OrderTime> order_times() {
    const std::string bytes = read_bytes(data_dir() + "/zorbalux.xm");
    std::vector<OrderTime> orders;
    std::string error;
    EXPECT_TRUE(module_order_times(std::vector<uint8_t>(bytes.begin(), bytes.end()), &orders, &error)) << error;
    return orders;
}

std::string minutes_seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%05.2f", static_cast<int>(t / 60.0), std::fmod(t, 60.0));
    return text;
}

struct Moment {
    std::string what;
    std::vector<std::string> args;   // --start TIME or --start-order N
    double start = 0.0;              // the moment in seconds
};

std::vector<Moment> moments(const std::vector<OrderTime>& orders) {
    auto at = [&](const std::string& what, double t, bool as_minutes) {
        Moment m{what, {"--start", as_minutes ? minutes_seconds(t) : std::to_string(t)}, 0.0};
        EXPECT_TRUE(parse_show_time(m.args[1], &m.start)) << m.args[1];
        return m;
    };
    auto order = [&](const std::string& what, int o) {
        return Moment{what, {"--start-order", std::to_string(o)}, orders[size_t(o)].start};
    };
    const int last = static_cast<int>(orders.size()) - 1;
    return {
        at("inside order 4's captions", orders[4].start + 0.45 * orders[4].seconds, true),
        order("the conjurer at rest (order 5)", 5),
        at("the second scene (inside order 7)", orders[7].start + 0.3 * orders[7].seconds, false),
        order("the third scene (order 10)", 10),
        order("lyric order 25", 25),
        order("lyric order 26", 26),
        order("the last order before the loop", last),
    };
}

struct Recording {
    std::string dir;
    ToolRun run;
    std::vector<std::string> frames;
    Wav wav;
};

Recording record(const std::string& mode, const std::vector<std::string>& extra) {
    Recording r;
    r.dir = fresh_dir();
    std::vector<std::string> args = {mode, "--fps", std::to_string(fps), "--png", "f", "--wav", "s.wav"};
    args.insert(args.end(), extra.begin(), extra.end());
    r.run = render(args, r.dir, {}, 500.0);
    r.frames = frame_files(r.dir + "/f");
    read_wav(r.dir + "/s.wav", &r.wav);
    return r;
}

}  // namespace

TEST(CaptureStart, EveryStartIsTheSameStretchOfTheWholeShow) {
    REQUIRE_CONTENT();
    const std::vector<OrderTime> orders = order_times();
    ASSERT_GT(orders.size(), 26u);
    const std::vector<Moment> table = moments(orders);
    for (const char* mode : {"-m3", "-m1", "-m7"}) {
        // The whole show once, and every start beside it, all at once.
        auto whole_run = std::async(std::launch::async, [&] { return record(mode, {}); });
        std::vector<std::future<Recording>> runs;
        for (const Moment& m : table)
            runs.push_back(std::async(std::launch::async,
                                      [&, m] {
                                          std::vector<std::string> args = m.args;
                                          args.insert(args.end(), {"--seconds", std::to_string(seconds)});
                                          return record(mode, args);
                                      }));
        const Recording whole = whole_run.get();
        ASSERT_EQ(whole.run.status, 0) << mode << ": " << whole.run.err;
        for (size_t i = 0; i < table.size(); ++i) {
            const Moment& m = table[i];
            const Recording started = runs[i].get();
            const std::string what = std::string(mode) + ", " + m.what;
            ASSERT_EQ(started.run.status, 0) << what << ": " << started.run.err;
            const int64_t first = std::llround(m.start * fps);
            // Frames whose moment lies safely before the started capture's Escape.
            int64_t compared = 0;
            for (int64_t k = 0; (first + k) * 1.0 / fps < m.start + seconds - 2.0 / 70.0; ++k) {
                ASSERT_LT(static_cast<size_t>(k), started.frames.size()) << what;
                ASSERT_LT(static_cast<size_t>(first + k), whole.frames.size()) << what;
                ASSERT_TRUE(read_bytes(started.dir + "/f/" + started.frames[size_t(k)]) ==
                            read_bytes(whole.dir + "/f/" + whole.frames[size_t(first + k)]))
                    << what << ": frame " << k << " against the whole show's frame " << first + k;
                ++compared;
            }
            EXPECT_GE(compared, 4) << what;
            // Their sound, up to the Escape (which stops the music): the same samples.
            const int64_t from = samples_before_frame(first, rate, fps);
            const int64_t count =
                std::min(samples_before_frame(first + compared, rate, fps),
                         static_cast<int64_t>(std::floor((m.start + seconds - 2.0 / 70.0) * rate))) - from;
            ASSERT_GE(static_cast<int64_t>(started.wav.samples.size()), 2 * count) << what;
            ASSERT_GE(static_cast<int64_t>(whole.wav.samples.size()), 2 * (from + count)) << what;
            bool any_sound = false;
            for (int64_t s = 0; s < 2 * count; ++s) {
                ASSERT_EQ(started.wav.samples[size_t(s)], whole.wav.samples[size_t(2 * from + s)])
                    << what << ": sample frame " << s / 2 << " against " << from + s / 2;
                any_sound = any_sound || started.wav.samples[size_t(s)] != 0;
            }
            EXPECT_TRUE(any_sound) << what;
        }
    }
}

TEST(CaptureStart, AStartPastTheMusicsEndAsksForSeconds) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    ToolRun run = render({"--start", "99:00", "--png", "f"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--start 5940.00 s is at or past the music's end"), std::string::npos) << run.err;
    EXPECT_TRUE(files_in(dir).empty());
}
