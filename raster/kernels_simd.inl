// Blend kernels written once over a vector of 16-bit lanes; included by the
// SSE2, SSSE3 and AVX2 files with their own lane type V. Everything here has internal
// linkage so that each instruction-set level keeps its own copy.
//
// Lane forms of the pixel rules (each is checked against the reference on all
// operand pairs):
// - ADD: s = x + y in 16 bits; the red carry is the 16-bit unsigned overflow,
//   caught by a saturating add (0xFFFF exactly when red overflowed); the blue
//   and green carries are bits 5 and 11 of s, turned into the masks 0x1F and
//   0x7E0 at once by one high multiply with 0xFC00.
// - GSUB/BSUB: the same multiply turns the borrow flags at bits 5 and 11 into
//   the bits to clear; the red borrow is an unsigned compare.
// - GSUB then mask M: per-channel saturating subtracts (see SubtractMasked).
// Rows end on a vector that overlaps the one before; rows shorter than one
// vector go in parts of 8 and 4 pixels, and only rows of 1 to 3 pixels go to
// the reference kernels.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "raster/kernels_reference.h"

namespace {

using R = typename V::R;
constexpr int N = V::N;

inline R k16(uint32_t x) { return V::set16(uint16_t(x)); }

// ADD of masked lanes with fill 0x1F.
inline R add_fill1f(R x, R y) {
    R s = V::add16(x, y);
    R red = V::and_(V::adds16(x, y), k16(0xF800));
    R low = V::mulhi16(V::and_(s, k16(0x0820)), k16(0xFC00));
    return V::or_(V::or_(s, low), red);
}

// ADD of masked lanes with fill 0x1E: blue keeps the parity of its sum.
inline R add_fill1e(R x, R y) {
    R s = V::add16(x, y);
    R red = V::and_(V::adds16(x, y), k16(0xF800));
    R low = V::and_(V::mulhi16(V::and_(s, k16(0x0820)), k16(0xFC00)), k16(0xFFFE));
    return V::or_(V::or_(s, low), red);
}

// GSUB with cm = colour AND M.
inline R gsub(R p, R cm) {
    R q = V::or_(p, k16(0x0820));
    R t = V::xor_(V::sub16(q, cm), k16(0x0820));
    R clear = V::mulhi16(V::and_(t, k16(0x0820)), k16(0xFC00));
    R borrow = V::cmpeq16(V::subs16(q, cm), V::zero());  // q is never equal to cm
    clear = V::or_(clear, V::and_(borrow, k16(0xF800)));
    return V::andnot(clear, t);
}

// BSUB with cm = colour AND M and cm_signed = cm XOR 0x8000.
template <bool closed>
inline R bsub(R p, R cm, R cm_signed) {
    R pm = V::and_(p, k16(kMaskM));
    R t = V::sub16(pm, cm);
    R flags = V::and_(t, k16(0x0820));
    R clear = V::mulhi16(flags, k16(0xFC00));
    if (closed) clear = V::or_(clear, flags);
    R borrow = V::cmpgt16(cm_signed, V::xor_(pm, k16(0x8000)));
    clear = V::or_(clear, V::and_(borrow, k16(0xF800)));
    return V::andnot(clear, t);
}

// BSUB (open) followed by mask M: the red borrow is where the saturating
// subtract of the whole lane gives 0, and the mask drops the flag bits.
inline R bsub_open_masked(R p, R cm) {
    R pm = V::and_(p, k16(kMaskM));
    R t = V::sub16(pm, cm);
    R clear = V::mulhi16(V::and_(t, k16(0x0820)), k16(0xFC00));
    R red = V::and_(V::subs16(pm, cm), k16(0xF000));
    return V::or_(V::andnot(clear, V::and_(t, k16(0x07DF))), red);
}

inline R half(R a, R b) {
    R x = V::and_(a, k16(kMaskM)), y = V::and_(b, k16(kMaskM));
    return V::add16(V::and_(x, y), V::template srli16<1>(V::xor_(x, y)));
}

inline R average(R a, R b) {
    return V::add16(V::and_(V::template srli16<1>(a), k16(0x7BEF)),
                    V::template srli16<1>(V::and_(b, k16(0xF7DE))));
}

inline R average_coarse(R a, R b) {
    return V::add16(V::and_(V::template srli16<1>(a), k16(0x7BCF)),
                    V::template srli16<1>(V::and_(b, k16(0xF79E))));
}

inline R select_zero(R t, R keep) {  // keep where t is 0, else t
    return V::or_(t, V::and_(V::cmpeq16(t, V::zero()), keep));
}

// GSUB followed by mask M, which drops the borrow flags, is a saturating
// subtract of each channel: red and blue by bytes (red fills the top of the
// high byte, blue the bottom of the low byte, and the mask leaves nothing
// else in the bytes), green by 16-bit lanes.
struct SubtractMasked {
    R red_blue, green;
    explicit SubtractMasked(uint16_t colour)
        : red_blue(V::set16(uint16_t(colour & 0xF01F))), green(V::set16(uint16_t(colour & 0x07C0))) {}
    R operator()(R p) const {
        return V::or_(V::subs8(V::and_(p, k16(0xF01F)), red_blue), V::subs16(V::and_(p, k16(0x07C0)), green));
    }
};

inline int32_t even(int32_t count) { return count & ~1; }

// Runs a row kernel whose result at each pixel depends only on the sources'
// pixels at the same place: op(source vectors) is the vector of results.
// A row of at least one vector ends on a vector that overlaps the one before
// it; a shorter one goes in parts of 8 pixels (with 256-bit vectors) and 4,
// ending on a part of 4 that overlaps the one before. The overlapping last
// part is computed before anything is stored, so a destination that is one
// of the sources comes out right. Rows of 1 to 3 pixels go to tail(count),
// the reference kernel. For the pair kernels count is even, so every part
// starts on a pair.
template <class Op, class Tail, class... Src>
inline void row_apply(uint16_t* dst, int32_t count, Op op, Tail tail, const Src*... src) {
    if (count <= 0) return;
    if (count >= N) {
        const bool overlap = count % N != 0;
        const R last = overlap ? op(V::load(src + count - N)...) : V::zero();
        for (int32_t i = 0; i + N <= count; i += N) V::store(dst + i, op(V::load(src + i)...));
        if (overlap) V::store(dst + count - N, last);
        return;
    }
    if (count < 4) {
        tail(count);
        return;
    }
    const bool overlap = count % 4 != 0;
    const R last = overlap ? op(V::load4(src + count - 4)...) : V::zero();
    int32_t i = 0;
    if (N > 8 && count >= 8) {
        V::store8(dst, op(V::load8(src)...));
        i = 8;
    }
    for (; i + 4 <= count; i += 4) V::store4(dst + i, op(V::load4(src + i)...));
    if (overlap) V::store4(dst + count - 4, last);
}

void add_rows_v(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count) {
    row_apply(
        dst, count, [](R x, R y) { return add_fill1e(V::and_(x, k16(kMaskM0)), V::and_(y, k16(kMaskM))); },
        [&](int32_t n) { add_rows_ref(dst, a, b, n); }, a, b);
}

void add_colour_pairs_v(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    // Pairs as 32-bit lanes: first pixel low, masked by M; second high, masked by M0,
    // so the 32-bit add carries the first pixel's red overflow into the second's blue.
    const R mask = V::set32(0xF7DEF7DF);
    const R cm = V::and_(V::set16(colour), mask);
    const R fill = V::set32(0xFFFEFFFF);
    row_apply(
        dst, even(count),
        [&](R p) {
            R x = V::and_(p, mask);
            R s = V::add32(x, cm);
            R red = V::and_(V::adds16(x, cm), k16(0xF800));
            R low = V::and_(V::mulhi16(V::and_(s, k16(0x0820)), k16(0xFC00)), fill);
            return V::or_(V::or_(s, low), red);
        },
        [&](int32_t n) { add_colour_pairs_ref(colour, n, src, dst); }, src);
}

void add_colour_row_v(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    const R cm = k16(colour & kMaskM);
    row_apply(
        dst, count, [&](R p) { return add_fill1e(V::and_(p, k16(kMaskM)), cm); },
        [&](int32_t n) { add_colour_row_ref(colour, n, src, dst); }, src);
}

void subtract_colour_pairs_v(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    const R cm = k16(colour & kMaskM);
    const R second_blue = V::set32(0xFFFEFFFF);
    row_apply(
        dst, even(count), [&](R p) { return V::and_(gsub(p, cm), second_blue); },
        [&](int32_t n) { subtract_colour_pairs_ref(colour, n, src, dst); }, src);
}

void subtract_colour_row_v(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    const R cm = k16(colour & kMaskM);
    row_apply(
        dst, count, [&](R p) { return gsub(p, cm); },
        [&](int32_t n) { subtract_colour_row_ref(colour, n, src, dst); }, src);
}

void subtract_colour_keyed_row_v(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    const R cm = k16(colour & kMaskM), cms = k16((colour & kMaskM) ^ 0x8000);
    const uint16_t* under = dst;
    row_apply(
        dst, count, [&](R p, R d) { return select_zero(bsub<true>(p, cm, cms), d); },
        [&](int32_t n) { subtract_colour_keyed_row_ref(colour, n, src, dst); }, src, under);
}

void subtract_colours_add_rows_v(uint16_t colour1, uint16_t colour2, int32_t count, const uint16_t* src1,
                                 const uint16_t* src2, uint16_t* dst) {
    const SubtractMasked sub1(colour1), sub2(colour2);
    row_apply(
        dst, count, [&](R p, R q) { return add_fill1f(sub1(p), sub2(q)); },
        [&](int32_t n) { subtract_colours_add_rows_ref(colour1, colour2, n, src1, src2, dst); }, src1, src2);
}

void subtract_colour_add_self_row_v(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    const SubtractMasked sub(colour);
    row_apply(
        dst, count, [&](R p) { return add_fill1e(sub(p), V::and_(p, k16(kMaskM))); },
        [&](int32_t n) { subtract_colour_add_self_row_ref(colour, n, src, dst); }, src);
}

void average_565_coarse_v(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count) {
    row_apply(
        dst, even(count), [](R x, R y) { return average_coarse(x, y); },
        [&](int32_t n) { average_565_coarse_ref(dst, a, b, n); }, a, b);
}

void average_565_coarse_dual_v(uint16_t* dst1, uint16_t* dst2, const uint16_t* a, const uint16_t* b,
                               int32_t count) {
    int32_t n = even(count), i = 0;
    for (; i + N <= n; i += N) {
        R r = average_coarse(V::load(a + i), V::load(b + i));
        V::store(dst1 + i, r);
        V::store(dst2 + i, r);
    }
    average_565_coarse_dual_ref(dst1 + i, dst2 + i, a + i, b + i, n - i);
}

// Called on whole frames only (the blur), so its tail stays plain; this loop
// measured faster with SSE2 than row_apply's.
void average_565_v(const uint16_t* a, const uint16_t* b, uint16_t* dst, int32_t count) {
    int32_t n = even(count), i = 0;
    for (; i + N <= n; i += N) V::store(dst + i, average(V::load(a + i), V::load(b + i)));
    average_565_ref(a + i, b + i, dst + i, n - i);
}

// In cache-sized chunks: the averages go to destination 1, then the chunk is
// copied on to destination 2 while it is still in cache. Two interleaved
// store streams to far-apart buffers run much slower than one stream and a
// copy. Only source b may be destination 2, and each chunk of b is read
// before destination 2's copy of it is written, so in place stays right.
void average_565_dual_v(const uint16_t* a, const uint16_t* b, uint16_t* dst1, uint16_t* dst2, int32_t count) {
    constexpr int32_t chunk = 4096;
    int32_t n = even(count);
    for (int32_t start = 0; start < n; start += chunk) {
        int32_t end = start + chunk < n ? start + chunk : n, i = start;
        for (; i + N <= end; i += N) V::store(dst1 + i, average(V::load(a + i), V::load(b + i)));
        average_565_ref(a + i, b + i, dst1 + i, end - i);
        std::memcpy(dst2 + start, dst1 + start, sizeof(uint16_t) * static_cast<size_t>(end - start));
    }
}

// Span kernels. Positions are 48-bit: source index in the upper bits, the
// running fraction in the low 16.
struct SpanPosition {
    uint64_t pos;
    uint64_t step;
    bool clear;
    uint64_t last_index;  // source index of the span's last pixel
};

// The position of destination pixel 0 and the step, for the three fraction rules.
inline SpanPosition span_start(uint32_t u, uint32_t s, bool fourteen_bits, bool clear, int32_t count) {
    if (fourteen_bits) {
        u &= 0xFFFFFFFC;
        s &= 0xFFFFFFFC;
    }
    uint64_t index = uint64_t((u >> 16) + (s >> 16));
    SpanPosition at{(index << 16) | (u & 0xFFFF), s, clear, 0};
    uint64_t last = at.pos;
    if (count > 1) {
        uint64_t second = clear ? (at.pos + s) & ~uint64_t(1) : at.pos + s;
        uint64_t step = clear ? s & ~uint64_t(1) : s;
        last = second + uint64_t(count - 2) * step;
    }
    at.last_index = last >> 16;
    return at;
}

// After the first step with the low bit cleared the fraction is even, so an
// odd fraction step loses its low bit from then on.
inline void span_advance(SpanPosition& at) {
    at.pos += at.step;
    if (at.clear) {
        at.pos &= ~uint64_t(1);
        at.step &= ~uint64_t(1);
        at.clear = false;
    }
}

// Vector sampling of a span whose positions form a plain arithmetic series
// (the first step of the clearing kernels is taken before). Each 128-bit lane
// takes its pixels from a 16-byte window of the source (two windows for steps
// up to 2) picked by a byte shuffle; the shuffle control comes from the lanes'
// positions, kept as 32-bit integers (exact, as every index is below 65536).
// Near the end of the span the windows are pulled back so that they end at
// the span's last sampled pixel: nothing past it is read. Larger steps
// (shrinking to less than half) take the fallback below.
//
// The span is covered by whole groups; the last group ends at the last pixel
// and may overlap the one before it. store(at, p) combines the group of
// source pixels p with the destination from pixel `at` on; for the last group
// it must combine with the destination as it was before the span (so that the
// overlapped pixels come out the same). Returns false, having done nothing,
// where the span does not suit the vectors.
template <class Pixel, class Store>
inline bool span_vector(const Pixel* src, int32_t n, uint64_t pos, uint64_t step, uint64_t last, Store store) {
    constexpr int32_t per_lane = 16 / int32_t(sizeof(Pixel));  // pixels per 128-bit lane
    constexpr int32_t group = per_lane * V::lanes128;
    constexpr int32_t parts = per_lane / 4;  // 32-bit position vectors per group
    if constexpr (!V::shuffles) {
        return false;
    } else {
        if (n < group || last >= 65536) return false;
        const int32_t end = n - group;  // first pixel of the last group
        if (step == 0x10000) {          // one to one: straight loads
            const Pixel* from = src + uint32_t(pos >> 16);
            for (int32_t k = 0; k < end; k += group) store(k, V::load(from + k));
            store(end, V::load(from + end));
            return true;
        }
        // 16-byte windows read per lane: one for steps up to 1, two up to 2,
        // four up to 4 (16-bit pixels only).
        const int32_t windows = step <= 0x10000 ? 1 : step <= 0x20000 ? 2 : 4;
        const int32_t window = windows * per_lane;  // pixels per lane read
        if (step > (sizeof(Pixel) == 2 ? 0x40000u : 0x20000u) || last + 1 < uint64_t(window)) return false;

        const uint64_t lane_step = uint64_t(per_lane) * step;
        R p[parts], offsets[parts];  // positions, and their offsets from the group's first pixel
        for (int j = 0; j < parts; ++j) offsets[j] = V::positions(uint32_t(step), per_lane, 4 * j);
        auto place = [&](uint64_t at) {
            pos = at;
            const R first = V::set32(uint32_t(at));
            for (int j = 0; j < parts; ++j) p[j] = V::add32(first, offsets[j]);
        };
        const uint64_t start = pos;
        place(start);
        const R increment = V::set32(uint32_t(group * step));
        auto advance = [&] {
            for (int j = 0; j < parts; ++j) p[j] = V::add32(p[j], increment);
            pos += uint64_t(group) * step;
        };
        auto first_index = [&](int lane) { return (pos + uint64_t(lane) * lane_step) >> 16; };
        // Source pixels of the group from windows starting at the given
        // indices (the index of the lane's first pixel, or less).
        auto sample = [&](R first, uint64_t w0, uint64_t w1) {
            R rel[parts];
            for (int j = 0; j < parts; ++j) rel[j] = V::sub32(V::template srli32<16>(p[j]), first);
            R c;
            if constexpr (sizeof(Pixel) == 2) {
                c = V::add16(V::mullo16(V::packs32(rel[0], rel[1]), k16(0x0202)), k16(0x0100));
            } else {
                c = V::packus16(V::packs32(rel[0], rel[1]), V::packs32(rel[2], rel[3]));
            }
            R lo = V::windows(src + w0, src + w1);
            if (window == per_lane) return V::shuffle8(lo, c);
            R hi = V::windows(src + w0 + per_lane, src + w1 + per_lane);
            return V::or_(V::shuffle8(lo, V::adds8(c, V::set8(0x70))),  // bytes 16-31 give 0
                          V::shuffle8(hi, V::sub8(c, V::set8(0x10))));  // bytes 0-15 give 0
        };
        auto free_group = [&] {
            return sample(V::first32(V::template srli32<16>(p[0])), first_index(0), first_index(V::lanes128 - 1));
        };
        auto pulled_back_group = [&] {
            const uint64_t limit = last + 1 - uint64_t(window);
            uint64_t w0 = first_index(0), w1 = first_index(V::lanes128 - 1);
            w0 = w0 < limit ? w0 : limit;
            w1 = w1 < limit ? w1 : limit;
            return sample(V::lane_values32(uint32_t(w0), uint32_t(w1)), w0, w1);
        };

        int32_t k = 0;
        if constexpr (sizeof(Pixel) == 2) {
            // 16-bit pixels. With a lane's first pixel at
            // index i and fraction f, its pixel k lies at i + hi(k s) + c_k, where
            // k s = hi(k s) x 65536 + lo(k s) and the carry c_k is 1 exactly when
            // f + lo(k s) reaches 65536, that is when f > 0xFFFF - lo(k s): one
            // signed compare per group (both sides offset by 0x8000) gives every
            // carry, and a carried pixel's two control bytes move on by 2.
            // Groups whose last window ends at or before the last sampled pixel:
            const uint64_t group_step = uint64_t(group) * step;
            const int64_t room = int64_t((last + 2 - uint64_t(window)) << 16) - int64_t(pos + uint64_t(V::lanes128 - 1) * lane_step);
            const int64_t free_groups = room > 0 ? (room + int64_t(group_step) - 1) / int64_t(group_step) : 0;
            const int32_t free_end = free_groups * group < int64_t(end) ? int32_t(free_groups * group) : end;
            {
                alignas(32) uint16_t limit[N], controls[N];
                for (int e = 0; e < N; ++e) {
                    const uint32_t ks = uint32_t(e % per_lane) * uint32_t(step);
                    const uint32_t c = 2 * (ks >> 16);  // byte offset of the pixel without carry
                    limit[e] = uint16_t((0xFFFF - (ks & 0xFFFF)) ^ 0x8000);
                    controls[e] = uint16_t(c | (c + 1) << 8);
                }
                const uint64_t last_lane = uint64_t(V::lanes128 - 1) * lane_step;
                auto lane_fractions = [&](uint64_t at) {
                    auto spread = [](uint64_t position) {
                        const uint32_t f = (uint32_t(position) & 0xFFFF) ^ 0x8000;
                        return f | f << 16;
                    };
                    return V::lane_values32(spread(at), spread(at + last_lane));
                };
                const R limits = V::load(limit), base = V::load(controls);
                const R two = V::set8(2);
                const R fraction_increment = k16(uint32_t(group_step) & 0xFFFF);
                const uint64_t pull_limit = last + 1 - uint64_t(window);
                // The group at position `at` with the lane fractions f, from
                // windows starting at the lanes' first pixels or, where `pull`,
                // pulled back to end at the last sampled pixel (the controls then
                // move on by twice the pixels pulled back). Control byte c (0 to
                // 16 W - 1) selects byte c mod 16 of window c / 16; each window's
                // shuffle gets a control with bit 7 set (giving 0) for the bytes
                // of the others.
                auto run = [&](auto count) {
                    constexpr int W = decltype(count)::value;
                    auto sample_window = [&](R f, uint64_t at, bool pull) {
                        R moved = V::and_(V::cmpgt16(f, limits), two);
                        uint64_t w0 = at >> 16, w1 = (at + last_lane) >> 16;
                        if (pull) {
                            const uint32_t d0 = uint32_t(w0 > pull_limit ? w0 - pull_limit : 0);
                            const uint32_t d1 = uint32_t(w1 > pull_limit ? w1 - pull_limit : 0);
                            w0 -= d0, w1 -= d1;
                            moved = V::add8(moved, V::lane_values32(2 * d0 * 0x01010101u, 2 * d1 * 0x01010101u));
                        }
                        const R c = V::add8(base, moved);
                        if constexpr (W == 1) {
                            return V::shuffle8(V::windows(src + w0, src + w1), c);
                        } else {
                            R pixels = V::shuffle8(V::windows(src + w0, src + w1), V::add8(c, V::set8(0x70)));
                            for (int j = 1; j < W - 1; ++j)
                                pixels = V::or_(pixels, V::shuffle8(V::windows(src + w0 + j * per_lane, src + w1 + j * per_lane),
                                                                    V::adds8(V::sub8(c, V::set8(uint8_t(16 * j))), V::set8(0x70))));
                            return V::or_(pixels, V::shuffle8(V::windows(src + w0 + (W - 1) * per_lane, src + w1 + (W - 1) * per_lane),
                                                              V::sub8(c, V::set8(uint8_t(16 * (W - 1))))));
                        }
                    };
                    R fractions = lane_fractions(pos);
                    for (; k < free_end; k += group) {
                        store(k, sample_window(fractions, pos, false));
                        fractions = V::add16(fractions, fraction_increment);
                        pos += group_step;
                    }
                    for (; k < end; k += group) {
                        store(k, sample_window(fractions, pos, true));
                        fractions = V::add16(fractions, fraction_increment);
                        pos += group_step;
                    }
                    const uint64_t at = start + uint64_t(end) * step;
                    store(end, sample_window(lane_fractions(at), at, true));
                };
                if (windows == 1) run(std::integral_constant<int, 1>{});
                else if (windows == 2) run(std::integral_constant<int, 2>{});
                else run(std::integral_constant<int, 4>{});
                return true;
            }
        }
        for (; k < end && first_index(V::lanes128 - 1) + window - 1 <= last; k += group, advance())
            store(k, free_group());
        for (; k < end; k += group, advance()) store(k, pulled_back_group());
        place(start + uint64_t(end) * step);
        store(end, pulled_back_group());
        return true;
    }
}

// The fallback: the source sampled one pixel at a time into a small buffer.
template <class Pixel>
inline void span_gather(Pixel* out, const Pixel* src, int32_t n, uint64_t& pos, uint64_t step) {
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        out[k] = src[uint32_t(pos >> 16)];
        out[k + 1] = src[uint32_t((pos + step) >> 16)];
        out[k + 2] = src[uint32_t((pos + 2 * step) >> 16)];
        out[k + 3] = src[uint32_t((pos + 3 * step) >> 16)];
        pos += 4 * step;
    }
    for (; k < n; ++k, pos += step) out[k] = src[uint32_t(pos >> 16)];
}

