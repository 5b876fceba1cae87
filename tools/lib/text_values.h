// Values read from the words of the tools' command lines and recipes.
#pragma once
#include <cstdint>
#include <string>

// A whole decimal number from low to high (strtol's form: leading blanks and a
// sign allowed, nothing after the digits); false, with value untouched, otherwise.
bool parse_whole_number(const std::string& text, long low, long high, long* value);

// A colour written RRGGBB, exactly six hex digits of either case, as 0xRRGGBB;
// false, with rgb untouched, otherwise.
bool parse_rgb_hex(const std::string& text, uint32_t* rgb);

// A moment of the show: seconds ("95.5") or minutes and seconds ("1:35.5",
// the seconds below 60 with two digits), from 0 to 86400; false, with
// seconds untouched, otherwise.
bool parse_show_time(const std::string& text, double* seconds);
