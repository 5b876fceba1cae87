// The sine table: its known values at the quarter points and just past a
// full turn (the constant 3.1416 keeps it from being exactly periodic), in
// all three widths, and exactly n + n/4 entries written.
#include <gtest/gtest.h>

#include <vector>

#include "driver/sine_table.h"

namespace {

struct SineValue {
    int index;
    int32_t value;   // the 32-bit entry; the narrower ones keep its low bits
};

const SineValue known[] = {{0, 0}, {1, 402}, {256, 65535}, {512, 0}, {768, -65535}, {1024, 0}, {1025, 403}};

template <typename Entry>
void expect_known_values() {
    constexpr Entry guard = 0x55;
    std::vector<Entry> table(1281, guard);
    build_sine_table(table.data(), 1024, 16, 1.0f);
    for (const SineValue& v : known)
        EXPECT_EQ(table[v.index], static_cast<Entry>(v.value)) << sizeof(Entry) * 8 << "-bit entry " << v.index;
    EXPECT_EQ(table[1280], guard) << "written past n + n/4 entries";
}

}  // namespace

TEST(SineTable, KnownValuesInEveryWidth) {
    expect_known_values<int32_t>();
    expect_known_values<int16_t>();
    expect_known_values<int8_t>();
    // The narrow forms keep the low bits: 65535 is -1 in 16 bits, 402 is -110 in 8.
    int16_t narrow[1280];
    build_sine_table(narrow, 1024, 16, 1.0f);
    EXPECT_EQ(narrow[256], -1);
    int8_t bytes[1280];
    build_sine_table(bytes, 1024, 16, 1.0f);
    EXPECT_EQ(bytes[1], -110);
    EXPECT_EQ(bytes[768], 1);
}
