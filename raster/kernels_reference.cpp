// Reference blend kernels: each rule written out step by step, one pixel at a time.
#include "raster/kernels_reference.h"

// Computes blends on 16-bit pixels one at a time: rule functions work out a single pixel, and the
// row loops and run_span feed them. Masking empties bits 5 and 11, which together with bit 16 then
// catch the carry or borrow of the field below. In this sum the tests must run from low to high,
// because a fill also sets the bit under its field: 0x7E0 sets bit 5, which has to be read before
// that. For example, 0x1F + 0x01 gives 0x20, and a fill of 0x1F makes it 0x3F.
uint16_t add_rule_ref(uint32_t a, uint32_t b, uint32_t fill) {
    uint32_t s = a + b;
    if (s & kTestBits) {
        if (s & 0x20) s |= fill;
        if (s & 0x800) s |= 0x7E0;
        if (s & 0x10000) s |= 0xF800;
    }
    return uint16_t(s);
}

// The guard bits set in p absorb a borrow before it reaches the next field, and the XOR turns a
// used-up guard into 1. For p 0x0040 and c 0x0001 the XOR gives 0x7F and clearing blue leaves
// 0x60: green is kept and bit 5 stays set.
uint16_t gsub_rule_ref(uint32_t p, uint32_t c) {
    uint32_t t = ((p | kTestBits) - (c & kMaskM)) ^ kTestBits;
    if (t & 0x20) t &= ~0x1Fu;
    if (t & 0x800) t &= ~0x7E0u;
    if (t & 0x10000) t &= ~0x1F800u;
    return uint16_t(t);
}

// Without guards a blue borrow runs on into green. For p 0x0040 and c 0x0001, t is 0x3F: open
// leaves 0x20, closed leaves 0, and green's 1 is gone either way.
uint16_t bsub_rule_ref(uint32_t p, uint32_t c, BorrowKeep keep) {
    uint32_t keep_blue = keep == BorrowKeep::open ? 0x1FFE0 : 0x1FFC0;
    uint32_t keep_green = keep == BorrowKeep::open ? 0x1F81F : 0x1F01F;
    uint32_t t = (p & kMaskM) - (c & kMaskM);
    if (t & 0x20) t &= keep_blue;
    if (t & 0x800) t &= keep_green;
    if (t & 0x10000) t &= 0x7FF;
    return uint16_t(t);
}

// The emptied bits take the carries, and the shift brings them back as each field's top bit: two
// blues of 0x1F sum to 0x3E and give 0x1F.
uint16_t half_rule_ref(uint32_t a, uint32_t b) {
    return uint16_t(((a & kMaskM) + (b & kMaskM)) >> 1);
}

// Halves first and adds after, so no field can carry, but both lowest bits are lost: two blues of
// 0x1F give 0x0F + 0x0F = 0x1E.
uint16_t average_rule_ref(uint32_t a, uint32_t b) {
    return uint16_t(((a >> 1) & 0x7BEF) + ((b & 0xF7DE) >> 1));
}

// The masks also drop bit 5 after the shift, so green loses one more bit: two pixels of 0x0040
// average to 0, where average_rule_ref gives 0x0040.
uint16_t average_coarse_rule_ref(uint32_t a, uint32_t b) {
    return uint16_t(((a >> 1) & 0x7BCF) + ((b & 0xF79E) >> 1));
}

void add_rows_ref(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count) {
    // Only b's lowest blue bit counts, so the sources are not interchangeable: 0x1F in a and 0x02
    // in b give 0x3E, but swapped they give 0x3F.
    for (int32_t i = 0; i < count; ++i) dst[i] = add_rule_ref(a[i] & kMaskM0, b[i] & kMaskM, 0x1E);
}