// Runs a span: op(p, d) combines a vector of source pixels with the
// destination, rule(p, d) one pixel.
template <class Pixel, class Op, class Rule>
inline void span_apply(Pixel* dst, const Pixel* src, int32_t count, SpanPosition at, Op op, Rule rule) {
    constexpr int32_t per_vector = 16 * V::lanes128 / int32_t(sizeof(Pixel));
    if (count <= 0) return;
    if (at.clear) {
        dst[0] = rule(src[uint32_t(at.pos >> 16)], dst[0]);
        span_advance(at);
        ++dst, --count;
    }
    if (count >= per_vector) {
        const R last_before = V::load(dst + count - per_vector);  // read before anything is written
        bool done = span_vector(src, count, at.pos, at.step, at.last_index, [&](int32_t k, R p) {
            R d = k == count - per_vector ? last_before : V::load(dst + k);
            V::store(dst + k, op(p, d));
        });
        if (done) return;
    }
    // A vector's pixels whose source indices run one by one (as they mostly
    // do for steps near 1) come with one load; the others are gathered.
    // Every index steps by at least 1 (steps of 1 or more) or by at most 1
    // (steps of 1 or less), so the first and last index being per_vector - 1
    // apart means each steps by exactly 1.
    alignas(32) Pixel samples[per_vector];
    uint64_t pos = at.pos;
    const uint64_t step = at.step, span = uint64_t(per_vector - 1) * step;
    int32_t i = 0;
    for (; i + per_vector <= count; i += per_vector) {
        const uint64_t first = pos >> 16;
        R p;
        if (((pos + span) >> 16) - first == uint64_t(per_vector - 1)) {
            p = V::load(src + first);
            pos += uint64_t(per_vector) * step;
        } else {
            span_gather(samples, src, per_vector, pos, step);
            p = V::load(samples);
        }
        V::store(dst + i, op(p, V::load(dst + i)));
    }
    for (; i < count; ++i, pos += step) dst[i] = rule(src[uint32_t(pos >> 16)], dst[i]);
}

