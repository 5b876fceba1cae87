// Timer interrupt handler at about 1820 Hz, and the frame-rate statistics.
#pragma once
#include <cstdint>

extern uint32_t tick_count;      // interrupts counted while counting_active
extern uint32_t shown_frames;    // frames counted by count_frame
extern int32_t counting_active;
extern uint8_t timer_installed;

// Reprograms channel 0 to divisor 655 and installs timer_handler on interrupt 8.
void timer_install();
// Puts the saved handler and the standard rate back; nothing unless installed.
void timer_remove();
void timer_handler();

void counting_on();
void counting_off();
void counters_reset();
void count_frame();

// Statistics use 1820 ticks a second.
float frames_per_second();   // 0 when no frame was counted
float elapsed_seconds();
