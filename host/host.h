// The host the stand-in PC runs on: a window (SDL), a terminal, headless
// with virtual time, or (in the web build) the page's canvas. Chosen
// automatically at first use (ZL_HOST forces one). Opening fills in the
// machine's host table (machine/host_table.h), so the program that runs the
// show opens its host before it switches the machine on.
#pragma once
#include <cstdint>

enum class HostKind { headless, window, terminal, web };

// Opens the host if not open yet; returns which one is in use.
HostKind host_open();
HostKind host_kind();
void host_close();

// Seconds since the host opened: wall-clock time, or virtual time when headless.
double host_time_seconds();

// Sleeps until host time reaches seconds on the window and terminal hosts;
// headless time is virtual and nothing waits.
void host_wait_until(double seconds);

// How long after a refresh at host time refresh_at its picture reaches the
// screen, as far as the host knows its own way there: the window's upload and
// present or the terminal's write (how long showing takes, smoothed), the
// page's next animation frame; headless 0 unless a test sets a delay.
double host_display_delay(double refresh_at);

// Turns pending host input (window keys, terminal keys, scripted keys) into
// keyboard-controller bytes. Called from the service point; the window or
// terminal itself is read at most once per monitor refresh.
void host_pump_events();

// Shows a picture of 0x00RRGGBB pixels at 4:3 (window or terminal); headless
// keeps it for tests. Called by the monitor refresh about 70 times a second.
void host_show(const uint32_t* pixels, int width, int height);