inline R masked(R x) { return V::and_(x, k16(kMaskM)); }

void span_copy_v(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    if (count > 0 && s == 0x10000) {  // one to one: a straight copy
        std::memcpy(dst, src + (u >> 16) + 1, size_t(count) * 2);
        return;
    }
    span_apply(dst, src, count, span_start(u, s, false, false, count), [](R p, R) { return p; },
               [](uint16_t p, uint16_t) { return p; });
}

void span_copy_keyed_v(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    span_apply(dst, src, count, span_start(u, s, false, false, count), [](R p, R d) { return select_zero(p, d); },
               [](uint16_t p, uint16_t d) { return p != 0 ? p : d; });
}

void span_average_v(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    span_apply(dst, src, count, span_start(u, s, false, true, count), [](R p, R d) { return half(p, d); },
               [](uint16_t p, uint16_t d) { return half_rule_ref(p, d); });
}

void span_add_v(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    span_apply(dst, src, count, span_start(u, s, false, true, count),
               [](R p, R d) { return add_fill1f(masked(p), masked(d)); },
               [](uint16_t p, uint16_t d) { return add_rule_ref(p & kMaskM, d & kMaskM, 0x1F); });
}

void span_add_colour_v(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                       uint16_t colour) {
    const R cm = k16(colour & kMaskM);
    span_apply(dst, src, count, span_start(u, s, true, false, count),
               [cm](R p, R) { return add_fill1f(masked(p), cm); },
               [colour](uint16_t p, uint16_t) { return add_rule_ref(p & kMaskM, colour & kMaskM, 0x1F); });
}

