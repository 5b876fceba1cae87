/*
 * Parses strictly, storing a value only after every check has passed.
 */
#include "tools/lib/text_values.h"

#include <cerrno>
#include <cstdlib>

bool parse_whole_number(const std::string& text, long low, long high, long* value) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it.
    errno = 0;
    const long parsed = std::strtol(start, &end, 10);
    if (end == start || *end != 0 || errno != 0 || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool parse_rgb_hex(const std::string& text, uint32_t* rgb) {
    // strtoul alone would also accept blanks, a sign or 0x.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *rgb = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}
