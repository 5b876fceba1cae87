// The framework's general option parser: -p player, -c sound set-up, -v volume,
// -x/-y resolution, -m display mode; anything else shows the help block.
#include "driver/framework_options.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "framework/framework.h"
#include "framework/music.h"
#include "raster/geometry.h"
#include "video/display_modes.h"

namespace {

const char* const help_lines[] = {
    "        <-p#> : Music player (0-Midas,1-IMS)",
    "        <-c#> : Sound card manual configuration (0-No,1-Yes)",
    "        <-v#> : Volume (0..63)",
    "        <-x#> : X resolution",
    "        <-y#> : Y resolution",
    "        <-m#> : Video mode (0-Vesa2.0,1-Fake,2-FakeTV,3-Vesa2.0TV,",
    "                            4-Textmode(50 lines),5-Cinemascope(vesa 2.0),",
    "                            6-Monochrome(vesa2.0),7-HGA(Hercules Graphics),",
    "                            8-Vesa1.2)",
    "       Defaults: -p1 -c0 -v63 -x320 -y200 -m0",
};

void print_help() {
    std::printf("\n");
    for (const char* line : help_lines) std::printf("%-76s\n", line);
    std::printf("\n");
}

[[noreturn]] void bad_option() {
    print_help();
    if (music_loaded) music_stop();
    exit_with_code(1517);
    std::exit(1);   // exit_with_code with a non-zero code does not return
}

// The decimal number after the letter; 0 when there is none. Saturates
// instead of overflowing.
int32_t switch_value(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A side of the screen: positive, and small enough that the frame sizes in
// bytes (signed 32-bit) cannot overflow.
constexpr int32_t max_resolution = 16384;
int32_t resolution(int32_t value) {
    if (value < 1 || value > max_resolution) bad_option();
    return value;
}

}  // namespace

int framework_options(int argc, char** argv) {
    if (argc < 2) return 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') break;
        // The letter first: a lone prefix has no value to read after it.
        const int letter = std::tolower(static_cast<unsigned char>(arg[1]));
        if (letter == 0) bad_option();
        const int32_t value = switch_value(arg + 2);
        switch (letter) {
            case 'p': framework_config.player = value; break;
            case 'c': manual_sound_setup = value; break;
            case 'v': framework_config.volume = value; break;
            case 'x': geometry.width = resolution(value); break;
            case 'y': geometry.height = resolution(value); break;
            case 'm': video.display_mode = static_cast<uint8_t>(value); break;
            default: bad_option();
        }
    }
    set_geometry(geometry.width, geometry.height, 2);
    return 1;
}