void span_subtract_colour_v(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                            uint16_t colour) {
    const R cm = k16(colour & kMaskM), cms = k16((colour & kMaskM) ^ 0x8000);
    span_apply(dst, src, count, span_start(u, s, true, false, count),
               [cm, cms](R p, R) { return bsub<false>(p, cm, cms); },
               [colour](uint16_t p, uint16_t) { return bsub_rule_ref(p, colour, BorrowKeep::open); });
}

void span_subtract_colour_add_v(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                                uint16_t colour) {
    const R cm = k16(colour & kMaskM);
    span_apply(dst, src, count, span_start(u, s, false, true, count),
               [cm](R p, R d) { return add_fill1f(bsub_open_masked(p, cm), masked(d)); },
               [colour](uint16_t p, uint16_t d) {
                   return add_rule_ref(bsub_rule_ref(p, colour, BorrowKeep::open) & kMaskM, d & kMaskM, 0x1F);
               });
}

void span_copy8_v(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    if (count > 0 && s == 0x10000) {
        std::memcpy(dst, src + (u >> 16) + 1, size_t(count));
        return;
    }
    span_apply(dst, src, count, span_start(u, s, false, false, count), [](R p, R) { return p; },
                [](uint8_t p, uint8_t) { return p; });
}

void span_copy8_keyed_v(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    span_apply(dst, src, count, span_start(u, s, false, false, count),
                [](R p, R d) { return V::or_(p, V::and_(V::cmpeq8(p, V::zero()), d)); },
                [](uint8_t p, uint8_t d) { return p != 0 ? p : d; });
}

