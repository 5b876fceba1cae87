// Shared between the host front (host.cpp) and its back ends: the key events
// and notes they hand over (host_input.cpp), and the back ends themselves.
#pragma once
#include <cstdint>

// One line on standard error about the host (a fallback, a bad setting).
void host_note(const char* text);

// Hands one byte to the keyboard controller now.
void host_deliver_byte(uint8_t byte);

// Queues one key event (a make or break code with its prefixes) from the
// window, the terminal or the page. Events are handed over one per presented
// frame so that a program polling the last byte once a frame sees every one.
void host_queue_key_event(const uint8_t* bytes, int count);
// Hands the oldest queued event over when due at host time now; a frame
// presented (the front marks it) lets the next one go at once.
void host_deliver_key_events(double now);
void host_key_events_frame_presented();
void host_key_events_clear();

// Window back end (sdl_host.cpp).
bool sdl_host_open();
void sdl_host_close();
void sdl_host_pump();
void sdl_host_show(const uint32_t* pixels, int width, int height);

// Terminal back end (terminal_keys.cpp).
bool terminal_keys_open();
void terminal_keys_close();
void terminal_keys_pump();
// Cooked mode for a while (a console dialogue), then raw again.
void terminal_keys_suspend();
void terminal_keys_resume();

// The Pause key (window, terminal, page): the host's own, like Alt+Enter.
// Holds the machine still (its clock stops, the program stands at its next
// service point, the music kit's output stops where it is) or lets it go on.
void host_pause_toggle();
