// Captures against real time, end to end: zorbalux-render itself is run as
// a user runs it, on the first 30 s of the show (ZL_CAPTURE_SECONDS sets
// another length; 0 the whole show) in display mode 3 at 70 frames a
// second, to PNG frames and to lossless video (when ffmpeg is there: at the
// scan-out's size, and enlarged to 4:3 as the PNG frames), on all
// processors and on one. Each reports its speed against real time (show
// seconds over wall seconds, the tool's own figures) and its peak memory
// (the tool's own, and with the encoder). The capture engine alone (every
// frame scanned out and its sound drawn, nothing written) is measured too,
// as the ceiling the outputs are held against. The MP4 capture is measured
// in turns with ffmpeg alone encoding the same pictures and sound (raw files
// unpacked from a lossless capture made first) with the tool's own MP4
// settings: the anchor that the encoder's pace sets. And reaching a moment
// of the show (a capture that starts there) against capturing up to it.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/quiet_capture.h"
#include "tools/render/capture.h"
#include "tools/render/ffmpeg_sink.h"

namespace {

const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";
const std::string render_tool = std::string(ZL_BINARY_DIR) + "/bin/zorbalux-render";

double capture_seconds() {
    const char* text = std::getenv("ZL_CAPTURE_SECONDS");
    return text && *text ? std::atof(text) : 30.0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The peak resident memory of a running process, in kB (VmHWM only grows).
long peak_kb(pid_t pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// Removes a folder and all it holds (a link inside is removed, not followed).
void remove_tree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

struct ToolFigures {
    bool ok = false;
    std::string error;
    double show_seconds = 0.0;
    double wall_seconds = 0.0;
    long peak_kb = 0;        // the tool
    long tree_peak_kb = 0;   // the tool or the encoder it ran, whichever is larger
};

// Runs the capture tool with args in a fresh directory, on one processor
// when asked, and reads its summary line. Without --seconds in args the
// capture lasts capture_seconds().
ToolFigures run_capture(const std::vector<std::string>& args, bool one_core) {
    ToolFigures f;
    char pattern[] = "/tmp/zl_bench_capture_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        f.error = "no temporary directory";
        return f;
    }
    const std::string dir = made;
    std::vector<std::string> all = {render_tool, "--data", data_dir};
    all.insert(all.end(), args.begin(), args.end());
    const double seconds = capture_seconds();
    const bool own_length = std::find(args.begin(), args.end(), "--seconds") != args.end();
    if (seconds > 0.0 && !own_length) all.insert(all.end(), {"--seconds", std::to_string(seconds)});
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string err_path = dir + "/err";

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (one_core) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        const int null_fd = ::open("/dev/null", O_RDWR);
        const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null_fd < 0 || err_fd < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(err_fd, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        f.error = "cannot start the capture tool";
        remove_tree(dir);
        return f;
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        const long kb = peak_kb(pid);
        if (kb > f.peak_kb) f.peak_kb = kb;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    f.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.tree_peak_kb = std::max(f.peak_kb, usage.ru_maxrss);
    const std::string err = read_file(err_path);
    remove_tree(dir);
    const size_t at = err.find(" s of show in ");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        f.error = "the capture failed: " + err.substr(err.size() > 300 ? err.size() - 300 : 0);
        return f;
    }
    const size_t begin = err.rfind(", ", at);
    f.show_seconds = std::atof(err.c_str() + (begin == std::string::npos ? 0 : begin + 2));
    f.ok = f.show_seconds > 0.0;
    if (!f.ok) f.error = "no show time in the summary: " + err;
    return f;
}

void BM_Capture(benchmark::State& state, std::vector<std::string> args, bool one_core, bool needs_ffmpeg) {
    if (::access(render_tool.c_str(), X_OK) != 0 || ::access((data_dir + "/zorbalux.xm").c_str(), R_OK) != 0) {
        state.SkipWithError("the capture tool or the default content is not built");
        return;
    }
    if (needs_ffmpeg && find_in_path("ffmpeg").empty()) {
        state.SkipWithError("no ffmpeg");
        return;
    }
    for (auto _ : state) {
        const ToolFigures f = run_capture(args, one_core);
        if (!f.ok) {
            state.SkipWithError(f.error.c_str());
            return;
        }
        state.SetIterationTime(f.wall_seconds);
        state.counters["show_seconds"] = f.show_seconds;
        state.counters["x_real_time"] = f.show_seconds / f.wall_seconds;
        state.counters["peak_MB"] = static_cast<double>(f.peak_kb) / 1024.0;
        state.counters["with_encoder_MB"] = static_cast<double>(f.tree_peak_kb) / 1024.0;
    }
}

BENCHMARK_CAPTURE(BM_Capture, png, std::vector<std::string>{"--png", "frames"}, false, false)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Capture, lossless_video, std::vector<std::string>{"--video", "show.mkv"}, false, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Capture, lossless_video_enlarged, std::vector<std::string>{"--enlarge", "--video", "show.mkv"},
                  false, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Capture, png_one_core, std::vector<std::string>{"--png", "frames"}, true, false)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Capture, lossless_video_one_core, std::vector<std::string>{"--video", "show.mkv"}, true, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ffmpeg run with args; its wall time and peak memory (kB).
bool run_ffmpeg(const std::vector<std::string>& args, double* wall, long* peak, std::string* error) {
    std::vector<std::string> all = {find_in_path("ffmpeg")};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd < 0) ::_exit(127);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        *error = "cannot start ffmpeg";
        return false;
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    *wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *peak = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "ffmpeg alone failed";
        return false;
    }
    return true;
}

