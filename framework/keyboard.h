// Keyboard interrupt handlers: the last controller byte and the held/released
// key tables, indexed by scan code.
#pragma once
#include <cstdint>

extern uint8_t last_scan_code;     // 1 is the Escape make code
extern uint8_t key_down[128];      // 1 while held
extern uint8_t key_released[128];  // 1 once the break code came; never cleared by the handler
extern uint8_t keyboard_installed;

// Installs the handler framework_config.keyboard_mode names on interrupt 9
// (1 keyboard_handler_pause, 2 keyboard_handler) and clears both tables.
void keyboard_install();
// Puts the saved handler back; does nothing unless one of ours is installed.
void keyboard_remove();

void keyboard_handler();
// As keyboard_handler, but a Backspace press holds everything until its release.
void keyboard_handler_pause();
