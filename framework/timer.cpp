// Timer interrupt handler on interrupt 8, with the interval timer at divisor
// 655 (1193182 / 655, about 1821.65 Hz) while it is installed.
#include "framework/timer.h"

#include "machine/cpu.h"

uint32_t tick_count = 0;
uint32_t shown_frames = 0;
int32_t counting_active = 0;
uint8_t timer_installed = 0;

namespace {

constexpr uint8_t timer_vector = 8;
constexpr float seconds_per_tick = 0.0005494506f;   // 1 / 1820

InterruptVector saved_handler;

// Channel 0, low then high byte, mode 2 (rate generator), binary.
void program_channel0(uint8_t low, uint8_t high) {
    port_out(0x43, 0x34);
    port_out(0x40, low);
    port_out(0x40, high);
}

}  // namespace

void timer_handler() {
    if (counting_active) ++tick_count;
    port_out(0x20, 0x20);
}

void timer_install() {
    disable_interrupts();
    // A second install keeps the handler found by the first (see keyboard_install).
    if (!timer_installed) saved_handler = get_interrupt_vector(timer_vector);
    program_channel0(0x8F, 0x02);
    set_interrupt_vector(timer_vector, {timer_handler, code_selector()});
    enable_interrupts();
    timer_installed = 1;
}

void timer_remove() {
    if (!timer_installed) return;
    disable_interrupts();
    set_interrupt_vector(timer_vector, saved_handler);
    program_channel0(0x00, 0x00);   // divisor 65536, about 18.2 Hz
    enable_interrupts();
    timer_installed = 0;
}

void counting_on() { counting_active = 1; }
void counting_off() { counting_active = 0; }

void counters_reset() {
    tick_count = 0;
    shown_frames = 0;
}

void count_frame() { ++shown_frames; }

float frames_per_second() {
    if (shown_frames == 0) return 0.0f;
    return static_cast<float>(shown_frames) / (static_cast<float>(tick_count) * seconds_per_tick);
}

float elapsed_seconds() { return static_cast<float>(tick_count) * seconds_per_tick; }
