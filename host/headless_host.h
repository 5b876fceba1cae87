// The headless host: no window, virtual time, scripted keys. Tests and the
// capture tool use it so that a whole run is reproducible.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Virtual time advances by the frame step at every frame service point and by
// the wait step at every wait service point. Defaults: 1/70 s and 1/1000 s.
void headless_set_frame_step(double seconds);
void headless_set_wait_step(double seconds);
double headless_frame_step();
// Moves virtual time forward by hand (tests, capture tool).
void headless_advance(double seconds);
// The time a refresh's picture takes to reach the screen (default 0): a test
// stands in a display path of a known delay with it.
void headless_set_display_delay(double seconds);

// Schedules one keyboard-controller byte for the first service point at or
// after the given virtual time. Bytes due at the same moment keep their order.
void headless_script_key(double at_seconds, uint8_t byte);
// Reads a script such as "2.5:01,2.6:81" (seconds:hex byte, comma separated).
// Returns false and schedules nothing when the text is malformed.
bool headless_script_parse(const char* text);
size_t headless_pending_keys();

// Whether host_show keeps a copy of the picture (default yes; a tool that
// scans out for itself turns it off). Pictures are counted either way.
void headless_keep_pictures(bool keep);
// The last picture given to host_show (and kept); false when none was.
bool headless_last_picture(std::vector<uint32_t>* pixels, int* width, int* height);
uint64_t headless_pictures_shown();

// Back to the opening state: time 0, default steps, no script, no picture.
void headless_reset();

// Used by host.cpp.
void headless_open();
double headless_time();
double headless_display_delay(double refresh_at);
void headless_service(uint8_t where);   // ServicePoint as its number
void headless_pump();
void headless_advance_wait();   // one wait step
void headless_show(const uint32_t* pixels, int width, int height);
