// Host selection and the calls every back end shares: time, input pumping,
// showing a picture, and the service hook that drives them.
#include "host/host.h"

#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "machine/cpu.h"
#include "host/headless_host.h"
#include "host/host_internal.h"
#include "host/terminal_display.h"
#ifdef __EMSCRIPTEN__
#include "host/web_host.h"
#endif
#include "machine/host_table.h"
#include "machine/pause.h"
#include "machine/scanout.h"

namespace {

using Clock = std::chrono::steady_clock;

// A wait point on an interactive host (a loop waiting for time or a key)
// sleeps this long rather than spinning.
constexpr double wait_nap = 0.001;
// While paused the host's keys are read this often (seconds).
constexpr double pause_nap = 0.01;

struct HostState {
    bool opened = false;
    HostKind kind = HostKind::headless;
    Clock::time_point start;
    double next_poll = 0.0;   // the window or terminal is polled once per monitor refresh
    double show_seconds = 0.0;   // how long showing a picture takes, smoothed
    // The Pause key: host time leaves out the pauses (seconds of the host's
    // own clock), the one going on from when it began.
    double paused_total = 0.0;
    double pause_began = 0.0;
};

// Each show's duration counts one part in this many of the smoothed one.
constexpr double show_smoothing = 16.0;

HostState host;

#ifndef __EMSCRIPTEN__
bool display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
#endif

void deliver_window_events() { host_deliver_key_events(host_time_seconds()); }

// The three back ends as one table: how each opens, closes, takes input,
// shows a picture, keeps time and serves a service point.
struct HostBackEnd {
    HostKind kind;
    const char* name;                 // as ZL_HOST names it
    bool (*open)();
    void (*close)();
    void (*pump)();
    void (*show)(const uint32_t* pixels, int width, int height);
    double (*time)();                 // null: wall-clock time since the host opened
    void (*service)(ServicePoint where);
    double (*display_delay)(double refresh_at);   // null: how long show takes
};

bool headless_back_end_open() {
    headless_open();
    return true;
}

void headless_back_end_pump() {
    // Asked from inside an interrupt handler that waits for a further
    // byte (the program stands still): let virtual time pass meanwhile.
    if (!interrupts_enabled()) headless_advance_wait();
    headless_pump();
}

void headless_back_end_service(ServicePoint where) { headless_service(static_cast<uint8_t>(where)); }

#ifndef __EMSCRIPTEN__
// Reading the window system or the terminal costs system calls, and service
// points come thousands of times a second: once per monitor refresh.
bool poll_due() {
    const double now = host_time_seconds();
    if (now < host.next_poll) return false;
    host.next_poll = now + monitor_refresh_interval;
    return true;
}

void window_pump() {
    if (poll_due()) sdl_host_pump();
    deliver_window_events();
}

void terminal_close() {
    terminal_display_close();
    terminal_keys_close();
}

void terminal_pump() {
    if (poll_due()) terminal_keys_pump();
    deliver_window_events();
}

#endif

// The host's own clock: seconds since it opened, pauses included.
double raw_time();

// Paused: the program stands here, reading only the host's own keys, until
// the Pause key comes again.
void stand_paused() {
    while (machine_paused()) {
#ifndef __EMSCRIPTEN__
        if (host.kind == HostKind::window) sdl_host_pump();
        else if (host.kind == HostKind::terminal) terminal_keys_pump();
#endif
        host_wait_until(host_time_seconds() + pause_nap);
    }
}

// Window and terminal: key events go over one per presented frame.
void interactive_service(ServicePoint where) {
    stand_paused();
    if (where == ServicePoint::frame) host_key_events_frame_presented();
    host_pump_events();
    if (where == ServicePoint::wait) host_wait_until(host_time_seconds() + wait_nap);
}

#ifdef __EMSCRIPTEN__
// The page: the canvas and the page's keys, wall-clock time from the browser.
void web_pump() { deliver_window_events(); }

void web_service(ServicePoint where) {
    interactive_service(where);
    web_host_service(where);
}

const HostBackEnd back_ends[] = {
    {HostKind::headless, "headless", headless_back_end_open, nullptr, headless_back_end_pump, headless_show,
     headless_time, headless_back_end_service, headless_display_delay},
    {HostKind::web, "web", web_host_open, web_host_close, web_pump, web_host_show, web_host_time, web_service,
     web_host_display_delay},
};
#else
const HostBackEnd back_ends[] = {
    {HostKind::headless, "headless", headless_back_end_open, nullptr, headless_back_end_pump, headless_show,
     headless_time, headless_back_end_service, headless_display_delay},
    {HostKind::window, "window", sdl_host_open, sdl_host_close, window_pump, sdl_host_show, nullptr,
     interactive_service, nullptr},
    {HostKind::terminal, "terminal", terminal_keys_open, terminal_close, terminal_pump, terminal_display_show,
     nullptr, interactive_service, nullptr},
};
#endif

const HostBackEnd& back_end(HostKind kind) {
    for (const HostBackEnd& b : back_ends)
        if (b.kind == kind) return b;
    return back_ends[0];
}

const HostBackEnd* back_end_named(const char* name) {
    for (const HostBackEnd& b : back_ends)
        if (std::strcmp(b.name, name) == 0) return &b;
    return nullptr;
}

void service_hook(ServicePoint where) {
    if (!host.opened) return;
    back_end(host.kind).service(where);
}

bool host_virtual_time() { return host_kind() == HostKind::headless; }

// A console dialogue reads lines: the terminal host's raw key mode is left
// for it and taken again after.
void host_console_lines(bool on) {
#ifndef __EMSCRIPTEN__
    if (host_kind() != HostKind::terminal) return;
    if (on) terminal_keys_suspend();
    else terminal_keys_resume();
#else
    (void)on;
#endif
}

// What the machine calls: every entry opens the host first if it is closed.
const MachineHost machine_table = {host_time_seconds, host_wait_until,   host_pump_events,   host_show,
                                   service_hook,      host_virtual_time, host_console_lines, host_display_delay};

}  // namespace

