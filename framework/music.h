// Binding to the music kit: set-up, load, play, stop, position and timer.
// With framework_config.player other than 1 every operation is a no-op and
// music_start is fatal.
#pragma once
#include <cstdint>

extern uint8_t music_loaded;
extern int32_t manual_sound_setup;   // -c: the kit's interactive sound set-up

void music_start(const char* path);
void music_play();
void music_stop();
void music_next_order();
void music_previous_order();

// The kit's time in 1/65536 s; keeps advancing after music_stop.
uint32_t music_timer();
// The pattern order and row being heard now.
void music_position(uint32_t* order, uint32_t* row);
