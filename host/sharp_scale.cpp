#include "host/sharp_scale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return rb | g;
}

// out[i] = blend(a[i], b[i], w) for one weight: the same sums per channel,
// four pixels at a time.
void blend_rows(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(static_cast<short>(w));
    const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - w));
    for (; i + 4 <= count; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Each product is below 65536 and so is their sum: 16-bit lanes hold them.
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), wa),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), wb)), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), wa),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), wb)), 8);
        // The fourth byte of each pixel is 0 in both, so it stays 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i) out[i] = blend(a[i], b[i], w);
}

void scale_row(const SharpAxis& axis, const uint32_t* source, uint32_t* out, int count) {
    if (axis.repeat > 0) {   // every source pixel repeated a whole number of times
        const int repeat = axis.repeat;
        for (int i = 0, j = 0; j < count; ++i, j += repeat)
            for (int k = 0; k < repeat; ++k) out[j + k] = source[i];
        return;
    }
    const int32_t* first = axis.first.data();
    const int32_t* second = axis.second.data();
    const uint16_t* weight = axis.weight.data();
    for (int i = 0; i < count; ++i)
        out[i] = weight[i] == 0 ? source[first[i]] : blend(source[first[i]], source[second[i]], weight[i]);
}

// The slot of rows[] that holds source row r scaled across, made if needed.
const uint32_t* scaled_row(SharpScaler* s, const uint32_t* source, int32_t r) {
    for (int k = 0; k < 2; ++k)
        if (s->row_source[k] == r) return s->rows[k].data();
    // Rows are asked for in rising order: the older slot is free.
    const int k = s->row_source[0] < s->row_source[1] ? 0 : 1;
    scale_row(s->x, source + static_cast<size_t>(r) * s->source_w, s->rows[k].data(), s->dest_w);
    s->row_source[k] = r;
    return s->rows[k].data();
}

}  // namespace

SharpAxis sharp_axis(int source, int dest) {
    SharpAxis axis;
    if (source <= 0 || dest <= 0) return axis;
    const int64_t factor = std::max<int64_t>(1, (dest + source - 1) / source);
    const int64_t enlarged = source * factor;
    axis.first.resize(dest);
    axis.second.resize(dest);
    axis.weight.resize(dest);
    for (int d = 0; d < dest; ++d) {
        // Centre of destination pixel d on the enlarged axis, in 1/256 pixel:
        // (d + 0.5) * enlarged / dest - 0.5, rounded to the nearest 1/256.
        const int64_t num = (2 * d + 1) * enlarged * 256 - 256 * static_cast<int64_t>(dest);
        int64_t pos = (num + dest) / (2 * static_cast<int64_t>(dest));
        if (num + dest < 0) pos = 0;
        pos = std::clamp<int64_t>(pos, 0, (enlarged - 1) * 256);
        const int64_t e0 = pos >> 8;
        const int64_t e1 = std::min(e0 + 1, enlarged - 1);
        const int32_t s0 = static_cast<int32_t>(e0 / factor);
        const int32_t s1 = static_cast<int32_t>(e1 / factor);
        axis.first[d] = s0;
        axis.second[d] = s1;
        axis.weight[d] = s0 == s1 ? 0 : static_cast<uint16_t>(pos & 255);
    }
    if (enlarged == dest) {
        axis.repeat = static_cast<int>(factor);
        for (int d = 0; d < dest && axis.repeat; ++d)
            if (axis.weight[d] != 0 || axis.first[d] != d / factor) axis.repeat = 0;
    }
    return axis;
}

void sharp_scale(SharpScaler* s, const uint32_t* source, int source_w, int source_h, uint32_t* dest,
                 int dest_pitch, int dest_w, int dest_h) {
    if (!source || source_w <= 0 || source_h <= 0 || dest_w <= 0 || dest_h <= 0) return;
    if (s->source_w != source_w || s->dest_w != dest_w) {
        s->x = sharp_axis(source_w, dest_w);
        for (auto& row : s->rows) row.assign(dest_w, 0);
    }
    if (s->source_h != source_h || s->dest_h != dest_h) s->y = sharp_axis(source_h, dest_h);
    s->source_w = source_w;
    s->source_h = source_h;
    s->dest_w = dest_w;
    s->dest_h = dest_h;
    s->row_source[0] = s->row_source[1] = -1;   // a new picture
    for (int y = 0; y < dest_h; ++y) {
        uint32_t* out = dest + static_cast<size_t>(y) * dest_pitch;
        const uint32_t* a = scaled_row(s, source, s->y.first[y]);
        const uint32_t w = s->y.weight[y];
        if (w == 0) {
            std::memcpy(out, a, sizeof(uint32_t) * dest_w);
            continue;
        }
        const uint32_t* b = scaled_row(s, source, s->y.second[y]);
        a = scaled_row(s, source, s->y.first[y]);   // still held: only two rows are in use
        blend_rows(a, b, w, out, dest_w);
    }
}
