// The preview's player: the show run by the capture engine one pass per
// refresh (70 a second), its pictures and sound held in a short queue and
// shown in step with the clock of the front end that plays them (the
// window's sound device, the wall clock, or a control script's own).
// Seeking forward runs the show on unseen; seeking back, looping and
// reloading end the run and start the show again from power-on, held back
// up to the moment, so every landing is the frame a straight run shows then.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/scanout.h"
#include "tools/lib/show_timing.h"
#include "tools/preview/preview_commands.h"

// The picture shown now, with the music position the pass that drew it read.
struct PreviewShown {
    bool any = false;
    int64_t frame = 0;   // of the whole show: the screen at frame / 70 s
    uint32_t order = 0;
    uint32_t row = 0;
    ScanoutPicture picture{0, 0, {}};
};

// What plays the show: polled while the show waits, and the sound device
// (all null: no sound, and time goes by the clock named in the setup).
struct PreviewFront {
    void* context = nullptr;
    // Reads input (calling preview_command) and shows preview_shown() when it
    // changed. Called again and again while the show waits.
    void (*poll)(void* context) = nullptr;
    void (*sound_clear)(void* context) = nullptr;   // drops what is queued, keeps the device as it is
    void (*sound_queue)(void* context, const float* stereo, size_t frames) = nullptr;
    void (*sound_pause)(void* context, bool paused) = nullptr;
    // Sample frames heard since the last clear (the device's latency left out).
    int64_t (*sound_heard)(void* context) = nullptr;
};

enum class PreviewClock {
    script,   // moves only by commands (play, step, seek): control scripts and tests
    wall,     // real time, or the sound device's when the front has one
};

struct PreviewSetup {
    int display_mode = 3;
    bool invert = false;
    double start = 0.0;
    PreviewClock clock = PreviewClock::wall;
    PreviewFront front;
    std::vector<OrderTime> orders;   // the timeline: every order's start, as the music times it
    int mixing_rate = 44100;
};

// Runs the show from the start moment until a quit command; each run begins
// in the current directory (which the reload changes between runs). Returns
// the status of the last run (0 after a quit).
int preview_run(const PreviewSetup& setup);

// A command from the front end, done at once or (play, step, seek) as the
// show gets there.
void preview_command(const PreviewCommand& command);
// Ends the run and starts the show again at the moment shown, in the current
// directory (the reload, after the front changed to the new content).
void preview_restart_here();

// A new timeline (the reloaded content's music).
void preview_set_orders(const std::vector<OrderTime>& orders);
const std::vector<OrderTime>& preview_orders();

const PreviewShown& preview_shown();
bool preview_paused();
// Whether the last command has been carried out (a script's next line may come).
bool preview_settled();
// "order 12  row 5  1:07.70  fourth" with "  paused" and "  loop 0:40.00-0:41.50".
std::string preview_status_line();
// The moment of a frame as M:SS.ss.
std::string preview_time_text(double seconds);
// Where the loop is, -1 when off.
double preview_loop_from();
double preview_loop_to();
