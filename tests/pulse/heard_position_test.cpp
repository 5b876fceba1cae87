// The music kit through a PulseAudio server of the test's own, at server
// latencies of 20, 100 and 200 ms, on its PulseAudio stream and on its ALSA
// PCM (ALSA's pulse plugin, so that snd_pcm_delay passes on what the server
// holds): the moments at which the kit reports each new row as heard, against
// the moments the null sink played that row's first frame. Which frame was played when comes from the sink's monitor, recorded
// with timestamps on the kit's clock and aligned by cross-correlation with the
// kit's own offline render of the same music.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "correlate.h"
#include "monitor_recorder.h"
#include "host/host.h"
#include "priority.h"
#include "sound/music_kit.h"
#include "pulse_server.h"

namespace {

const int headless_env = (setenv("ZL_HOST", "headless", 1), unsetenv("SDL_AUDIODRIVER"), 0);

constexpr int32_t rate = 44100;
// Playback lasts until enough row changes were seen between close polls (a
// busy machine delays polls, and a change seen late is not timed), within
// these bounds.
constexpr double min_play_seconds = 3.0;
constexpr double max_play_seconds = 8.0;
constexpr size_t wanted_changes = 24;
constexpr double close_polls = 0.005;
// Reported minus heard: the median within 10 ms of 0, nine rows in ten within 10 ms.
constexpr double median_limit_ms = 10.0;
constexpr double p90_limit_ms = 10.0;

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<uint8_t> intro_music() {
    std::ifstream in(std::string(ZL_BINARY_DIR) + "/data/zorbalux.xm", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t linear_row(uint32_t order, uint32_t row) { return order * 256 + row; }

// The kit's offline render of the music's first seconds: the sound (mono) and
// the stream frame at which each row is first reported.
struct Reference {
    std::vector<float> mono;
    std::map<uint32_t, int64_t> row_start;
};

Reference offline_reference(const std::vector<uint8_t>& music, double seconds) {
    Reference ref;
    MusicKitSetup s;
    music_kit_defaults(&s);
    s.output = KitOutput::offline;
    s.mixing_rate = rate;
    if (!music_kit_init(&s) || !music_kit_load(music.data(), music.size()) || !music_kit_upload()) return ref;
    music_kit_play();
    constexpr size_t chunk = 64;
    float stereo[chunk * 2];
    for (int64_t frame = 0; frame < static_cast<int64_t>(seconds * rate); frame += chunk) {
        music_kit_render(stereo, chunk);
        for (size_t i = 0; i < chunk; ++i) ref.mono.push_back(stereo[2 * i] + stereo[2 * i + 1]);
        uint32_t order = 0, row = 0;
        music_kit_rendered_position(&order, &row);
        ref.row_start.emplace(linear_row(order, row), frame);
    }
    music_kit_shutdown();
    return ref;
}

struct Transition {
    double before, after;   // the polls on either side of the change
    uint32_t row;           // linear row reported from then on
};

struct Route {
    const char* name;
    const char* driver;   // SDL_AUDIODRIVER, which picks the kit's sound system
    const char* device;   // device_name
    const char* shown;    // in the latency line
    int server_latency_ms;
};

void PrintTo(const Route& route, std::ostream* out) {
    *out << route.name << " at " << route.server_latency_ms << " ms";
}

class PulseHeardPosition : public ::testing::TestWithParam<Route> {
protected:
    static void SetUpTestSuite() {
        program = find_pulseaudio();
        if (program.empty()) return;
        started = pulse_server_start(program, &server);
        setenv("PULSE_SERVER", server.address.c_str(), 1);
        setenv("PULSE_COOKIE", (server.folder + "/client-cookie").c_str(), 1);
        if (started) recording = recorder_start(pulse_test_monitor, 10, &recorder_error);
        // An idle null sink has rendered up to two seconds ahead; once the
        // recorder's short latency has taken over, it renders in short blocks.
        // The recorder's timing estimate settles over the first seconds
        // (longer on a busy machine): rows timed before it has drift with it.
        if (recording) std::this_thread::sleep_for(std::chrono::milliseconds(5000));
    }
    static void TearDownTestSuite() {
        recorder_stop();
        pulse_server_stop(&server);
    }
    void SetUp() override {
        if (program.empty())
            GTEST_SKIP() << "PulseAudio is not installed (scripts/deps.sh installs it): sound-server check skipped";
        ASSERT_TRUE(started) << "the test's own PulseAudio server did not start:\n" << server.log;
        ASSERT_TRUE(recording) << "no recording of the null sink's monitor: " << recorder_error;
        ASSERT_EQ(host_open(), HostKind::headless);
    }
    void TearDown() override { music_kit_shutdown(); }

    static std::string program;
    static bool started;
    static bool recording;
    static std::string recorder_error;
    static PulseServer server;
};

std::string PulseHeardPosition::program;
bool PulseHeardPosition::started = false;
bool PulseHeardPosition::recording = false;
std::string PulseHeardPosition::recorder_error;
PulseServer PulseHeardPosition::server;

TEST_P(PulseHeardPosition, ReportedRowsMatchTheRecordedSound) {
    const Route route = GetParam();
    const int server_latency_ms = route.server_latency_ms;
    const std::vector<uint8_t> music = intro_music();
    ASSERT_GT(music.size(), 1000u) << "the intro's music is built into build/data";

    recorder_take();   // from here on

    // The server latency as users set it, for the kit's stream only.
    setenv("PULSE_LATENCY_MSEC", std::to_string(server_latency_ms).c_str(), 1);
    setenv("SDL_AUDIODRIVER", route.driver, 1);
    MusicKitSetup s;
    music_kit_defaults(&s);
    s.output = KitOutput::device;
    std::snprintf(s.device_name, sizeof s.device_name, "%s", route.device);
    s.mixing_rate = rate;
    s.offset_ms = 0;
    bool opened = music_kit_init(&s);
    unsetenv("PULSE_LATENCY_MSEC");
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(opened);
    char line[160];
    music_kit_describe_latency(line, sizeof line);
    ASSERT_NE(std::string(line).find(route.shown), std::string::npos) << line;
    ASSERT_TRUE(music_kit_load(music.data(), music.size()));
    ASSERT_TRUE(music_kit_upload());

    std::vector<Transition> transitions;
    std::vector<int64_t> latencies;
    // The poller is the test's stopwatch: it runs ahead of the machine's
    // other work where the system allows (the kit's own threads do not
    // inherit this; they were started before).
    const bool measuring = measuring_priority_on();
    music_kit_play();
    const double start = steady_seconds();
    double last_poll = start;
    uint32_t shown = linear_row(0, 0);
    size_t close_changes = 0;
    for (int poll = 0;; ++poll) {
        const double played = steady_seconds() - start;
        if (played >= max_play_seconds || (played >= min_play_seconds && close_changes >= wanted_changes)) break;
        uint32_t order = 0, row = 0;
        music_kit_position(&order, &row);
        const double now = steady_seconds();
        if (linear_row(order, row) != shown) {
            shown = linear_row(order, row);
            transitions.push_back({last_poll, now, shown});
            if (now - last_poll <= close_polls) ++close_changes;
        }
        last_poll = now;
        if (poll % 50 == 0) latencies.push_back(music_kit_latency_frames());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double play_seconds = steady_seconds() - start;
    if (measuring) measuring_priority_off();
    music_kit_shutdown();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Recording recording = recorder_take();

    Reference ref = offline_reference(music, max_play_seconds + 0.5);
    ASSERT_FALSE(ref.mono.empty());
    ASSERT_GT(recording.stamps.size(), 50u);
    const Alignment whole = align(recording.mono, ref.mono);
    EXPECT_GT(whole.match, 0.5) << "the monitor recorded the kit's music";
    const double origin = recording_origin(recording);

    // Reported minus heard, for each row reported: where the row's first frame
    // lies in the recording is found near the whole alignment, so that a
    // dropout elsewhere moves nothing. Rows whose neighbourhood does not match
    // (a dropout right there) and changes that the poller saw late are not timed:
    // a change is placed in the middle of the two polls around it, so a gap of
    // up to 5 ms (a loaded machine delays the 1 ms polls) costs at most 2.5 ms
    // of the 10 ms allowed.
    constexpr int64_t half_window = 2048;   // about 46 ms either side of the row's start
    constexpr int64_t search = 882;         // 20 ms: a dropout of more than that skips the row
    std::vector<double> errors_ms;
    std::vector<uint32_t> timed_rows;
    for (const Transition& t : transitions) {
        auto found = ref.row_start.find(t.row);
        ASSERT_NE(found, ref.row_start.end()) << "row " << t.row << " is not in the offline render";
        const int64_t row_frame = found->second;
        if (t.after - t.before > close_polls || row_frame < half_window) continue;
        std::vector<float> window(ref.mono.begin() + row_frame - half_window,
                                  ref.mono.begin() + row_frame + half_window);
        const int64_t from = std::max<int64_t>(0, row_frame + whole.lag - half_window - search);
        const int64_t to = std::min<int64_t>(static_cast<int64_t>(recording.mono.size()),
                                             row_frame + whole.lag + half_window + search);
        if (to - from < 2 * half_window) continue;
        std::vector<float> stretch(recording.mono.begin() + from, recording.mono.begin() + to);
        const Alignment local = align(stretch, window);
        if (local.match < 0.9) continue;
        const double heard = origin + static_cast<double>(from + local.lag + half_window) / rate;
        errors_ms.push_back(((t.before + t.after) / 2 - heard) * 1000.0);
        timed_rows.push_back(t.row);
    }
    ASSERT_GE(errors_ms.size(), 15u) << "rows timed out of " << transitions.size() << " reported in "
                                     << play_seconds << " s";
    // Judged on robust figures: the median says whether the kit is early or
    // late, the 90th percentile of the distances how closely it follows; a
    // row or two that a stall of the machine moved (the poller's, the
    // server's or the recorder's) count in neither. Every row is printed.
    std::vector<double> sorted = errors_ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::vector<double> distances;
    for (double e : errors_ms) distances.push_back(std::fabs(e));
    std::sort(distances.begin(), distances.end());
    const double p90 = distances[std::min(distances.size() - 1, distances.size() * 9 / 10)];
    std::sort(latencies.begin(), latencies.end());
    const double latency_ms = latencies[latencies.size() / 2] * 1000.0 / rate;
    std::printf("%s, server latency %d ms: kit latency %.1f to %.1f ms (median %.1f); reported minus heard over %zu "
                "of %zu rows in %.1f s: median %+.1f ms, 90th percentile of the distance %.1f ms, from %+.1f to %+.1f ms\n",
                route.name, server_latency_ms, latencies.front() * 1000.0 / rate, latencies.back() * 1000.0 / rate,
                latency_ms, sorted.size(), transitions.size(), play_seconds, median, p90, sorted.front(), sorted.back());
    std::printf("  per row (order:row ms):");
    for (size_t i = 0; i < errors_ms.size(); ++i)
        std::printf(" %u:%u %+.1f", timed_rows[i] / 256, timed_rows[i] % 256, errors_ms[i]);
    std::printf("\n");
    EXPECT_GE(latency_ms, server_latency_ms * 0.5) << "the server's latency setting took hold";
    EXPECT_LE(std::fabs(median), median_limit_ms) << "the kit reports rows early or late";
    EXPECT_LE(p90, p90_limit_ms) << "the rows reported stray from the rows heard";
}

const Route routes[] = {
    {"PulseAudio", "pulseaudio", "", "PulseAudio", 20}, {"PulseAudio", "pulseaudio", "", "PulseAudio", 100},
    {"PulseAudio", "pulseaudio", "", "PulseAudio", 200}, {"ALSA", "alsa", "pulse", "ALSA", 20},
    {"ALSA", "alsa", "pulse", "ALSA", 100},              {"ALSA", "alsa", "pulse", "ALSA", 200},
};

INSTANTIATE_TEST_SUITE_P(ServerLatency, PulseHeardPosition, ::testing::ValuesIn(routes),
                         [](const ::testing::TestParamInfo<Route>& info) {
                             return std::string(info.param.name) + std::to_string(info.param.server_latency_ms) + "ms";
                         });

}  // namespace
