// Keyed row copies. The 16-bit form, which draws most pictures, selects four
// pixels at a time in a 64-bit word without branching; the others are plain.
#include "raster/keyed_rows.h"

#include <cstring>

void keyed_row8(uint8_t* destination, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (source[i] != 0) destination[i] = source[i];
}

void keyed_row32(uint32_t* destination, const uint32_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (source[i] != 0) destination[i] = source[i];
}

void keyed_row16(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key) {
    constexpr uint64_t low15 = 0x7FFF7FFF7FFF7FFFull;
    constexpr uint64_t top = 0x8000800080008000ull;
    const uint64_t keys = key * 0x0001000100010001ull;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t s, d;
        std::memcpy(&s, source + i, 8);
        std::memcpy(&d, destination + i, 8);
        // A lane differs from the key exactly when its XOR with the key is
        // not zero: the top bit of ((v & 0x7FFF) + 0x7FFF) | v is then set.
        const uint64_t v = s ^ keys;
        const uint64_t differs = (((v & low15) + low15) | v) & top;
        const uint64_t take = (differs >> 15) * 0xFFFF;
        d = (s & take) | (d & ~take);
        std::memcpy(destination + i, &d, 8);
    }
    for (; i < count; ++i)
        if (source[i] != key) destination[i] = source[i];
}
