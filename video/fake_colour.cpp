// Fake hi-colour (modes 1 and 2): each 400-line screen line shows one colour
// channel of a frame row through the DAC ramps, so neighbouring lines blend
// into the row's colour.
#include "video/present.h"

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "machine/cpu.h"
#include "machine/vga.h"
#include "video/fake_colour_simd.h"

#if ZL_SIMD_128
#include <emmintrin.h>
#endif

namespace {

constexpr int frame_width = 320;
constexpr int frame_rows = 200;
constexpr int plane_line = 160;
constexpr int output_lines = 399;
constexpr int line_pixels = 80;

inline uint8_t channel_index(uint16_t pixel, int channel) {
    switch (channel) {
        case 0: return static_cast<uint8_t>(pixel >> 11);
        case 1: return static_cast<uint8_t>(((pixel >> 5) & 63) + 32);
        default: return static_cast<uint8_t>((pixel & 31) + 96);
    }
}

// The frame's four planes as compact lines, stored through the VGA write
// path one plane at a time.
uint8_t plane_bytes[4][fake_plane_bytes];

#if ZL_SIMD_128
template <int channel>
inline __m128i channel_words(__m128i pixels) {
    if constexpr (channel == 0) return _mm_srli_epi16(pixels, 11);
    if constexpr (channel == 1)
        return _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(pixels, 5), _mm_set1_epi16(63)), _mm_set1_epi16(32));
    if constexpr (channel == 2) return _mm_add_epi16(_mm_and_si128(pixels, _mm_set1_epi16(31)), _mm_set1_epi16(96));
}

// Frame row r feeds output lines 2r (channel c0) and 2r + 1 (channel c1) of
// every plane. The row is read once; its pixels are split by column mod 4.
struct Sse2Rows {
    template <int c0, int c1, bool second_line>
    static void convert(const uint16_t* row, int r, uint8_t* const planes[4]) {
        for (int g = 0; g < line_pixels / 8; ++g) {
            const __m128i* src = reinterpret_cast<const __m128i*>(row + 32 * g);
            __m128i a = _mm_loadu_si128(src), b = _mm_loadu_si128(src + 1);
            __m128i c = _mm_loadu_si128(src + 2), d = _mm_loadu_si128(src + 3);
            // Transpose columns 32g..32g+31 into four plane vectors of 8 pixels.
            __m128i t0 = _mm_unpacklo_epi16(a, b), t1 = _mm_unpackhi_epi16(a, b);
            __m128i t2 = _mm_unpacklo_epi16(c, d), t3 = _mm_unpackhi_epi16(c, d);
            __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
            __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
            const __m128i plane[4] = {_mm_unpacklo_epi64(u0, u2), _mm_unpackhi_epi64(u0, u2),
                                      _mm_unpacklo_epi64(u1, u3), _mm_unpackhi_epi64(u1, u3)};
            for (int p = 0; p < 4; ++p) {
                uint8_t* out = planes[p] + 2 * r * line_pixels + 8 * g;
                // Both lines' indices in one vector: line 2r low, 2r + 1 high.
                __m128i bytes = _mm_packus_epi16(channel_words<c0>(plane[p]), channel_words<c1>(plane[p]));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
                if constexpr (second_line)
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + line_pixels), _mm_unpackhi_epi64(bytes, bytes));
            }
        }
    }
};
#endif

struct PlainRows {
    template <int c0, int c1, bool second_line>
    static void convert(const uint16_t* row, int r, uint8_t* const planes[4]) {
        for (int p = 0; p < 4; ++p) {
            uint8_t* out = planes[p] + 2 * r * line_pixels;
            for (int k = 0; k < line_pixels; ++k) {
                out[k] = channel_index(row[4 * k + p], c0);
                if constexpr (second_line) out[line_pixels + k] = channel_index(row[4 * k + p], c1);
            }
        }
    }
};

// Lines 2r and 2r + 1 cycle through the channels with a period of three
// rows; the last row has only line 398 (line 399 is never written).
template <typename Rows>
void convert_frame(const uint16_t* frame, uint8_t* const planes[4]) {
    for (int r = 0; r < frame_rows - 1; ++r) {
        const uint16_t* row = frame + r * frame_width;
        switch (r % 3) {
            case 0: Rows::template convert<0, 1, true>(row, r, planes); break;
            case 1: Rows::template convert<2, 0, true>(row, r, planes); break;
            default: Rows::template convert<1, 2, true>(row, r, planes); break;
        }
    }
    Rows::template convert<2, 0, false>(frame + (frame_rows - 1) * frame_width, frame_rows - 1, planes);
}

}  // namespace

void fake_colour_planes_plain(const uint16_t* frame, uint8_t* const planes[4]) {
    convert_frame<PlainRows>(frame, planes);
}

#if ZL_SIMD_128
void fake_colour_planes_sse2(const uint16_t* frame, uint8_t* const planes[4]) {
    convert_frame<Sse2Rows>(frame, planes);
}
#endif

FakeColourPlanes fake_colour_planes_best() {
#if ZL_SIMD_WIDE
    if (simd_at_least(SimdLevel::avx2)) return fake_colour_planes_avx2;
#endif
#if ZL_SIMD_128
    if (simd_at_least(SimdLevel::sse2)) return fake_colour_planes_sse2;
#endif
    return fake_colour_planes_plain;
}

void fake_plane_lines(const uint16_t* source, uint8_t* destination) {
    // 133 groups of three lines: red, green, blue; line j shows row j / 2.
    for (int j = 0; j < output_lines; ++j) {
        const uint16_t* row = source + (j >> 1) * frame_width;
        uint8_t* out = destination + plane_line * j;
        const int channel = j % 3;
        for (int k = 0; k < line_pixels; ++k) out[2 * k] = channel_index(row[4 * k], channel);
    }
}

void fake_colour_planes(const uint16_t* frame, uint8_t* const planes[4]) {
    fake_colour_planes_best()(frame, planes);
}

void present_fake_colour(const uint16_t* frame, bool interlaced) {
    static uint8_t* const planes[4] = {plane_bytes[0], plane_bytes[1], plane_bytes[2], plane_bytes[3]};
    fake_colour_planes_best()(frame, planes);
    // Each plane is selected once and stored in one sweep through the VGA
    // write path: line j's byte k goes to plane address 160j + 2k, so the
    // compact lines are one stride-2 store. The odd addresses are not written.
    for (int p = 0; p < 4; ++p) {
        port_out16(0x3C4, static_cast<uint16_t>((1u << p) << 8 | 2));
        const uint32_t destination = (interlaced && (p & 1)) ? plane_line : 0;
        vga_store_strided(destination, plane_bytes[p], fake_plane_bytes, 2);
    }
}
