// What the preview can be asked to do, from its keys or from a control
// script: one command a line, such as "seek 1:35.5", "next", "step",
// "loop 40 41.5", "play 2", "shot frame.png".
#pragma once
#include <string>

enum class PreviewCommandKind {
    pause,        // pause
    resume,       // resume
    toggle,       // toggle: pause or go on
    step,         // step: one pass on, paused
    seek,         // seek TIME
    next,         // next: the start of the next order
    previous,     // previous: the start of the order shown, or of the one before at its start
    loop,         // loop FROM TO: play FROM to TO over and over
    loop_off,     // loop off
    play,         // play S: let S seconds of show go by (control scripts: their clock)
    shot,         // shot FILE: the picture shown, as a PNG enlarged to 4:3
    status,       // status: the status line on standard output
    await_change, // await-change: until the content folder has changed and been rebuilt (or failed)
    quit,         // quit
};

struct PreviewCommand {
    PreviewCommandKind kind = PreviewCommandKind::status;
    double seconds = 0.0;   // seek, play; loop: from
    double until = 0.0;     // loop: to
    std::string path;       // shot
};

// One line of a control script; blank lines and lines from '#' on are
// comments (false with an empty error). False with the reason otherwise.
bool parse_preview_command(const std::string& line, PreviewCommand* command, std::string* error);
