/*
 * Turns the command line into settings in two steps: one pass fills an IntroOptions record and
 * touches no shared setting, the other copies what was asked for into the globals. The reading
 * step can therefore be run on its own, ahead of the real parse, without side effects.
 */
#include "driver/intro_options.h"

#include <cstdio>
#include <cstdlib>

#include "framework/music.h"
#include "scenes/show_state.h"
#include "video/display_modes.h"

void intro_print_help() {
    std::printf("\n");
    std::printf("%-67s\n", "        <-c>  : Sound card manual configuration");
    std::printf("%-67s\n", "        <-m#> : Video mode");
    for (int i = 0; i < display_mode_count; ++i)
        if (const char* line = display_mode_table[i].help_line) std::printf("                   %-48s\n", line);
    std::printf("%-67s\n", "        <-r>  : RGB invert");
    std::printf("\n");
    std::fflush(stdout);
}

IntroOptions intro_read_options(int argc, char** argv) {
    IntroOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') break;   // also ends at an empty argument
        char letter = arg[1];
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        switch (letter) {
        case 'c':
            options.manual_sound_setup = 1;
            break;
        case 'r':
            options.invert_colours = 1;
            break;
        case 'm': {
            // atoi-style: white space, one sign, digits; low 8 bits kept.
            uint8_t mode = static_cast<uint8_t>(std::strtol(arg + 2, nullptr, 10));
            // The cast wraps the number: -m259 gives 259 - 256 = 3, and -m without digits gives 0.
            options.display_mode = mode;
            options.mode_given = true;
            const DisplayMode* entry = find_display_mode(mode);
            if (!entry || !entry->offered) options.good = false;
            break;
        }
        default:
            // An unknown letter does not stop the loop, so later switches are still recorded.
            options.good = false;
            break;
        }
    }
    return options;
}

bool intro_parse_options(int argc, char** argv) {
    const IntroOptions options = intro_read_options(argc, argv);
    // An absent switch leaves its global alone, so the defaults must be set before this call.
    if (options.manual_sound_setup) manual_sound_setup = 1;
    if (options.invert_colours) invert_colours = 1;
    if (options.mode_given) video.display_mode = options.display_mode;
    if (!options.good) intro_print_help();
    return options.good;
}