HostKind host_open() {
    if (host.opened) return host.kind;
    host.opened = true;
    host.start = Clock::now();
    host_key_events_clear();
    host.next_poll = 0.0;
    host.paused_total = host.pause_began = 0.0;

    const char* forced = std::getenv("ZL_HOST");
    const HostBackEnd* wanted = forced && *forced ? back_end_named(forced) : nullptr;
    if (forced && *forced && !wanted)
        host_note("ZL_HOST must be headless, window or terminal; choosing automatically");
    const bool want_window = wanted && wanted->kind == HostKind::window;
    const bool want_terminal = wanted && wanted->kind == HostKind::terminal;

    // Automatically: a window where there is a display, else the terminal,
    // else headless.
    host.kind = HostKind::headless;
#ifdef __EMSCRIPTEN__
    // In the page: the canvas, unless headless is asked for (the deterministic mode).
    if (!(wanted && wanted->kind == HostKind::headless) && back_end(HostKind::web).open()) host.kind = HostKind::web;
    (void)want_window;
    (void)want_terminal;
#else
    if (!(wanted && wanted->kind == HostKind::headless)) {
        bool try_window = want_window || (!want_terminal && display_available());
        if (try_window && back_end(HostKind::window).open()) {
            host.kind = HostKind::window;
        } else {
            if (want_window) host_note("no window could be opened; using the terminal");
            if (back_end(HostKind::terminal).open()) host.kind = HostKind::terminal;
            else if (want_terminal || want_window) host_note("no terminal either; running headless");
        }
    }
#endif
    if (host.kind == HostKind::headless) back_end(HostKind::headless).open();
    machine_set_host(machine_table);
    return host.kind;
}

HostKind host_kind() { return host_open(); }

void host_close() {
    if (!host.opened) return;
    if (void (*close)() = back_end(host.kind).close) close();
    host_key_events_clear();
    host.opened = false;
}

namespace {

double raw_time() {
    if (double (*time)() = back_end(host.kind).time) return time();
    return std::chrono::duration<double>(Clock::now() - host.start).count();
}

// Seconds of the host's own clock spent paused by now.
double paused_seconds(double raw) {
    return host.paused_total + (machine_paused() && host.kind != HostKind::headless ? raw - host.pause_began : 0.0);
}

}  // namespace

void host_pause_toggle() {
    if (host.kind == HostKind::headless) return;
    const double raw = raw_time();
    if (!machine_paused()) {
        host.pause_began = raw;
    } else {
        host.paused_total += raw - host.pause_began;
    }
    machine_set_paused(!machine_paused());
}

double host_time_seconds() {
    host_open();
    const double raw = raw_time();
    return raw - paused_seconds(raw);
}

void host_wait_until(double seconds) {
    host_open();
    if (host.kind == HostKind::headless) return;
    // The moment on the host's own clock: the pauses come on top.
    seconds += paused_seconds(raw_time());
#ifdef __EMSCRIPTEN__
    web_host_wait_until(seconds);   // the browser's turn meanwhile
    return;
#endif
    const auto until = host.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::this_thread::sleep_until(until);
}

void host_pump_events() {
    host_open();
    back_end(host.kind).pump();
}

void host_show(const uint32_t* pixels, int width, int height) {
    host_open();
    if (!pixels || width <= 0 || height <= 0) return;
    const HostBackEnd& b = back_end(host.kind);
    if (b.display_delay) {
        b.show(pixels, width, height);
        return;
    }
    const Clock::time_point before = Clock::now();
    b.show(pixels, width, height);
    const double took = std::chrono::duration<double>(Clock::now() - before).count();
    host.show_seconds += (took - host.show_seconds) / show_smoothing;
}

double host_display_delay(double refresh_at) {
    host_open();
    if (double (*delay)(double) = back_end(host.kind).display_delay) return delay(refresh_at);
    return host.show_seconds;
}
