// The mode 7 conversion of a frame into Hercules memory.
#include "video/hercules_renderer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int line_bytes = 90;
constexpr int shown_rows = 87;
constexpr uint64_t lane_bits = 0x0001000100010001ull;
// Multiplying gathers the low two bits of the four 16-bit lanes into the top
// byte, lane 0 highest: lane i lands at bits 62 - 2i, every other product
// term falls below bit 56 or past bit 63 without carries.
constexpr uint64_t gather = (1ull << 62) | (1ull << 44) | (1ull << 26) | (1ull << 8);

// Four pixels become one byte of four dot pairs, leftmost pixel in the top
// bits: (off, red) for the red lines, (green, blue) for the others.
inline void dot_bytes(const uint16_t* pixels, uint32_t* red, uint32_t* green_blue) {
    uint64_t x;
    std::memcpy(&x, pixels, sizeof x);
    uint64_t r = (x >> 15) & lane_bits;
    uint64_t gb = (((x >> 10) & lane_bits) << 1) | ((x >> 4) & lane_bits);
    *red = static_cast<uint32_t>((r * gather) >> 56);
    *green_blue = static_cast<uint32_t>((gb * gather) >> 56);
}

inline void store2(uint8_t* p, uint32_t first, uint32_t second) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
    std::memcpy(p, bytes, 2);
}

#if defined(__SSE2__)
// Eight bytes from 32 pixels whose lanes hold 2-bit dot pairs: weights 64,
// 16, 4, 1 sum each four pixels into one byte.
inline __m128i pack_dots(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i weights = _mm_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1);
    const __m128i ones = _mm_set1_epi16(1);
    __m128i ab = _mm_madd_epi16(_mm_packs_epi32(_mm_madd_epi16(a, weights), _mm_madd_epi16(b, weights)), ones);
    __m128i cd = _mm_madd_epi16(_mm_packs_epi32(_mm_madd_epi16(c, weights), _mm_madd_epi16(d, weights)), ones);
    __m128i words = _mm_packs_epi32(ab, cd);
    return _mm_packus_epi16(words, words);
}

inline __m128i red_pairs(__m128i p) { return _mm_srli_epi16(p, 15); }

inline __m128i green_blue_pairs(__m128i p) {
    const __m128i one = _mm_set1_epi16(1);
    __m128i green = _mm_and_si128(_mm_srli_epi16(p, 10), one);
    __m128i blue = _mm_and_si128(_mm_srli_epi16(p, 4), one);
    return _mm_or_si128(_mm_add_epi16(green, green), blue);
}

// Eight bytes of each kind from 32 pixels.
inline void dot_bytes8(const uint16_t* pixels, uint8_t* red, uint8_t* green_blue) {
    const __m128i* src = reinterpret_cast<const __m128i*>(pixels);
    __m128i a = _mm_loadu_si128(src), b = _mm_loadu_si128(src + 1);
    __m128i c = _mm_loadu_si128(src + 2), d = _mm_loadu_si128(src + 3);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(red), pack_dots(red_pairs(a), red_pairs(b), red_pairs(c), red_pairs(d)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(green_blue),
                     pack_dots(green_blue_pairs(a), green_blue_pairs(b), green_blue_pairs(c), green_blue_pairs(d)));
}
#endif

}  // namespace

void hercules_convert(const uint16_t* frame, uint8_t* memory) {
    // Even row 2k goes to screen lines 4k (bank 0, red), 4k + 1 (bank 1,
    // green/blue), 4k + 2 (bank 2, red) and 4k + 3 (bank 3, green/blue).
    uint8_t* bank0 = memory;
    uint8_t* bank1 = memory + hercules_bank_size;
    uint8_t* bank2 = memory + 2 * hercules_bank_size;
    uint8_t* bank3 = memory + 3 * hercules_bank_size;
    for (int k = 0; k < shown_rows; ++k) {
        const uint16_t* row = frame + 2 * k * hercules_frame_width;
        const int line = line_bytes * k;
        int j = 0;
#if defined(__SSE2__)
        for (; j + 8 <= line_bytes; j += 8) {
            uint8_t red[8], green_blue[8];
            dot_bytes8(row + 4 * j, red, green_blue);
            std::memcpy(bank0 + line + j, red, 8);
            std::memcpy(bank2 + line + j, red, 8);
            std::memcpy(bank1 + line + j, green_blue, 8);
            std::memcpy(bank3 + line + j, green_blue, 8);
        }
#endif
        // The rest two bytes (eight pixels) at a time; lines are 90 bytes.
        for (; j < line_bytes; j += 2) {
            uint32_t red0, gb0, red1, gb1;
            dot_bytes(row + 4 * j, &red0, &gb0);
            dot_bytes(row + 4 * j + 4, &red1, &gb1);
            store2(bank0 + line + j, red0, red1);
            store2(bank2 + line + j, red0, red1);
            store2(bank1 + line + j, gb0, gb1);
            store2(bank3 + line + j, gb0, gb1);
        }
    }
}
