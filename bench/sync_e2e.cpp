// Sound against picture, end to end. The intro runs in a window under Xvfb
// and plays into a PulseAudio null sink of its own (PULSE_LATENCY_MSEC
// default, 20, 100 or 200; or through ALSA's default device); one ffmpeg
// process records the screen and the sink's monitor on one clock (the wall
// clock, -copyts). Beside the show a calibrator, to the right of its window,
// clicks once a second into the same sink and turns white at the moment each
// click is heard (the latency its stream reports): the clicks against the
// white flashes map the recording's sound times onto its picture times
// (offset and drift of the recording chain). The flashes of order 4 (the
// static tinted blue on rows 0, 8, .. 56) are found in the picture, the rows
// in the sound (the recording aligned with the module rendered on its own),
// and each flash is paired with its row (within 60 ms): sound minus picture,
// mean and spread over the flashes of a run, in milliseconds. ZL_SYNC_KEEP=1
// keeps the recording and prints each flash's figure.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/pulse/correlate.h"
#include "tests/pulse/pulse_server.h"
#include "tools/lib/output_file.h"
#include "tools/lib/show_timing.h"
#include "xvfb.h"

namespace {

const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";
constexpr int rate = 44100;
constexpr int grab_fps = 70;
constexpr double record_seconds = 28;   // start-up, then order 4 ends 19.68 s into the music
constexpr int burst_frames = 441;       // the calibrator's click: 10 ms of a fixed noise
constexpr int region = 128 * 96;        // pixels of each recorded region

std::vector<float> burst() {
    std::vector<float> b(burst_frames);
    uint32_t x = 12345;
    for (float& s : b) {
        x = x * 1664525u + 1013904223u;
        s = ((x >> 16) & 1) ? 0.7f : -0.7f;
    }
    return b;
}

// The calibrator: a window right of the show's that turns white for 100 ms at the
// moment each of its clicks is heard, once a second.
[[noreturn]] void calibrator() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) ::_exit(2);
    SDL_Window* w = SDL_CreateWindow("calibrator", 1344, 0, 256, 768, SDL_WINDOW_BORDERLESS);
    SDL_Surface* surface = w ? SDL_GetWindowSurface(w) : nullptr;
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, 1};
    pa_buffer_attr attr{static_cast<uint32_t>(-1), 4 * 441, static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                        static_cast<uint32_t>(-1)};
    int err = 0;
    pa_simple* out =
        pa_simple_new(nullptr, "calibrator", PA_STREAM_PLAYBACK, nullptr, "click", &spec, nullptr, &attr, &err);
    if (!surface || !out) ::_exit(3);
    auto fill = [&](uint8_t v) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, v, v, v));
        SDL_UpdateWindowSurface(w);
    };
    fill(0);
    const std::vector<float> click = burst();
    std::vector<float> quiet(burst_frames, 0.0f);
    using C = std::chrono::steady_clock;
    const C::time_point start = C::now();
    std::vector<std::thread> flashes;
    for (int n = 0;; ++n) {
        const bool now_click = n % 100 == 50;   // blocks of 10 ms: once a second
        pa_simple_write(out, (now_click ? click : quiet).data(), burst_frames * 4, &err);
        if (now_click) {
            // The click is the block just written: heard after everything queued before it.
            const pa_usec_t latency = pa_simple_get_latency(out, &err);
            const C::time_point white =
                C::now() + std::chrono::microseconds(latency) - std::chrono::microseconds(1000000 * burst_frames / rate);
            flashes.emplace_back([&fill, white] {
                std::this_thread::sleep_until(white);
                fill(255);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                fill(0);
            });
        }
        if (C::now() - start > std::chrono::seconds(static_cast<int>(record_seconds) + 5)) ::_exit(0);
    }
}

std::string temp_dir() {
    char folder[] = "/tmp/zl_sync_XXXXXX";
    return mkdtemp(folder) ? folder : "";
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The module rendered on its own, mono, from its start.
std::vector<float> reference(const std::vector<uint8_t>& xm, double seconds) {
    openmpt_module* m = openmpt_module_create_from_memory2(xm.data(), xm.size(), nullptr, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr);
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    std::vector<float> stereo(2 * 1024);
    for (size_t at = 0; m && at < out.size();) {
        const size_t n = std::min<size_t>(1024, out.size() - at);
        const size_t got = openmpt_module_read_interleaved_float_stereo(m, rate, n, stereo.data());
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i) out[at + i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
        at += got;
    }
    if (m) openmpt_module_destroy(m);
    return out;
}

// The frame times and the mean of (blue - red) or of grey in each frame of a region stream.
struct Track {
    std::vector<double> times;
    std::vector<double> level;
};
Track track(const std::string& media, const std::string& dir, int stream, bool blue) {
    Track t;
    const std::string q = "'" + media + "'";
    const std::string s = std::to_string(stream);
    std::istringstream times(
        run("ffprobe -v error -select_streams v:" + s + " -show_entries frame=pts_time -of csv=p=0 " + q));
    for (std::string line; std::getline(times, line);)
        if (!line.empty()) t.times.push_back(std::atof(line.c_str()));
    const std::string raw = dir + "/v" + s + ".raw";
    run("ffmpeg -v error -y -i " + q + " -map 0:v:" + s + " -fps_mode passthrough -pix_fmt rgb24 -f rawvideo " + raw);
    const std::vector<uint8_t> v = read_all(raw);
    const size_t frames = std::min(t.times.size(), v.size() / (3 * region));
    t.times.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* p = v.data() + f * 3 * region;
        double sum = 0;
        for (int i = 0; i < region; ++i) sum += blue ? p[3 * i + 2] - p[3 * i] : p[3 * i];
        t.level.push_back(sum / region);
    }
    return t;
}

