// The command line of zorbalux-render.
#pragma once
#include <string>

struct RenderOptions {
    int display_mode = 3;
    bool invert = false;
    int fps = 70;
    double seconds = 0.0;       // 0: the music's own length (from the start moment on)
    double start = -1.0;        // --start: the moment of the show the recording begins; -1 not given
    int start_order = -1;       // --start-order: the moment this order begins; -1 not given
    std::string data_dir;       // "" the current directory
    std::string png_dir;
    std::string video_file;
    std::string wav_file;
    bool check_flashes = false;   // --check-flashes: measure the flashes, write nothing
    bool strict = false;          // --strict: too many flashes is an error
    bool enlarge = false;       // --enlarge: lossless video at the PNG frames' 4:3 size
    bool help = false;
    bool list_modes = false;   // --list-modes
    bool version = false;
};

// Fills options from argv; false with the reason in error.
bool parse_render_options(int argc, char** argv, RenderOptions* options, std::string* error);

// The --help text; its list of display modes is read from the mode table.
std::string render_usage();
// The --list-modes text: "number caption" a line, by number.
std::string render_mode_list();
