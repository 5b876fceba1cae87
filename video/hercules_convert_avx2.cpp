// The Hercules conversion with 256-bit vectors: 32 pixels of a shown row give
// eight bytes of each kind, taken from the byte sign bits as in the 128-bit
// form, the pixel order reversed within fours by one byte shuffle.
#include <immintrin.h>

#include <cstring>

#include "video/hercules_renderer.h"
#include "video/hercules_simd.h"

namespace {

constexpr int line_bytes = 90;
constexpr int shown_rows = 87;

// Red: bit 15 to the low byte's top, the high byte becomes 0 (left dot off).
// Green-blue: green (bit 10) to bit 15, blue (bit 4) to bit 7.
inline void dot_bytes32(const uint16_t* pixels, uint64_t* red, uint64_t* green_blue) {
    const __m256i reverse = _mm256_setr_epi8(6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9,  //
                                             6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9);
    const __m256i high = _mm256_set1_epi16(static_cast<int16_t>(0xFF00)), low = _mm256_set1_epi16(0x00FF);
    uint64_t r = 0, gb = 0;
    for (int q = 0; q < 2; ++q) {
        const __m256i p =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 16 * q)), reverse);
        const __m256i g_b = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(p, 5), high),
                                            _mm256_and_si256(_mm256_slli_epi16(p, 3), low));
        r |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_srli_epi16(p, 8)))) << (32 * q);
        gb |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(g_b))) << (32 * q);
    }
    *red = r;
    *green_blue = gb;
}

// The last two bytes of a line (8 pixels) with the 128-bit masks.
inline void dot_bytes8(const uint16_t* pixels, uint8_t* red, uint8_t* green_blue) {
    const __m128i reverse = _mm_setr_epi8(6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9);
    const __m128i p = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), reverse);
    const __m128i g_b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(p, 5), _mm_set1_epi16(static_cast<int16_t>(0xFF00))),
                                     _mm_and_si128(_mm_slli_epi16(p, 3), _mm_set1_epi16(0x00FF)));
    const uint16_t r = static_cast<uint16_t>(_mm_movemask_epi8(_mm_srli_epi16(p, 8)));
    const uint16_t gb = static_cast<uint16_t>(_mm_movemask_epi8(g_b));
    std::memcpy(red, &r, 2);
    std::memcpy(green_blue, &gb, 2);
}

}  // namespace

void hercules_convert_avx2(const uint16_t* frame, uint8_t* memory) {
    uint8_t* bank0 = memory;
    uint8_t* bank1 = memory + hercules_bank_size;
    uint8_t* bank2 = memory + 2 * hercules_bank_size;
    uint8_t* bank3 = memory + 3 * hercules_bank_size;
    for (int k = 0; k < shown_rows; ++k) {
        const uint16_t* row = frame + 2 * k * hercules_frame_width;
        const int line = line_bytes * k;
        int j = 0;
        for (; j + 8 <= line_bytes; j += 8) {
            uint64_t red, green_blue;   // little-endian: byte n is pixels 4n..4n+3
            dot_bytes32(row + 4 * j, &red, &green_blue);
            std::memcpy(bank0 + line + j, &red, 8);
            std::memcpy(bank2 + line + j, &red, 8);
            std::memcpy(bank1 + line + j, &green_blue, 8);
            std::memcpy(bank3 + line + j, &green_blue, 8);
        }
        uint8_t red[2], green_blue[2];
        dot_bytes8(row + 4 * j, red, green_blue);
        std::memcpy(bank0 + line + j, red, 2);
        std::memcpy(bank2 + line + j, red, 2);
        std::memcpy(bank1 + line + j, green_blue, 2);
        std::memcpy(bank3 + line + j, green_blue, 2);
    }
}
