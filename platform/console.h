// The console: program output in the PC character set. On a UTF-8 terminal
// the bytes are shown as their Unicode equivalents (0xFE as a small square);
// files and pipes receive the bytes unchanged.
#pragma once
#include <cstddef>
#include <string>

// Called once by the program entry, before anything is printed.
void console_init();

// True once console_init has put the translating stream in place of stdout.
bool console_translating();

// Appends the UTF-8 form of count PC-character bytes. Bytes below 0x80 are
// kept as they are, so line ends and tabs stay control characters.
void pc_to_utf8(const char* bytes, size_t count, std::string* out);