void add_colour_pairs_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        // add_rule_ref returns 16 bits and so drops the red carry; the sum is worked out
        // separately to keep its bit 16.
        uint32_t first = (src[i] & kMaskM) + (colour & kMaskM);
        dst[i] = add_rule_ref(src[i] & kMaskM, colour & kMaskM, 0x1F);
        // Both operands lose blue's lowest bit and the fill leaves it 0, so that bit is free for
        // the carry.
        uint16_t second = add_rule_ref(src[i + 1] & kMaskM0, colour & kMaskM0, 0x1E);
        if (first & 0x10000) second |= 1;  // the first pixel's red carry lands in the second's blue
        dst[i + 1] = second;
    }
}

void add_colour_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    for (int32_t i = 0; i < count; ++i) dst[i] = add_rule_ref(src[i] & kMaskM, colour & kMaskM, 0x1E);
}

void subtract_colour_pairs_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        dst[i] = gsub_rule_ref(src[i], colour);
        dst[i + 1] = gsub_rule_ref(src[i + 1], colour) & 0xFFFE;
    }
}

void subtract_colour_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    for (int32_t i = 0; i < count; ++i) dst[i] = gsub_rule_ref(src[i], colour);
}

void subtract_colour_keyed_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    for (int32_t i = 0; i < count; ++i) {
        // closed removes the borrow marks, so a pixel clamped to black gives exactly 0 and is
        // skipped; open could leave 0x20 and overwrite dst.
        uint16_t t = bsub_rule_ref(src[i], colour, BorrowKeep::closed);
        if (t != 0) dst[i] = t;
    }
}

void subtract_colours_add_rows_ref(uint16_t colour1, uint16_t colour2, int32_t count,
                                   const uint16_t* src1, const uint16_t* src2, uint16_t* dst) {
    // The masks remove borrow marks before the sum: a source of 0 minus a colour of 1 leaves 0x20,
    // which the sum would take for a carry and turn into full blue.
    for (int32_t i = 0; i < count; ++i)
        dst[i] = add_rule_ref(gsub_rule_ref(src1[i], colour1) & kMaskM,
                              gsub_rule_ref(src2[i], colour2) & kMaskM, 0x1F);
}

void subtract_colour_add_self_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst) {
    for (int32_t i = 0; i < count; ++i)
        dst[i] = add_rule_ref(gsub_rule_ref(src[i], colour) & kMaskM, src[i] & kMaskM, 0x1E);
}

void blur4_row_ref(uint16_t* pixels, int32_t count, int32_t row_length) {
    // Keeps the top three bits of each field, so four quarters add up without a carry: 0xFFFF on
    // all sides gives 4 * 0x39C7 = 0xE71C.
    auto quarter = [](uint32_t x) { return (x >> 2) & 0x39C7; };
    for (int32_t i = 0; i < count; ++i) {
        uint16_t* p = pixels + i;
        // The order is part of the result: from the second pixel on, p[-1] is already blurred
        // while p[1] is not.
        p[0] = uint16_t(quarter(p[-1]) + quarter(p[1]) + quarter(p[row_length]) + quarter(p[-row_length]));
    }
}

void average_565_coarse_ref(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        dst[i] = average_coarse_rule_ref(a[i], b[i]);
        dst[i + 1] = average_coarse_rule_ref(a[i + 1], b[i + 1]);
    }
}

void average_565_coarse_dual_ref(uint16_t* dst1, uint16_t* dst2, const uint16_t* a, const uint16_t* b,
                                 int32_t count) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        uint16_t r0 = average_coarse_rule_ref(a[i], b[i]);
        uint16_t r1 = average_coarse_rule_ref(a[i + 1], b[i + 1]);
        dst1[i] = r0, dst1[i + 1] = r1;
        dst2[i] = r0, dst2[i + 1] = r1;
    }
}

void average_565_ref(const uint16_t* a, const uint16_t* b, uint16_t* dst, int32_t count) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        dst[i] = average_rule_ref(a[i], b[i]);
        dst[i + 1] = average_rule_ref(a[i + 1], b[i + 1]);
    }
}

