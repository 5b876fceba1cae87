// Mode 6: the frame at half size shown as on/off dots on a 256-colour screen.
#include "video/present.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline uint8_t dot(uint32_t bit, uint8_t on) { return static_cast<uint8_t>(on & -bit); }

}  // namespace

void render_monochrome(const uint16_t* frame, uint8_t* destination, int32_t width, int32_t height,
                       uint8_t on) {
    const int32_t line = 2 * width;
#if defined(__SSE2__)
    const __m128i blue_bit = _mm_set1_epi16(0x0010), green_bit = _mm_set1_epi16(0x0400);
    const __m128i on_low = _mm_set1_epi16(on), on_high = _mm_set1_epi16(static_cast<int16_t>(on << 8));
    const __m128i odd_bytes = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
#endif
    for (int32_t r = 0; r < height; ++r) {
        const uint16_t* row = frame + r * width;
        uint8_t* top = destination + 2 * r * line;
        uint8_t* bottom = top + line;
        int32_t x = 0;
#if defined(__SSE2__)
        // Eight pixels: sixteen top dots (blue, green) and eight bottom-left
        // red dots; the bottom-right bytes are loaded and put back as they were.
        for (; x + 8 <= width; x += 8) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            __m128i blue = _mm_cmpeq_epi16(_mm_and_si128(p, blue_bit), blue_bit);
            __m128i green = _mm_cmpeq_epi16(_mm_and_si128(p, green_bit), green_bit);
            __m128i upper = _mm_or_si128(_mm_and_si128(blue, on_low), _mm_and_si128(green, on_high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(top + 2 * x), upper);
            __m128i red = _mm_and_si128(_mm_srai_epi16(p, 15), on_low);
            __m128i* lower = reinterpret_cast<__m128i*>(bottom + 2 * x);
            __m128i kept = _mm_and_si128(_mm_loadu_si128(lower), odd_bytes);
            _mm_storeu_si128(lower, _mm_or_si128(kept, red));
        }
#endif
        for (; x < width; ++x) {
            const uint32_t p = row[x];
            top[2 * x] = dot((p >> 4) & 1, on);
            top[2 * x + 1] = dot((p >> 10) & 1, on);
            bottom[2 * x] = dot(p >> 15, on);
        }
    }
}
