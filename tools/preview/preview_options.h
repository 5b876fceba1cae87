// The command line of zorbalux-preview.
#pragma once
#include <string>

struct PreviewOptions {
    int display_mode = 3;
    bool invert = false;
    double start = 0.0;
    std::string data_dir;      // the show's data (zorbalux.xm, zorbalux.rpk); "" the current directory
    std::string content_dir;   // or a content folder, built with forge and watched
    std::string control;       // a control script ("-" standard input): no window, no sound
    bool help = false;
    bool version = false;
};

bool parse_preview_options(int argc, char** argv, PreviewOptions* options, std::string* error);
std::string preview_usage();
