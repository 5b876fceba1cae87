/*
 * Turns words into numbers, checking form and range before anything is written through the
 * caller's pointer. The spelling of colours and times is checked by hand first, because strtoul
 * and strtod accept looser text. parse_show_time splits at the colon and has plain_decimal judge
 * the seconds.
 */
#include "tools/lib/text_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

bool parse_whole_number(const std::string& text, long low, long high, long* value) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would reject
    // a good number.
    errno = 0;
    const long parsed = std::strtol(start, &end, 10);
    if (end == start || *end != 0 || errno != 0 || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

bool parse_rgb_hex(const std::string& text, uint32_t* rgb) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *rgb = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

namespace {

// Digits with an optional fraction ("12", "12.25"), nothing else.
bool plain_decimal(const std::string& text) {
    size_t digits = 0;
    size_t i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        size_t fraction = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++fraction;
        // Refuses "12."; the last return refuses ".5", and also "1e3" and "inf", which strtod
        // would take.
        if (fraction == 0) return false;
    }
    return digits > 0 && i == text.size();
}

}  // namespace

bool parse_show_time(const std::string& text, double* seconds) {
    const size_t colon = text.find(':');
    const std::string minutes = colon == std::string::npos ? "0" : text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? text : text.substr(colon + 1);
    if (minutes.empty() || minutes.find_first_not_of("0123456789") != std::string::npos || minutes.size() > 4 ||
        !plain_decimal(rest))
        return false;
    // After the colon: exactly two digits of whole seconds.
    const bool two_digits = rest.size() >= 2 && std::isdigit(static_cast<unsigned char>(rest[1])) &&
                            (rest.size() == 2 || rest[2] == '.');
    // "1:05" passes, "1:5" and "1:005" do not; rest[0] is known to be a digit from plain_decimal.
    if (colon != std::string::npos && !two_digits) return false;
    const double s = std::strtod(rest.c_str(), nullptr);
    if (colon != std::string::npos && s >= 60.0) return false;
    // "1:35.5" gives 60 + 35.5 = 95.5; without a colon the minutes are "0", so "95.5" gives the
    // same.
    const double total = 60.0 * std::strtod(minutes.c_str(), nullptr) + s;
    if (!std::isfinite(total) || total > 86400.0) return false;
    *seconds = total;
    return true;
}
