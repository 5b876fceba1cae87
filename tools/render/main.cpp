// zorbalux-render: records the show as PNG frames or a video, and its sound.
#include <libopenmpt/libopenmpt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/machine.h"
#include "tools/lib/tool_cli.h"
#include "tools/render/capture.h"
#include "tools/render/console_capture.h"
#include "tools/render/ffmpeg_sink.h"
#include "tools/render/flash_meter.h"
#include "tools/render/interrupt.h"
#include "tools/render/output_files.h"
#include "tools/render/output_target.h"
#include "tools/render/png_frames.h"
#include "tools/render/progress.h"
#include "tools/render/render_options.h"
#include "tools/render/wav_writer.h"

namespace {

// One rate for the capture, the WAV and ffmpeg's sound input, so that the same samples suit all of
// them.
constexpr int mixing_rate = 44100;

struct Outputs {
    PngFrames png;
    bool use_png = false;
    FfmpegSink video;
    bool use_video = false;
    WavWriter wav;
    bool use_wav = false;
    FlashMeter flashes;
    bool use_flashes = false;
};

// Program-wide because stop_workers, an exit handler, takes no argument; the sink callbacks use it
// too and ignore their context.
Outputs outputs;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "\nzorbalux-render: %s\n", message.c_str());
    std::exit(1);   // the exit handlers remove unfinished files
}

[[noreturn]] void fail_sink(void*, const std::string& message) { die(message); }

bool on_frame(void*, int64_t n, ScanoutPicture& picture, std::string* error) {
    if (outputs.use_flashes) {
        flash_meter_add(&outputs.flashes, picture.pixels.data(), picture.width, picture.height);
        return true;
    }
    if (outputs.use_png) return png_frames_write(&outputs.png, n, picture, error);
    return !outputs.use_video || ffmpeg_frame(&outputs.video, picture, error);
}

// Before the clean-up removes unfinished files: no worker may still make one.
void stop_workers() { png_frames_stop(&outputs.png); }

// count is in stereo pairs: for a count of 630, ffmpeg_audio converts 1260 floats into 2520 bytes.
// The WAV and the video can both take the same samples, and the first failure ends the call.
bool on_audio(void*, int64_t, const float* stereo, size_t count, std::string* error) {
    if (outputs.use_wav && !wav_write(&outputs.wav, stereo, count, error)) return false;
    if (outputs.use_video && !ffmpeg_audio(&outputs.video, stereo, count, error)) return false;
    return true;
}

void on_progress(void*, int64_t frames, double seconds) { progress_update(frames, seconds); }

struct ModuleFacts {
    int orders = 0;
    double seconds = 0.0;         // one pass of the music, from order 0 to the end
    double order_start = 0.0;     // where the start order begins in it
};

bool read_module(const std::string& path, int start_order, ModuleFacts* facts, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        *error = "cannot read " + path;
        return false;
    }
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore, nullptr,
                                                                nullptr, nullptr, nullptr);
    if (!module) {
        *error = path + " is not a music module the player accepts";
        return false;
    }
    facts->orders = openmpt_module_get_num_orders(module);
    if (start_order >= 0 && start_order < facts->orders)
        facts->order_start = openmpt_module_set_position_order_row(module, start_order, 0);
    facts->seconds = openmpt_module_get_duration_seconds(module);
    openmpt_module_destroy(module);
    return true;
}

std::string format_seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