// blur4 feeds each updated pixel into the next, so it stays a plain loop.
void blur4_row_v(uint16_t* pixels, int32_t count, int32_t row_length) {
    if (count <= 0) return;
    uint32_t left = (uint32_t(pixels[-1]) >> 2) & 0x39C7;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t* p = pixels + i;
        uint32_t rest = ((uint32_t(p[1]) >> 2) & 0x39C7) + ((uint32_t(p[row_length]) >> 2) & 0x39C7) +
                        ((uint32_t(p[-row_length]) >> 2) & 0x39C7);
        uint16_t v = uint16_t(left + rest);
        p[0] = v;
        left = (uint32_t(v) >> 2) & 0x39C7;
    }
}

}  // namespace

// The table of one level, in the order of KernelTable.
#define ZL_KERNEL_TABLE_ENTRIES                                                                        \
    add_rows_v, add_colour_pairs_v, add_colour_row_v, subtract_colour_pairs_v, subtract_colour_row_v, \
        subtract_colour_keyed_row_v, subtract_colours_add_rows_v, subtract_colour_add_self_row_v,     \
        blur4_row_v, average_565_coarse_v, average_565_coarse_dual_v, average_565_v,                  \
        average_565_dual_v, span_copy_v, span_copy_keyed_v, span_average_v, span_add_v,               \
        span_add_colour_v, span_subtract_colour_v, span_subtract_colour_add_v, span_copy8_v,          \
        span_copy8_keyed_v
