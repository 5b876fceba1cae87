/*
 * Turns the command line into a RenderOptions and builds the help and mode list texts. Parsing has
 * two stages: a loop reads the arguments one by one and checks each value's own form and range,
 * then the options are checked against each other, since their order on the line is free. The mode
 * texts, the help and the -m error all draw on the same sorted view of the display mode table, so
 * a mode added to the table appears in them without a change here.
 */
#include "tools/render/render_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/lib/text_values.h"
#include "video/display_modes.h"

namespace {

// The display modes by number, with the lowest and highest.
std::vector<const DisplayMode*> modes_by_number() {
    std::vector<const DisplayMode*> modes;
    for (int i = 0; i < display_mode_count; ++i) modes.push_back(&display_mode_table[i]);
    // Just the pointers are sorted; the table keeps its own order, which other code may index.
    std::sort(modes.begin(), modes.end(),
              [](const DisplayMode* a, const DisplayMode* b) { return a->number < b->number; });
    return modes;
}

std::string mode_range() {
    const std::vector<const DisplayMode*> modes = modes_by_number();
    // Needs at least one mode in the table, as front and back of an empty vector are undefined.
    return std::to_string(modes.front()->number) + " to " + std::to_string(modes.back()->number);
}

}  // namespace

std::string render_usage() {
    std::string text =
        "Usage: zorbalux-render [-mN] [-r] [--fps N] [--seconds S]\n"
        "                       [--start TIME | --start-order N] [--data DIR]\n"
        "                       (--png DIR | --video FILE [--enlarge]) [--wav FILE]\n"
        "       zorbalux-render [-mN] [-r] [--seconds S] [--start TIME | --start-order N]\n"
        "                       [--data DIR] --check-flashes [--strict]\n"
        "\n"
        "Runs the show on a virtual clock and records what the monitor and the\n"
        "speakers would have shown and played, frame by frame.\n"
        "\n";
    text += "  -mN              display mode " + mode_range() + " (default 3):\n";
    // The modes in two columns, by number down the first column, then the second.
    const std::vector<const DisplayMode*> modes = modes_by_number();
    // Rounded up, so an odd count leaves the extra mode in the first column: 7 modes give 4 rows,
    // with modes 0 to 3 on the left and 4 to 6 on the right.
    const size_t rows = (modes.size() + 1) / 2;
    for (size_t row = 0; row < rows; ++row) {
        std::string left = std::to_string(modes[row]->number) + " " + modes[row]->caption;
        std::string line = "                     " + left;
        // With an odd count the last row has no right-hand partner, and reading one would run past
        // the end.
        if (row + rows < modes.size()) {
            // Pads the left entry to 28 characters: one of 20 gets 8 spaces. An entry of 28 or
            // more still gets one space, and the test also keeps the unsigned subtraction from
            // wrapping round.
            line += std::string(left.size() < 28 ? 28 - left.size() : 1, ' ');
            line += std::to_string(modes[row + rows]->number) + " " + modes[row + rows]->caption;
        }
        text += line + "\n";
    }
    text +=
        "  -r               exchange red and blue, as the intro's -r\n"
        "  --fps N          frames per second, 1 to 1000 (default 70)\n"
        "  --seconds S      press Escape after S seconds of show (default: the rest\n"
        "                   of the music); the closing scene is recorded too\n"
        "  --start TIME     record from this moment of the show, seconds or M:SS.s:\n"
        "                   the show runs from power-on to it unseen, so frame k is\n"
        "                   frame round(TIME x fps) + k of the whole show\n"
        "  --start-order N  record from the moment pattern order N begins in the\n"
        "                   whole show (its first play, as the music times it)\n"
        "  --data DIR       where zorbalux.xm and zorbalux.rpk are (default: here)\n"
        "  --png DIR        one PNG per frame, DIR/frame_000000.png on, at 4:3\n"
        "  --video FILE     encode with ffmpeg: FFV1 and FLAC in Matroska, the screen's\n"
        "                   own pixels marked for showing at 4:3; or H.264 and AAC,\n"
        "                   enlarged to 4:3, when FILE ends in .mp4\n"
        "  --enlarge        with --video, enlarge the Matroska picture to 4:3 as the\n"
        "                   PNG frames are (a larger file, about 3 x slower to encode)\n"
        "  --wav FILE       the sound as 16-bit stereo WAV\n"
        "  --check-flashes  measure the show for flashes (the three-flashes rule,\n"
        "                   general and red) at every refresh and report the worst\n"
        "                   one-second stretches; more than three a second warns\n"
        "  --strict         with --check-flashes, more than three a second is an error\n"
        "  --list-modes     the display modes, one \"number caption\" a line\n"
        "  --help           this text\n"
        "  --version        the version\n";
    return text;
}

std::string render_mode_list() {
    std::string text;
    for (const DisplayMode* mode : modes_by_number())
        text += std::to_string(mode->number) + " " + mode->caption + "\n";
    return text;
}

