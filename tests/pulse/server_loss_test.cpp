// The whole show on a PulseAudio server of the test's own that is killed
// (SIGKILL, or ended by SIGTERM) while the music plays and started again
// 2.5 s later: the show's
// frames go on through the loss, the position they show stays that of the
// music's own time (the scene reached later is the scene of that time), the
// kit's stream is back on the server within 2 s of its return with the music
// audible on the sink, and standard error says once that the sound was lost
// and once that it is back.
//
// The show runs on the headless host with its virtual time held to the
// steady clock, so that the show, the kit and the server share one time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "driver/intro_reset.h"
#include "framework/music_clock.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "machine/cpu.h"
#include "monitor_recorder.h"
#include "playback_streams.h"
#include "pulse_server.h"
#include "sound/music_kit.h"
#include "tests/lib/intro_run.h"
#include "tools/lib/output_file.h"
#include "tools/lib/show_timing.h"

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Sample {
    double at;   // steady clock
    uint32_t order;
    uint32_t row;
};

// Written by the show's thread (the service hook), read once the show is over.
std::vector<Sample> samples;
double host_origin = 0.0;                 // steady clock at virtual time 0
std::atomic<bool> show_running{false};    // the first frame is out
std::atomic<bool> escape_now{false};      // the server side is done: end the show

// Holds virtual time to the steady clock at every service point, paces the
// frames at about 70 a second, and notes the position each frame shows.
void follow_real_time(ServicePoint where) {
    const double now = steady_seconds();
    const double behind = (now - host_origin) - host_time_seconds();
    if (behind > 0) headless_advance(behind);
    if (where != ServicePoint::frame) return;
    samples.push_back({now, music_order, music_row});
    show_running = true;
    if (escape_now.exchange(false)) headless_script_key(host_time_seconds(), 0x01);
    std::this_thread::sleep_for(std::chrono::milliseconds(14));
}

// The kit's two ways to the server: its own PulseAudio stream, and its ALSA
// PCM through ALSA's pulse plugin; the server killed outright on one, told to
// end on the other.
struct Route {
    const char* name;
    const char* driver;   // SDL_AUDIODRIVER, which picks the kit's sound system
    const char* device;   // device_name
    int signal;
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

class PulseServerLoss : public ::testing::TestWithParam<Route> {};

double rms(const std::vector<float>& mono) {
    double sum = 0;
    for (float v : mono) sum += static_cast<double>(v) * v;
    return mono.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(mono.size()));
}

}  // namespace