// The tool's MP4 settings for the show's pictures in mode 3 (320 x 400,
// enlarged 5 x 3), reading the same raw pictures and samples the tool pipes
// to ffmpeg from files instead.
std::vector<std::string> mp4_alone_arguments(const std::string& pictures, const std::string& sound,
                                             const std::string& out) {
    FfmpegSink sink;
    sink.mp4 = true;
    sink.enlarge = true;
    sink.width = 320;
    sink.height = 400;
    sink.factors = {5, 3};
    sink.fps = 70;
    sink.rate = 44100;
    sink.target.kind = OutputKind::file;
    sink.temp = out;
    std::vector<std::string> a = ffmpeg_arguments(sink, 3);
    for (std::string& arg : a) {
        if (arg == "pipe:0") arg = "file:" + pictures;
        else if (arg == "pipe:3") arg = "file:" + sound;
    }
    return a;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// MP4 (1600 x 1200, the tool's H.264 settings) by the tool, end to end, and
// by ffmpeg alone from the raw pictures and sound of the same seconds, in turns
// (ZL_CAPTURE_ROUNDS, default 3); medians of each, and their ratio.
void BM_Mp4AgainstFfmpegAlone(benchmark::State& state) {
    if (::access(render_tool.c_str(), X_OK) != 0 || find_in_path("ffmpeg").empty()) {
        state.SkipWithError("the capture tool or ffmpeg is missing");
        return;
    }
    const char* rounds_text = std::getenv("ZL_CAPTURE_ROUNDS");
    const int rounds = std::max(1, rounds_text && *rounds_text ? std::atoi(rounds_text) : 3);
    char pattern[] = "/tmp/zl_bench_mp4_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string dir = made;
    // The pictures and sound once, untimed: a lossless capture unpacked to
    // raw files (37 MB a second of show), as the tool hands them to ffmpeg.
    const std::string source = dir + "/source.mkv";
    const std::string pictures = dir + "/pictures.bgr0";
    const std::string sound = dir + "/sound.s16le";
    const ToolFigures lossless = run_capture({"--video", source}, false);
    double unpack_wall = 0.0;
    long unpack_peak = 0;
    std::string unpack_error;
    if (!lossless.ok ||
        !run_ffmpeg({"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", source, "-map", "0:v", "-f",
                     "rawvideo", "-pix_fmt", "bgr0", "file:" + pictures, "-map", "0:a", "-f", "s16le", "-ar",
                     "44100", "-ac", "2", "file:" + sound},
                    &unpack_wall, &unpack_peak, &unpack_error)) {
        remove_tree(dir);
        state.SkipWithError(lossless.ok ? unpack_error.c_str() : lossless.error.c_str());
        return;
    }
    ::unlink(source.c_str());
    for (auto _ : state) {
        std::vector<double> tool_speed, alone_speed, tool_mb, encoder_mb, alone_mb;
        double tool_wall = 0.0;
        for (int round = 0; round < rounds; ++round) {
            const ToolFigures f = run_capture({"--video", "show.mp4"}, false);
            double wall = 0.0;
            long peak = 0;
            std::string error;
            if (!f.ok || !run_ffmpeg(mp4_alone_arguments(pictures, sound, dir + "/alone.mp4"), &wall, &peak, &error)) {
                remove_tree(dir);
                state.SkipWithError(f.ok ? error.c_str() : f.error.c_str());
                return;
            }
            tool_wall += f.wall_seconds;
            tool_speed.push_back(f.show_seconds / f.wall_seconds);
            tool_mb.push_back(static_cast<double>(f.peak_kb) / 1024.0);
            encoder_mb.push_back(static_cast<double>(f.tree_peak_kb) / 1024.0);
            alone_speed.push_back(lossless.show_seconds / wall);
            alone_mb.push_back(static_cast<double>(peak) / 1024.0);
        }
        state.SetIterationTime(tool_wall / rounds);
        state.counters["show_seconds"] = lossless.show_seconds;
        state.counters["x_real_time"] = median(tool_speed);
        state.counters["ffmpeg_alone_x_real_time"] = median(alone_speed);
        state.counters["vs_ffmpeg_alone"] = median(tool_speed) / median(alone_speed);
        state.counters["peak_MB"] = median(tool_mb);
        state.counters["with_encoder_MB"] = median(encoder_mb);
        state.counters["ffmpeg_alone_MB"] = median(alone_mb);
    }
    remove_tree(dir);
}
BENCHMARK(BM_Mp4AgainstFfmpegAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The engine alone, in this process (the show's state is program-wide: one
// capture per process, so this runs once).
uint64_t checksum = 0;

bool keep_frame(void*, int64_t, ScanoutPicture& picture, std::string*) {
    for (size_t i = 0; i < picture.pixels.size(); i += 61) checksum = checksum * 31 + picture.pixels[i];
    return true;
}

bool keep_audio(void*, int64_t, const float* stereo, size_t count, std::string*) {
    for (size_t i = 0; i < count * 2; i += 7) checksum += static_cast<uint64_t>(stereo[i] * 1e6f);
    return true;
}

// The music's length, which the tool captures when given no --seconds, or
// where an order begins in it.
double music_seconds(int order = -1) {
    const std::string bytes = read_file(data_dir + "/zorbalux.xm");
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr,
                                                                nullptr, nullptr, nullptr);
    if (!module) return 0.0;
    const double seconds = order >= 0 ? openmpt_module_set_position_order_row(module, order, 0)
                                      : openmpt_module_get_duration_seconds(module);
    openmpt_module_destroy(module);
    return seconds;
}

void BM_CaptureEngineOnly(benchmark::State& state) {
    const double seconds = capture_seconds() > 0.0 ? capture_seconds() : music_seconds();
    if (chdir(data_dir.c_str()) != 0 || !(seconds > 0.0)) {
        state.SkipWithError("the default content is not built");
        return;
    }
    for (auto _ : state) {
        CaptureSettings settings;
        settings.display_mode = 3;
        settings.fps = 70;
        settings.seconds = seconds;
        CaptureSinks sinks;
        sinks.frame = keep_frame;
        sinks.audio = keep_audio;
        const auto start = std::chrono::steady_clock::now();
        CaptureResult result = capture_run_quietly(settings, sinks);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(wall);
        const double captured = static_cast<double>(result.frames) / settings.fps;
        state.counters["show_seconds"] = captured;
        state.counters["x_real_time"] = captured / wall;
        benchmark::DoNotOptimize(checksum);
    }
}
BENCHMARK(BM_CaptureEngineOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Reaching order 26 (2:55 into the show) against capturing up to it. The
// reach is a capture that starts there: the show runs unseen from power-on,
// then a tenth of a second and the closing scene are recorded at one frame
// a second. The baselines capture from the beginning to the same moment at
// 70 frames a second, as PNG frames and (with ffmpeg) as lossless video.
// Measured in turns, so that all see the same load; the figures are the
// medians of three.
void BM_ReachOrder26AgainstCapturingToIt(benchmark::State& state) {
    if (::access(render_tool.c_str(), X_OK) != 0 || ::access((data_dir + "/zorbalux.xm").c_str(), R_OK) != 0) {
        state.SkipWithError("the capture tool or the default content is not built");
        return;
    }
    const std::string to_order = std::to_string(music_seconds(26));
    const std::vector<std::string> reach = {"--start-order", "26", "--seconds", "0.1", "--fps", "1", "--png", "f"};
    const std::vector<std::string> png = {"--seconds", to_order, "--png", "f"};
    const std::vector<std::string> video = {"--seconds", to_order, "--video", "show.mkv"};
    const bool with_video = !find_in_path("ffmpeg").empty();
    std::vector<double> reach_s, png_s, video_s;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            for (auto [args, into] : {std::pair{&reach, &reach_s}, {&png, &png_s}, {&video, &video_s}}) {
                if (args == &video && !with_video) continue;
                const ToolFigures f = run_capture(*args, false);
                if (!f.ok) {
                    state.SkipWithError(f.error.c_str());
                    return;
                }
                into->push_back(f.wall_seconds);
            }
        }
        state.SetIterationTime(median(reach_s));
    }
    state.counters["reach_s"] = median(reach_s);
    state.counters["capture_png_s"] = median(png_s);
    state.counters["ratio_to_png_capture"] = median(reach_s) / median(png_s);
    if (with_video) {
        state.counters["capture_video_s"] = median(video_s);
        state.counters["ratio_to_video_capture"] = median(reach_s) / median(video_s);
    }
}
BENCHMARK(BM_ReachOrder26AgainstCapturingToIt)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