namespace {

// Accepts a finite number above 0 and up to 86400, one day, with nothing after it: "12.5" passes,
// "12s" and "0" do not. Zero is refused because RenderOptions uses it for the music's own length.
// The value is left alone on failure.
bool parse_seconds(const char* text, double* value) {
    if (!text || !*text) return false;
    // strtod sets errno on a range error but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // strtod also reads "inf" and "nan" without an error, so these need the isfinite test.
    if (errno || *end || !std::isfinite(v) || v <= 0.0 || v > 86400.0) return false;
    *value = v;
    return true;
}

}  // namespace

bool parse_render_options(int argc, char** argv, RenderOptions* options, std::string* error) {
    // Filled as a local copy and handed over at the very end, so a failed parse leaves the
    // caller's options untouched.
    RenderOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_inline = false;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first equals sign, so a value may hold more of them: "--wav=a=b.wav"
            // gives the name "--wav" and the value "a=b.wav".
            size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                has_inline = true;
            }
        }
        // Gets the value of an option, either the part after the equals sign or the next argument.
        // Taking the next one advances i, so the loop does not read it again as an option. It is
        // taken whatever it looks like, even with a leading dash.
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
            // Recorded without ending the loop, so a wrong argument later on the line is still
            // reported.
            o.help = true;
        } else if (arg == "--list-modes") {
            o.list_modes = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'm' || arg[1] == 'M') && arg.size() > 2 &&
                   arg[2] != '-') {
            // The range has to be checked before the cast to uint8_t: 259 would otherwise wrap to
            // 3 and pick a valid mode. A number within range must also be in the table.
            if (!parse_whole_number(arg.substr(2), 0, 255, &number) ||
                !find_display_mode(static_cast<uint8_t>(number))) {
                const std::vector<const DisplayMode*> modes = modes_by_number();
                *error = "display mode must be -m" + std::to_string(modes.front()->number) + " to -m" +
                         std::to_string(modes.back()->number) + ", not " + arg;
                return false;
            }
            o.display_mode = static_cast<int>(number);
        } else if (arg == "--check-flashes") {
            o.check_flashes = true;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "--enlarge") {
            o.enlarge = true;
        } else if (arg == "-r" || arg == "-R") {
            o.invert = true;
        } else if (arg == "--fps") {
            if (!take("--fps")) return false;
            if (!parse_whole_number(value, 1, 1000, &number)) {
                *error = "--fps must be a whole number from 1 to 1000, not '" + value + "'";
                return false;
            }
            // A number option given again replaces the earlier value: "--fps 30 --fps 60" leaves
            // 60. The path options below refuse a repeat instead.
            o.fps = static_cast<int>(number);
        } else if (arg == "--seconds") {
            if (!take("--seconds")) return false;
            if (!parse_seconds(value.c_str(), &o.seconds)) {
                *error = "--seconds must be a number above 0 and at most 86400, not '" + value + "'";
                return false;
            }
        } else if (arg == "--start") {
            if (!take("--start")) return false;
            if (!parse_show_time(value, &o.start)) {
                *error = "--start must be seconds or M:SS.s from 0 to 86400, not '" + value + "'";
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
            // An empty path means "not given" in the checks below, so it cannot be accepted as a
            // value.
            if (value.empty()) {
                *error = arg + " needs a non-empty path";
                return false;
            }
            // The four path options share one set of checks; this picks the field that the option
            // fills.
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
    // Requests for help, the mode list or the version skip the checks between options, so they
    // work without an output being named.
    if (!o.help && !o.list_modes && !o.version && o.check_flashes) {
        if (!o.png_dir.empty() || !o.video_file.empty() || !o.wav_file.empty()) {
            *error = "--check-flashes measures only: give no --png, --video or --wav";
            return false;
        }
        // Replaces a rate given with --fps, which has no effect on the measurement.
        o.fps = 70;   // every refresh of the monitor
    } else if (!o.help && !o.list_modes && !o.version) {
        if (o.strict) {
            *error = "--strict is for --check-flashes";
            return false;
        }
        // The two are equal when both paths are missing or both are given, and each case is an
        // error; the message then tells them apart.
        if (o.png_dir.empty() == o.video_file.empty()) {
            *error = o.png_dir.empty() ? "give --png DIR or --video FILE" : "give only one of --png and --video";
            return false;
        }
        // Unset values are -1, so a start of 0 or order 0 counts as given.
        if (o.start >= 0.0 && o.start_order >= 0) {
            *error = "give only one of --start and --start-order";
            return false;
        }
        if (o.enlarge && o.video_file.empty()) {
            *error = "--enlarge is for --video (PNG frames are always enlarged)";
            return false;
        }
        // The names are compared as typed. The test for a video comes first because in a PNG
        // capture without sound both names are empty and would match.
        if (!o.video_file.empty() && o.video_file == o.wav_file) {
            *error = "--video and --wav name the same file";
            return false;
        }
    }
    *options = o;
    return true;
}
