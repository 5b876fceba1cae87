// The capture engine: runs the intro's own main program on the headless host,
// one pass per monitor refresh as it runs live, and hands the sinks the
// picture the monitor shows at every n / fps seconds and the sound of each
// frame's interval. Time is virtual, so a capture is exact and as fast as the
// machine allows; a capture that starts later in the show gets there by
// running the show unseen from power-on. One capture per process: the show's
// state is program-wide.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/scanout.h"

struct CaptureSettings {
    int display_mode = 3;     // 0 to 8
    bool invert = false;      // the intro's -r
    int fps = 70;
    // The moment of the show the recording begins. The show runs from
    // power-on to it with nothing scanned out, encoded or written, so frame k
    // is frame round(start x fps) + k of the recording of the whole show, and
    // its sound the same samples.
    double start = 0.0;
    double seconds = 0.0;     // Escape is pressed this long after the start
    int mixing_rate = 44100;
};

struct CaptureSinks {
    void* context = nullptr;
    // Frame n: the picture shown at t = n / fps (counted from the start
    // frame), scanned out straight into picture; the sink may take its pixels
    // (leaving a buffer of its own for the next frame). False stops the capture.
    bool (*frame)(void* context, int64_t n, ScanoutPicture& picture, std::string* error) = nullptr;
    // The stereo samples of frame n's interval, interleaved left/right.
    bool (*audio)(void* context, int64_t n, const float* stereo, size_t count, std::string* error) = nullptr;
    // Frames done and the virtual time reached, now and then.
    void (*progress)(void* context, int64_t frames, double seconds) = nullptr;
    // A sink failed: reports and ends the process (must never return).
    void (*fail)(void* context, const std::string& message) = nullptr;
};

struct CaptureResult {
    int status = 0;          // what intro_main returned
    int64_t frames = 0;      // frames recorded (from the start frame on)
    int64_t samples = 0;
    double seconds = 0.0;    // virtual time when the show ended
};

// The intro is called with argv[0] "zorbalux" and, for the intro's own modes,
// -mN (and -r); other modes are set by capture_before_display.
CaptureResult capture_run(const CaptureSettings& settings, const CaptureSinks& sinks);

// While a capture runs (called from a sink): frames before the moment (of
// the whole show) are passed over unseen and their sound dropped, as before
// the start; a moment already passed changes nothing. Frame numbers still
// count from the start frame.
void capture_skip_to(double moment);
// Ends the run early: Escape is pressed now and nothing more is taken or
// handed over; capture_run returns once the show has ended.
void capture_stop();
// The whole show's number of the run's frame 0: round(start x fps).
int64_t capture_first_frame();

// The display-mode override while the capture runs: right before the intro
// sets its display mode, puts the chosen mode in place (also those the
// intro's command line does not offer).
void capture_before_display();
