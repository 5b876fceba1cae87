// The intro's command line: -c, -m# (0, 1, 2, 3 or 5) and -r, prefix '-' or
// '/', letters in either case.
#pragma once
#include <cstdint>

// What a command line asks for, read without acting on it.
struct IntroOptions {
    bool good = true;
    int manual_sound_setup = 0;
    uint8_t invert_colours = 0;
    bool mode_given = false;
    uint8_t display_mode = 0;   // the last -m#, when mode_given
};
IntroOptions intro_read_options(int argc, char** argv);

// Parses the switches into manual_sound_setup, video.display_mode and
// invert_colours. Returns true for a good command line; a bad one has had the
// help block printed and the caller ends with status 1.
bool intro_parse_options(int argc, char** argv);

// The help block: a newline, eight lines padded to 67 characters, a newline.
void intro_print_help();
