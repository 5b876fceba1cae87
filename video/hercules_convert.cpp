// The mode 7 conversion of a frame into Hercules memory.
#include "video/hercules_renderer.h"
#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "video/hercules_simd.h"

#include <bit>
#include <cstring>

#if ZL_SIMD_128
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "dot bytes are stored from wider words");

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

#if ZL_SIMD_128
// 32 pixels to eight bytes of each kind by the byte sign bits. Each pixel's
// word gets its left dot in the high byte's top bit and its right dot in the
// low byte's; reversing the pixel order within each group of four makes the
// byte mask come out leftmost pixel highest, as the dots are stored.
inline __m128i reversed_fours(__m128i words) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
}

// Red: bit 15 to the low byte's top, the high byte becomes 0 (left dot off).
// Green-blue: green (bit 10) to bit 15, blue (bit 4) to bit 7.
inline void dot_bytes32_sse2(const uint16_t* pixels, uint64_t* red, uint64_t* green_blue) {
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(0xFF00)), low = _mm_set1_epi16(0x00FF);
    uint64_t r = 0, gb = 0;
    for (int q = 0; q < 4; ++q) {
        const __m128i p = reversed_fours(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 8 * q)));
        const __m128i g_b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(p, 5), high), _mm_and_si128(_mm_slli_epi16(p, 3), low));
        r |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_srli_epi16(p, 8))) << (16 * q);
        gb |= static_cast<uint64_t>(_mm_movemask_epi8(g_b)) << (16 * q);
    }
    *red = r;
    *green_blue = gb;
}

#endif

}  // namespace

namespace {

using DotBytes32 = void (*)(const uint16_t* pixels, uint64_t* red, uint64_t* green_blue);

template <DotBytes32 dot_bytes32>
void convert(const uint16_t* frame, uint8_t* memory) {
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
        if constexpr (dot_bytes32 != nullptr) {
            for (; j + 8 <= line_bytes; j += 8) {
                uint64_t red, green_blue;   // little-endian: byte n is pixels 4n..4n+3
                dot_bytes32(row + 4 * j, &red, &green_blue);
                std::memcpy(bank0 + line + j, &red, 8);
                std::memcpy(bank2 + line + j, &red, 8);
                std::memcpy(bank1 + line + j, &green_blue, 8);
                std::memcpy(bank3 + line + j, &green_blue, 8);
            }
        }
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

}  // namespace

void hercules_convert_plain(const uint16_t* frame, uint8_t* memory) { convert<nullptr>(frame, memory); }

#if ZL_SIMD_128
void hercules_convert_sse2(const uint16_t* frame, uint8_t* memory) { convert<dot_bytes32_sse2>(frame, memory); }
#endif

void hercules_convert(const uint16_t* frame, uint8_t* memory) {
#if ZL_SIMD_WIDE
    if (simd_at_least(SimdLevel::avx2)) return hercules_convert_avx2(frame, memory);
#endif
#if ZL_SIMD_128
    if (simd_at_least(SimdLevel::sse2)) return hercules_convert_sse2(frame, memory);
#endif
    convert<nullptr>(frame, memory);
}
