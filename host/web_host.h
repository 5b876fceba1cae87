// The web host: the show in the page's canvas, keys from the page, wall-clock
// time from the browser, and the browser given its turn while the program
// waits and at least once a refresh (the program's loop is suspended and
// resumed around each turn).
#pragma once
#include <cstdint>

#include "machine/cpu.h"

bool web_host_open();
void web_host_close();
void web_host_pump();
void web_host_show(const uint32_t* pixels, int width, int height);
double web_host_time();
void web_host_service(ServicePoint where);
// Sleeps until host time reaches seconds, the browser running meanwhile.
void web_host_wait_until(double seconds);
// From a refresh at host time refresh_at to the page's next animation frame.
double web_host_display_delay(double refresh_at);

// Called by the page: a key went down or up (KeyboardEvent.code), or the
// page's Escape button was pressed.
extern "C" void web_host_key(const char* code, int down);
extern "C" void web_host_escape();
