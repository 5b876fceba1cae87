// PC keyboard scan codes (set 1) for the browser's key codes
// (KeyboardEvent.code, such as "KeyA", "Escape", "ArrowUp").
#pragma once
#include <cstdint>

// The set-1 make code of a key code: 0x00xx for an ordinary key, 0xE0xx for
// an extended key (sent with a 0xE0 prefix), 0 for a key the PC keyboard
// does not have.
uint16_t set1_code_of_web_key(const char* code);

// Writes the bytes a PC keyboard sends when the key goes down (make) or up
// (break) into out (room for 2 bytes); returns how many, 0 for no key.
int set1_bytes_of_web_key(const char* code, bool make, uint8_t* out);
