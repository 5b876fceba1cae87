// Keyboard interrupt handlers on interrupt 9 of the PC.
#include "framework/keyboard.h"

#include <cstring>

#include "framework/framework.h"
#include "machine/cpu.h"

uint8_t last_scan_code = 0;
uint8_t key_down[128];
uint8_t key_released[128];
uint8_t keyboard_installed = 0;

namespace {

constexpr uint8_t keyboard_vector = 9;
constexpr uint8_t backspace_make = 0x0E;
constexpr uint8_t backspace_break = 0x8E;

InterruptVector saved_handler;

void record_key(uint8_t code) {
    if (code < 0x80) {
        key_down[code] = 1;
    } else {
        key_down[code - 0x80] = 0;
        key_released[code - 0x80] = 1;
    }
}

// Acknowledge the byte to the controller, then end the interrupt.
void finish_interrupt() {
    uint8_t control = port_in(0x61);
    port_out(0x61, control | 0x80);
    port_out(0x61, control & 0x7F);
    port_out(0x20, 0x20);
}

}  // namespace

void keyboard_handler() {
    last_scan_code = port_in(0x60);
    record_key(last_scan_code);
    finish_interrupt();
}

void keyboard_handler_pause() {
    last_scan_code = port_in(0x60);
    if (last_scan_code == backspace_make) {
        while (last_scan_code != backspace_break) last_scan_code = port_in(0x60);
    }
    record_key(last_scan_code);
    finish_interrupt();
}

void keyboard_install() {
    disable_interrupts();
    // A second install keeps the handler found by the first, so that removal
    // still puts the machine's own handler back.
    if (!keyboard_installed) saved_handler = get_interrupt_vector(keyboard_vector);
    if (framework_config.keyboard_mode == 1) {
        set_interrupt_vector(keyboard_vector, {keyboard_handler_pause, code_selector()});
        keyboard_installed = 1;
    } else if (framework_config.keyboard_mode == 2) {
        set_interrupt_vector(keyboard_vector, {keyboard_handler, code_selector()});
        keyboard_installed = 1;
    }
    enable_interrupts();
    std::memset(key_down, 0, sizeof key_down);
    std::memset(key_released, 0, sizeof key_released);
}

void keyboard_remove() {
    if (!keyboard_installed) return;
    keyboard_installed = 0;
    disable_interrupts();
    set_interrupt_vector(keyboard_vector, saved_handler);
    enable_interrupts();
}