void average_565_dual_ref(const uint16_t* a, const uint16_t* b, uint16_t* dst1, uint16_t* dst2,
                          int32_t count) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        uint16_t r0 = average_rule_ref(a[i], b[i]);
        uint16_t r1 = average_rule_ref(a[i + 1], b[i + 1]);
        dst1[i] = r0, dst1[i + 1] = r1;
        dst2[i] = r0, dst2[i + 1] = r1;
    }
}

namespace {

// The 16.16 source stepper shared by every span kernel.
struct SpanStepper {
    uint32_t index, fraction, fraction_step, whole_step;
    bool clear_low_bit;

    // The walk starts one whole step past u, without the step's fraction: u 0 and s 0x18000 read
    // source pixels 1, 2, 4, 5.
    SpanStepper(uint32_t u, uint32_t s, bool fourteen_bits, bool clear)
        : index((u >> 16) + (s >> 16)), fraction(u & 0xFFFF), fraction_step(s & 0xFFFF),
          whole_step(s >> 16), clear_low_bit(clear) {
        if (fourteen_bits) {
            fraction &= 0xFFFC;
            fraction_step &= 0xFFFC;
        }
    }
    void step() {
        fraction += fraction_step;
        // Both terms are below 65536, so one subtraction is enough to bring the fraction back into
        // range.
        if (fraction >= 65536) {
            fraction -= 65536;
            index += 1;
        }
        index += whole_step;
        // This runs only after a step, so an odd starting fraction still counts once: start 1 with
        // step 1 goes to 2 and then stays there.
        if (clear_low_bit) fraction &= ~1u;
    }
};

template <class Pixel, class Op>
void run_span(Pixel* dst, const Pixel* src, int32_t count, uint32_t u, uint32_t s, bool fourteen_bits,
              bool clear, Op op) {
    SpanStepper at(u, s, fourteen_bits, clear);
    // op takes the destination by reference, so it can blend with the old pixel or leave it alone.
    for (int32_t k = 0; k < count; ++k, at.step()) op(dst[k], src[at.index]);
}

}  // namespace

void span_copy_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    run_span(dst, src, count, u, s, false, false, [](uint16_t& d, uint16_t p) { d = p; });
}

void span_copy_keyed_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    run_span(dst, src, count, u, s, false, false, [](uint16_t& d, uint16_t p) {
        if (p != 0) d = p;
    });
}

void span_average_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    run_span(dst, src, count, u, s, false, true, [](uint16_t& d, uint16_t p) { d = half_rule_ref(p, d); });
}

void span_add_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s) {
    run_span(dst, src, count, u, s, false, true,
             [](uint16_t& d, uint16_t p) { d = add_rule_ref(p & kMaskM, d & kMaskM, 0x1F); });
}

void span_add_colour_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                         uint16_t colour) {
    run_span(dst, src, count, u, s, true, false,
             [colour](uint16_t& d, uint16_t p) { d = add_rule_ref(p & kMaskM, colour & kMaskM, 0x1F); });
}

void span_subtract_colour_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u,
                              uint32_t s, uint16_t colour) {
    // The result is stored unmasked, so a borrow mark such as 0x20 can remain in dst.
    run_span(dst, src, count, u, s, true, false,
             [colour](uint16_t& d, uint16_t p) { d = bsub_rule_ref(p, colour, BorrowKeep::open); });
}

void span_subtract_colour_add_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u,
                                  uint32_t s, uint16_t colour) {
    run_span(dst, src, count, u, s, false, true, [colour](uint16_t& d, uint16_t p) {
        // The mask clears the marks that open can leave, because the sum tests those same bits.
        d = add_rule_ref(bsub_rule_ref(p, colour, BorrowKeep::open) & kMaskM, d & kMaskM, 0x1F);
    });
}

void span_copy8_ref(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    run_span(dst, src, count, u, s, false, false, [](uint8_t& d, uint8_t p) { d = p; });
}

void span_copy8_keyed_ref(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s) {
    run_span(dst, src, count, u, s, false, false, [](uint8_t& d, uint8_t p) {
        if (p != 0) d = p;
    });
}
