// The console: program output in the PC character set. On a UTF-8 terminal
// the bytes are shown as their Unicode equivalents (0xFE as a small square);
// files and pipes receive the bytes unchanged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Called once by the program entry, before anything is printed.
void console_init();

// True once console_init has put the translating stream in place of stdout.
bool console_translating();

// The Unicode character a PC character code stands for in text: codes below
// 0x80 are themselves, the upper half the PC's accented letters, box drawing
// and symbols.
uint32_t pc_char_unicode(uint8_t code);

// Appends the UTF-8 form of a character below 0x10000.
void append_utf8(uint32_t code, std::string* out);

// Appends the UTF-8 form of count PC-character bytes. Bytes below 0x80 are
// kept as they are, so line ends and tabs stay control characters.
void pc_to_utf8(const char* bytes, size_t count, std::string* out);