bool is_file(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    machine_power_on();
    RenderOptions options;
    std::string error;
    if (!parse_render_options(argc, argv, &options, &error)) return tool_usage_error("zorbalux-render", error);
    if (options.help || options.version || options.list_modes) {
        if (options.help) std::fputs(render_usage().c_str(), stdout);
        else if (options.list_modes) std::fputs(render_mode_list().c_str(), stdout);
        else std::printf("%s\n", tool_version_line("zorbalux-render").c_str());
        return 0;
    }
    outputs_install_cleanup();
    std::atexit(stop_workers);   // runs before the clean-up, registered earlier
    capture_catch_interrupts();

    // Output paths are taken from where the tool was started.
    const std::string png_dir = absolute_path(options.png_dir);
    const std::string video_file = absolute_path(options.video_file);
    const std::string wav_file = absolute_path(options.wav_file);

    // Where the files go is settled before anything is captured: a
    // directory is refused, links are followed, devices and pipes kept.
    OutputTarget video_target, wav_target;
    if (!video_file.empty() && !resolve_output_target(video_file, &video_target, &error)) die(error);
    if (!wav_file.empty() && !resolve_output_target(wav_file, &wav_target, &error)) die(error);
    if (!video_file.empty() && !wav_file.empty() && video_target.path == wav_target.path &&
        video_target.kind == OutputKind::file)
        die("--video and --wav lead to the same file (" + video_target.path + ")");
    if (!video_file.empty() &&
        !ffmpeg_prepare(&outputs.video, video_target, options.fps, mixing_rate, options.enlarge, &error))
        die(error);
    outputs.use_video = !video_file.empty();

    if (!options.data_dir.empty() && ::chdir(options.data_dir.c_str()) != 0)
        die("cannot enter " + options.data_dir + ": " + std::strerror(errno));
    const std::string where = options.data_dir.empty() ? "the current directory" : options.data_dir;
    for (const char* name : {"zorbalux.xm", "zorbalux.rpk"})
        if (!is_file(name))
            die(std::string("no ") + name + " in " + where +
                " (run in the directory with the show's data, or give --data DIR)");
    ModuleFacts module;
    if (!read_module("zorbalux.xm", options.start_order, &module, &error)) die(error);
    if (options.start_order >= module.orders)
        die("--start-order " + std::to_string(options.start_order) + " is past the music's last order (" +
            std::to_string(module.orders - 1) + ")");
    // --start-order N: the moment order N begins when the music plays from
    // the start, which is where the show's music begins.
    const double start = options.start_order >= 0 ? module.order_start : std::max(0.0, options.start);
    const double seconds = options.seconds > 0.0 ? options.seconds : module.seconds - start;
    if (!(seconds > 0.0)) {
        if (start > 0.0)
            die("--start " + format_seconds(start) + " is at or past the music's end (" +
                format_seconds(module.seconds) + "); give --seconds");
        die("the music has no length to capture; give --seconds");
    }

    if (!png_dir.empty() && !png_frames_open(&outputs.png, png_dir, 0, &error)) die(error);
    outputs.use_png = !png_dir.empty();
    if (!wav_file.empty() && !wav_open(&outputs.wav, wav_target, mixing_rate, &error)) die(error);
    outputs.use_wav = !wav_file.empty();
    outputs.use_flashes = options.check_flashes;
    outputs.flashes.fps = options.fps;

    console_init();
    console_hold();
    progress_start(seconds, options.fps);

    CaptureSettings settings;
    settings.display_mode = options.display_mode;
    settings.invert = options.invert;
    settings.fps = options.fps;
    settings.seconds = seconds;
    settings.start = start;
    settings.mixing_rate = mixing_rate;
    CaptureSinks sinks;
    sinks.frame = on_frame;
    sinks.audio = on_audio;
    sinks.progress = on_progress;
    sinks.fail = fail_sink;
    CaptureResult result = capture_run(settings, sinks);
    // The progress line ends before the intro's console lines follow it.
    progress_finish(result.frames, static_cast<double>(result.frames) / options.fps);
    console_release();

    if (result.status != 0) die("the show ended with status " + std::to_string(result.status));
    if (result.frames == 0) die("the show presented no frame; nothing was captured");
    // Every output is complete before any is put in place: a failure of one
    // (a full disk, a device that takes nothing, an interrupt while a pipe
    // waits for its reader) still removes all of them, frames included. The
    // sound into a device or pipe goes first, as it cannot be taken back.
    if (outputs.use_png && !png_frames_finish(&outputs.png, &error)) die(error);
    if (outputs.use_video && !ffmpeg_finish(&outputs.video, &error)) die(error);
    if (outputs.use_wav && !wav_finish(&outputs.wav, &error)) die(error);
    if (outputs.use_flashes) {
        bool too_many = false;
        // A capture from a later start measures the whole show's pictures
        // from its first frame on: the times are the whole show's.
        const double first = static_cast<double>(capture_first_frame()) / options.fps;
        std::printf("zorbalux-render: %s", flash_report(outputs.flashes, first, &too_many).c_str());
        if (too_many && options.strict) die("more than three flashes in one second, and --strict");
        if (too_many) std::fprintf(stderr, "zorbalux-render: warning: more than three flashes in one second\n");
    }
    if (outputs.use_wav && !wav_commit(&outputs.wav, &error)) die(error);
    if (outputs.use_video && !ffmpeg_commit(&outputs.video, &error)) die(error);
    if (outputs.use_png) png_frames_keep(&outputs.png);
    return 0;
}
