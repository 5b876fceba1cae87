// The interval timer of the stand-in PC: ports 0x40 (channel 0 data) and 0x43
// (mode/command). Channel 0 raises IRQ 0 once per elapsed period, counted on
// the host clock at every service point.
#pragma once
#include <cstdint>

constexpr double pit_input_hz = 1193182.0;

void pit_attach();
void pit_reset();                 // BIOS state: divisor 65536, mode 0x36, clock restarted
uint8_t pit_control_word();       // last byte written to port 0x43
uint32_t pit_divisor();           // channel 0 reload value, 1 to 65536

// Where the timer reads the time in seconds; the host clock by default.
using PitClock = double (*)();
extern PitClock pit_clock;