TEST_P(PulseServerLoss, ShowGoesOnAndTheSoundComesBackWithTheServer) {
    const Route route = GetParam();
    const std::string program = find_pulseaudio();
    if (program.empty()) GTEST_SKIP() << "PulseAudio is not installed (scripts/deps.sh installs it): check skipped";
    const std::string data = std::string(ZL_BINARY_DIR) + "/data";
    ASSERT_TRUE(std::filesystem::exists(data + "/zorbalux.xm")) << "the intro's content is built into build/data";
    std::vector<uint8_t> xm;
    std::vector<OrderTime> orders;
    std::string error;
    ASSERT_TRUE(read_input_file(data + "/zorbalux.xm", &xm, &error)) << error;
    ASSERT_TRUE(module_order_times(xm, &orders, &error)) << error;

    PulseServer server;
    ASSERT_TRUE(pulse_server_start(program, &server)) << server.log;
    setenv("PULSE_SERVER", server.address.c_str(), 1);
    setenv("PULSE_COOKIE", (server.folder + "/client-cookie").c_str(), 1);
    // The sink's monitor is recorded throughout (on each server in turn):
    // with a listener of short latency, the null sink renders in short blocks
    // as a sound card plays, instead of up to two seconds ahead when idle.
    std::string recorder_error;
    ASSERT_TRUE(recorder_start(pulse_test_monitor, 10, &recorder_error)) << recorder_error;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    setenv("SDL_AUDIODRIVER", route.driver, 1);
    setenv("ZL_HOST", "headless", 1);
    ASSERT_EQ(chdir(data.c_str()), 0);
    ASSERT_EQ(host_open(), HostKind::headless);
    intro_reset();   // a run before this one in the same process leaves nothing behind
    samples.clear();
    show_running = false;
    escape_now = false;
    // The sound device, as on a desktop (the headless host would pick the silent one).
    music_kit_preset.output = KitOutput::device;
    std::snprintf(music_kit_preset.device_name, sizeof music_kit_preset.device_name, "%s", route.device);
    headless_set_frame_step(0.0);
    headless_set_wait_step(0.0);
    host_origin = steady_seconds() - host_time_seconds();
    add_service_hook(follow_real_time);

    // The server side, beside the show: end it 4 s into the show, start again
    // 2.5 s later, wait for the kit's stream, record what the sink plays.
    double killed_at = 0, up_at = 0, back_at = 0;
    Recording heard;
    bool restarted = false;
    bool recording = false;
    std::thread server_side([&] {
        while (!show_running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::seconds(4));
        killed_at = steady_seconds();
        kill(server.pid, route.signal);
        waitpid(server.pid, nullptr, 0);
        server.pid = -1;
        recorder_stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        restarted = pulse_server_restart(program, &server);
        up_at = steady_seconds();
        recording = restarted && recorder_start(pulse_test_monitor, 10, &recorder_error);
        while (restarted && steady_seconds() < up_at + 5.0) {
            if (pulse_playback_streams() > 0) {
                back_at = steady_seconds();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (back_at > 0 && recording) {
            recorder_take();   // from the kit's return on
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            heard = recorder_take();
        }
        recorder_stop();
        escape_now = true;
    });

    testing::internal::CaptureStderr();
    const IntroRun run = run_intro_quietly();
    const std::string err = testing::internal::GetCapturedStderr();
    server_side.join();
    pulse_server_stop(&server);

    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(".See ya at Vellmar 99!"), std::string::npos) << run.out;
    ASSERT_TRUE(restarted) << "the server did not start again:\n" << server.log;
    ASSERT_GT(back_at, 0) << "no playback stream on the server within 5 s of its return; standard error:\n" << err;
    EXPECT_LE(back_at - up_at, 2.0) << "the stream came back " << back_at - up_at << " s after the server";
    std::printf("server killed at +%.2f s, up again %.2f s later, the kit's stream back %.2f s after that\n",
                killed_at - samples.front().at, up_at - killed_at, back_at - up_at);

    std::printf("standard error:\n%s", err.c_str());
    // One line each on standard error.
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Sound device lost ("), 1u) << err;
    EXPECT_EQ(count("; playing on the silent device while it is reopened.\n"), 1u) << err;
    EXPECT_EQ(count("Sound device reopened; the music plays on it again.\n"), 1u) << err;

    // The frames went on through the loss: no gap longer than a quarter second.
    ASSERT_GT(samples.size(), 100u);
    double longest = 0, longest_at = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i].at - samples[i - 1].at > longest) {
            longest = samples[i].at - samples[i - 1].at;
            longest_at = samples[i].at;
        }
    EXPECT_LE(longest, 0.25) << "the show stood still " << longest << " s at +" << longest_at - samples.front().at;

    // In step: the music's own time of the row each frame shows, against the
    // steady clock. Before the loss the two differ by a fixed amount (the
    // start-up, the row's progress); through the loss and after the return
    // they differ by the same amount within a row and a half.
    auto music_time = [&](const Sample& s) {
        const OrderTime& o = orders[std::min<size_t>(s.order, orders.size() - 1)];
        return o.start + o.row_start[std::min<size_t>(s.row, static_cast<size_t>(o.rows))];
    };
    // (From the first row change on: before it, the position waits for the
    // first sound to be heard.)
    std::vector<double> before;
    bool started = false;
    for (const Sample& s : samples) {
        started |= s.order != 0 || s.row != 0;
        if (started && s.at < killed_at) before.push_back(s.at - music_time(s));
    }
    ASSERT_GT(before.size(), 30u);
    std::sort(before.begin(), before.end());
    const double offset = before[before.size() / 2];
    double worst = 0, worst_at = 0;
    const Sample* worst_sample = nullptr;
    std::vector<double> after;
    for (const Sample& s : samples) {
        if (s.at < killed_at || s.at > back_at + 3.0) continue;
        const double off = s.at - music_time(s) - offset;
        if (std::fabs(off) > std::fabs(worst)) {
            worst = off;
            worst_at = s.at;
            worst_sample = &s;
        }
        if (s.at > back_at + 1.0) after.push_back(off);
    }
    ASSERT_NE(worst_sample, nullptr);
    EXPECT_LE(std::fabs(worst), 0.18) << "at +" << worst_at - samples.front().at << " s the frame showed order "
                                      << worst_sample->order << " row " << worst_sample->row << ", "
                                      << worst * 1000 << " ms from the music's time";
    ASSERT_GT(after.size(), 20u);
    std::sort(after.begin(), after.end());
    EXPECT_LE(std::fabs(after[after.size() / 2]), 0.06) << "after the return the show runs "
                                                         << after[after.size() / 2] * 1000 << " ms off the music";
    std::printf("position against the music's time: worst %+.0f ms through the loss, median %+.0f ms after the return\n",
                worst * 1000, after[after.size() / 2] * 1000);

    // The music is heard on the sink again.
    ASSERT_FALSE(heard.mono.empty()) << "no recording of the sink after the return: " << recorder_error;
    EXPECT_GT(rms(heard.mono), 0.01) << "the sink plays silence after the return";
}

const Route routes[] = {{"PulseAudioKilled", "pulseaudio", "", SIGKILL}, {"ALSATerminated", "alsa", "pulse", SIGTERM}};

INSTANTIATE_TEST_SUITE_P(Outputs, PulseServerLoss, ::testing::ValuesIn(routes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });
