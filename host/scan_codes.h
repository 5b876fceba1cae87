// PC keyboard scan codes (set 1) for host keys.
#pragma once
#include <cstdint>

// The set-1 make code of an SDL scancode: 0x00xx for an ordinary key, 0xE0xx
// for an extended key (sent with a 0xE0 prefix), 0 for a key the PC keyboard
// does not have. Print Screen and Pause have their own sequences below.
uint16_t set1_code_of_sdl_scancode(int sdl_scancode);

// Writes the bytes a PC keyboard sends when the key goes down (make) or up
// (break) into out (room for 6 bytes); returns how many, 0 for no key.
int set1_bytes_of_sdl_scancode(int sdl_scancode, bool make, uint8_t* out);

// The key a terminal byte stands for, as a set-1 make code (0x00xx or 0xE0xx;
// 0 when none): printable characters, Enter, Tab, Backspace, Escape, Ctrl+letter.
uint16_t set1_code_of_terminal_char(uint8_t ch, bool* needs_shift);