// Moments a track's level first rises above a threshold over its recent low.
std::vector<double> rises(const Track& t, double above, size_t window) {
    std::vector<double> out;
    for (size_t f = 1; f < t.level.size(); ++f) {
        double low = 1e9;
        for (size_t k = f >= window ? f - window : 0; k < f; ++k) low = std::min(low, t.level[k]);
        if (t.level[f] > low + above && t.level[f - 1] <= low + above) out.push_back(t.times[f]);
    }
    return out;
}

struct Result {
    int clicks = 0;       // calibration pairs
    double chain_ms = 0;  // sound minus picture of the calibrator, mean
    double drift = 0;     // picture seconds per sound second - 1
    int paired = 0;
    double mean_ms = 0;
    double sd_ms = 0;
    std::string error;
};

Result measure(const std::string& latency, const std::string& driver) {
    Result result;
    std::vector<uint8_t> xm;
    std::vector<OrderTime> orders;
    std::string error;
    if (!read_input_file(data_dir + "/zorbalux.xm", &xm, &error) || !module_order_times(xm, &orders, &error)) {
        result.error = error;
        return result;
    }
    PulseServer server;
    if (!pulse_server_start(find_pulseaudio(), &server)) {
        result.error = "no PulseAudio server: " + server.log;
        return result;
    }
    pid_t xvfb = -1;
    const std::string display = bench_xvfb::start(&xvfb, "1600x768x24");
    const std::string dir = temp_dir();
    if (display.empty() || dir.empty()) {
        if (!dir.empty()) std::filesystem::remove_all(dir);
        bench_xvfb::stop(xvfb);
        pulse_server_stop(&server);
        result.error = "Xvfb did not start";
        return result;
    }
    const std::string media = dir + "/run.mkv";
    // The calibrator first: its stream keeps the sink playing from the start.
    const pid_t calibrating = ::fork();
    if (calibrating == 0) {
        bench_xvfb::silence();
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("PULSE_SERVER", server.address.c_str(), 1);
        calibrator();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const pid_t recorder = ::fork();
    if (recorder == 0) {
        bench_xvfb::silence();
        ::setenv("PULSE_SERVER", server.address.c_str(), 1);
        const std::string show = display + "+400,300";
        const std::string calibration = display + "+1400,300";
        const std::string fps = std::to_string(grab_fps);
        const std::string length = std::to_string(record_seconds);
        ::execlp("ffmpeg", "ffmpeg", "-y", "-loglevel", "error", "-copyts", "-thread_queue_size", "1024", "-f",
                 "x11grab", "-framerate", fps.c_str(), "-video_size", "128x96", "-t", length.c_str(), "-i",
                 show.c_str(), "-thread_queue_size", "1024", "-f", "x11grab", "-framerate", fps.c_str(),
                 "-video_size", "128x96", "-t", length.c_str(), "-i", calibration.c_str(), "-thread_queue_size",
                 "1024", "-f", "pulse", "-fragment_size", "1024", "-t", length.c_str(), "-i", pulse_test_monitor,
                 "-map", "0", "-map", "1", "-map", "2", "-c:v", "ffv1", "-fps_mode", "passthrough", "-c:a",
                 "pcm_f32le", media.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const pid_t intro = ::fork();
    if (intro == 0) {
        bench_xvfb::silence();
        if (::chdir(data_dir.c_str()) != 0) ::_exit(127);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("ZL_HOST", "window", 1);
        ::setenv("PULSE_SERVER", server.address.c_str(), 1);
        if (!latency.empty()) ::setenv("PULSE_LATENCY_MSEC", latency.c_str(), 1);
        if (!driver.empty()) ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        ::execl("./zorbalux", "zorbalux", "-m3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(recorder, &status, 0);
    bench_xvfb::stop(intro);
    bench_xvfb::stop(calibrating);
    bench_xvfb::stop(xvfb);
    pulse_server_stop(&server);

    const Track show = track(media, dir, 0, true);
    const Track calibration = track(media, dir, 1, false);
    const std::string q = "'" + media + "'";
    run("ffmpeg -v error -y -i " + q + " -map 0:a -ac 1 -ar 44100 -f f32le " + dir + "/a.raw");
    const double audio_start =
        std::atof(run("ffprobe -v error -select_streams a:0 -show_entries stream=start_time -of csv=p=0 " + q).c_str());
    const std::vector<uint8_t> a = read_all(dir + "/a.raw");
    if (!std::getenv("ZL_SYNC_KEEP")) std::filesystem::remove_all(dir);
    std::vector<float> heard(a.size() / 4);
    std::memcpy(heard.data(), a.data(), heard.size() * 4);
    if (show.times.size() < 100 || calibration.times.size() < 100 || heard.size() < 4u * rate) {
        result.error = "nothing recorded";
        return result;
    }

    // The chain: each click (found by its noise pattern, near each second)
    // against the white flash nearest to it; a straight line maps sound
    // times onto picture times.
    const std::vector<double> whites = rises(calibration, 100, 10);
    const std::vector<float> pattern = burst();
    std::vector<double> sx, sy;
    for (double w : whites) {
        // Search the sound half a second either side of the flash.
        const int64_t centre = static_cast<int64_t>((w - audio_start) * rate);
        int64_t best_at = -1;
        double best = 0;
        for (int64_t i = std::max<int64_t>(0, centre - rate / 2);
             i < std::min<int64_t>(static_cast<int64_t>(heard.size()) - burst_frames, centre + rate / 2); ++i) {
            double c = 0;
            for (int k = 0; k < burst_frames; ++k) c += heard[static_cast<size_t>(i + k)] * pattern[k];
            if (c > best) {
                best = c;
                best_at = i;
            }
        }
        if (best_at < 0 || best < 0.3 * burst_frames * 0.7 * 0.7) continue;
        sx.push_back(audio_start + static_cast<double>(best_at) / rate);
        sy.push_back(w);
    }
    result.clicks = static_cast<int>(sx.size());
    if (sx.size() < 5) {
        result.error = "the calibrator's clicks and flashes were not found";
        return result;
    }
    double mx = 0, my = 0;
    for (size_t i = 0; i < sx.size(); ++i) {
        mx += sx[i];
        my += sy[i];
    }
    mx /= sx.size();
    my /= sx.size();
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < sx.size(); ++i) {
        sxy += (sx[i] - mx) * (sy[i] - my);
        sxx += (sx[i] - mx) * (sx[i] - mx);
    }
    const double slope = sxx > 0 ? sxy / sxx : 1.0;
    const auto to_picture = [&](double sound) { return my + slope * (sound - mx); };
    result.drift = slope - 1.0;
    result.chain_ms = (mx - my) * 1000.0;

    // The show: where the module's start lies in the sound, the flashes in the picture.
    const Alignment at = align(heard, reference(xm, 21.0));
    if (at.match < 0.3) {
        result.error = "the recorded sound does not match the module";
        return result;
    }
    const double music_start = audio_start + static_cast<double>(at.lag) / rate;
    const std::vector<double> flashes = rises(show, 20, 20);
    std::vector<double> offsets;
    for (int row = 0; row < 64; row += 8) {
        const double sound = to_picture(music_start + orders[4].start + orders[4].row_start[row]);
        double best = 1e9;
        for (double t : flashes)
            if (std::fabs(t - sound) < std::fabs(best)) best = t - sound;
        if (std::fabs(best) < 0.06) offsets.push_back(-best * 1000.0);   // sound minus picture
    }
    result.paired = static_cast<int>(offsets.size());
    if (offsets.empty()) {
        result.error = "no flash of order 4 paired with its row";
        return result;
    }
    double sum = 0, sum2 = 0;
    for (double o : offsets) sum += o;
    result.mean_ms = sum / offsets.size();
    for (double o : offsets) sum2 += (o - result.mean_ms) * (o - result.mean_ms);
    result.sd_ms = std::sqrt(sum2 / offsets.size());
    if (std::getenv("ZL_SYNC_KEEP")) {
        std::fprintf(stderr, "kept %s; chain %+.1f ms, drift %.5f; flashes:", dir.c_str(), result.chain_ms,
                     result.drift);
        for (double o : offsets) std::fprintf(stderr, " %+.1f", o);
        std::fprintf(stderr, "\n");
    }
    return result;
}

void BM_SoundMinusPicture(benchmark::State& state, const char* latency, const char* driver) {
    for (auto _ : state) {
        const Result r = measure(latency, driver);
        if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
        state.counters["sound_minus_picture_ms"] = r.mean_ms;
        state.counters["sd_ms"] = r.sd_ms;
        state.counters["flashes_paired"] = r.paired;
        state.counters["chain_ms"] = r.chain_ms;
        state.counters["calibration_clicks"] = r.clicks;
    }
}

BENCHMARK_CAPTURE(BM_SoundMinusPicture, pulse_default, "", "")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SoundMinusPicture, pulse_20ms, "20", "")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SoundMinusPicture, pulse_100ms, "100", "")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SoundMinusPicture, pulse_200ms, "200", "")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_SoundMinusPicture, alsa_default, "", "alsa")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
