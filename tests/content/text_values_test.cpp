// The number and colour words every tool and recipe reads.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tools/lib/text_values.h"

namespace {

TEST(TextValues, WholeNumbers) {
    struct Case {
        std::string text;
        long low, high;
        bool ok;
        long value;
    };
    const Case cases[] = {
        {"0", 0, 255, true, 0},          {"255", 0, 255, true, 255},   {"256", 0, 255, false, 0},
        {"-1", 0, 255, false, 0},        {"-1", -5, 5, true, -1},      {"+7", 0, 9, true, 7},
        {" 12", 0, 99, true, 12},        {"12 ", 0, 99, false, 0},     {"12x", 0, 99, false, 0},
        {"", 0, 99, false, 0},           {"  ", 0, 99, false, 0},      {"-", 0, 99, false, 0},
        {"0x10", 0, 99, false, 0},       {"1.5", 0, 99, false, 0},     {"99999999999999999999", 0, LONG_MAX, false, 0},
    };
    for (const Case& c : cases) {
        // The marker -12345 lies outside every range in the table, so a parser that wrote its
        // output before refusing the text would be caught by the second check.
        long value = -12345;
        // Leading blanks and a plus sign are accepted, but nothing may follow the digits: " 12"
        // gives 12 while "12 " fails.
        EXPECT_EQ(parse_whole_number(c.text, c.low, c.high, &value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : -12345) << '"' << c.text << '"';
    }
}

TEST(TextValues, RgbHexColours) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t rgb;
    };
    // Exactly six hex digits in either case are taken, with the first digit in the highest bits:
    // "a0b1C2" becomes 0xA0B1C2.
    const Case cases[] = {
        {"000000", true, 0},        {"FFFFFF", true, 0xFFFFFF}, {"a0b1C2", true, 0xA0B1C2},
        {"12345", false, 0},        {"1234567", false, 0},      {"12345G", false, 0},
        {"#12345", false, 0},       {" 12345", false, 0},       {"", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 0xDEAD, so it shows that refused text leaves the output untouched.
        uint32_t rgb = 0xDEAD;
        EXPECT_EQ(parse_rgb_hex(c.text, &rgb), c.ok) << c.text;
        EXPECT_EQ(rgb, c.ok ? c.rgb : 0xDEADu) << c.text;
    }
}

}  // namespace
