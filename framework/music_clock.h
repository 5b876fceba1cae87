// The music clock: 70 ticks a second of the music kit's timer, restartable at
// any value; and the copies of the kit's pattern order and row, polled once
// a frame.
#pragma once
#include <cstdint>

extern int32_t clock_offset;
extern uint32_t music_order;
extern uint32_t music_row;

// Both read 0 / change nothing unless framework_config.player is 1.
int32_t clock_read();
void clock_set(int32_t value);
void music_poll();   // row first, then order

// Where the clock and the poll read the kit: music_timer and music_position
// by default.
using KitTimerFunction = uint32_t (*)();
using KitPositionFunction = void (*)(uint32_t* order, uint32_t* row);
extern KitTimerFunction clock_kit_timer;
extern KitPositionFunction clock_kit_position;
