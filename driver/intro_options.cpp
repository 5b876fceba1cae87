#include "driver/intro_options.h"

#include <cstdio>
#include <cstdlib>

#include "framework/music.h"
#include "scenes/show_state.h"
#include "video/display_modes.h"

void intro_print_help() {
    static const char* const lines[] = {
        "        <-c>  : Sound card manual configuration",
        "        <-m#> : Video mode",
        "                   3 - Vesa 2.0 320x400x16 TV Mode (default)",
        "                   0 - Vesa 2.0 320x200x16",
        "                   5 - Vesa 2.0 320x400x16 Cinamascope",
        "                   1 - X-Mode Interlaced Fake 320x400x8",
        "                   2 - X-Mode Non-Interlaced Fake 320x400x8",
        "        <-r>  : RGB invert",
    };
    std::printf("\n");
    for (const char* line : lines) std::printf("%-67s\n", line);
    std::printf("\n");
    std::fflush(stdout);
}

bool intro_parse_options(int argc, char** argv) {
    bool good = true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') break;   // also ends at an empty argument
        char letter = arg[1];
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        switch (letter) {
        case 'c':
            manual_sound_setup = 1;
            break;
        case 'r':
            invert_colours = 1;
            break;
        case 'm': {
            // atoi-style: white space, one sign, digits; low 8 bits kept.
            uint8_t mode = static_cast<uint8_t>(std::strtol(arg + 2, nullptr, 10));
            video.display_mode = mode;
            if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 5) good = false;
            break;
        }
        default:
            good = false;
            break;
        }
    }
    if (!good) intro_print_help();
    return good;
}
