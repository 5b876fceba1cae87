#include "tools/render/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tools/lib/text_values.h"

const char* const render_usage =
    "Usage: zorbalux-render [-mN] [-r] [--fps N] [--seconds S] [--start-order N]\n"
    "                       [--data DIR] (--png DIR | --video FILE) [--wav FILE]\n"
    "\n"
    "Runs the show on a virtual clock and records what the monitor and the\n"
    "speakers would have shown and played, frame by frame.\n"
    "\n"
    "  -mN              display mode 0 to 8 (default 3):\n"
    "                     0 VBE 320x200 hi-colour     5 VBE 320x400 cinemascope\n"
    "                     1 fake hi-colour interlaced 6 VBE 8-bit monochrome dots\n"
    "                     2 fake hi-colour            7 Hercules graphics\n"
    "                     3 VBE 320x400 TV lines      8 no picture\n"
    "                     4 80x50 colour text\n"
    "  -r               exchange red and blue, as the intro's -r\n"
    "  --fps N          frames per second, 1 to 1000 (default 70)\n"
    "  --seconds S      press Escape after S seconds of show (default: the length\n"
    "                   of the music); the closing scene is recorded too\n"
    "  --start-order N  start the music at pattern order N\n"
    "  --data DIR       where zorbalux.xm and zorbalux.rpk are (default: here)\n"
    "  --png DIR        one PNG per frame, DIR/frame_000000.png on, at 4:3\n"
    "  --video FILE     encode with ffmpeg: FFV1 and FLAC in Matroska, or H.264\n"
    "                   and AAC when FILE ends in .mp4\n"
    "  --wav FILE       the sound as 16-bit stereo WAV\n"
    "  --help           this text\n"
    "  --version        the version\n";

namespace {

bool parse_seconds(const char* text, double* value) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (errno || *end || !std::isfinite(v) || v <= 0.0 || v > 86400.0) return false;
    *value = v;
    return true;
}

}  // namespace

bool parse_render_options(int argc, char** argv, RenderOptions* options, std::string* error) {
    RenderOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_inline = false;
        if (arg.rfind("--", 0) == 0) {
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_inline = true;
            }
        }
        auto take = [&](const char* name) -> bool {
            if (has_inline) return true;
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'm' || arg[1] == 'M') && arg.size() > 2 &&
                   arg[2] != '-') {
            if (!parse_whole_number(arg.substr(2), 0, 8, &number)) {
                *error = "display mode must be -m0 to -m8, not " + arg;
                return false;
            }
            o.display_mode = static_cast<int>(number);
        } else if (arg == "-r" || arg == "-R") {
            o.invert = true;
        } else if (arg == "--fps") {
            if (!take("--fps")) return false;
            if (!parse_whole_number(value, 1, 1000, &number)) {
                *error = "--fps must be a whole number from 1 to 1000, not '" + value + "'";
                return false;
            }
            o.fps = static_cast<int>(number);
        } else if (arg == "--seconds") {
            if (!take("--seconds")) return false;
            if (!parse_seconds(value.c_str(), &o.seconds)) {
                *error = "--seconds must be a number above 0 and at most 86400, not '" + value + "'";
                return false;
            }
        } else if (arg == "--start-order") {
            if (!take("--start-order")) return false;
            if (!parse_whole_number(value, 0, 255, &number)) {
                *error = "--start-order must be a pattern order from 0 to 255, not '" + value + "'";
                return false;
            }
            o.start_order = static_cast<int>(number);
        } else if (arg == "--data" || arg == "--png" || arg == "--video" || arg == "--wav") {
            if (!take(arg.c_str())) return false;
            if (value.empty()) {
                *error = arg + " needs a non-empty path";
                return false;
            }
            std::string* target = arg == "--data" ? &o.data_dir
                                  : arg == "--png" ? &o.png_dir
                                  : arg == "--video" ? &o.video_file
                                                     : &o.wav_file;
            if (!target->empty()) {
                *error = arg + " is given twice";
                return false;
            }
            *target = value;
        } else {
            *error = (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + arg + "'";
            return false;
        }
    }
    if (!o.help && !o.version) {
        if (o.png_dir.empty() == o.video_file.empty()) {
            *error = o.png_dir.empty() ? "give --png DIR or --video FILE" : "give only one of --png and --video";
            return false;
        }
        if (!o.video_file.empty() && o.video_file == o.wav_file) {
            *error = "--video and --wav name the same file";
            return false;
        }
    }
    *options = o;
    return true;
}
