// Reference blend kernels: plain per-pixel transcriptions of the pixel rules.
// The fast kernels must match these bit for bit; tests and benchmarks use them.
#pragma once
#include <cstdint>

// Pixel rules on 16-bit pixels widened to 32 bits.
constexpr uint32_t kMaskM = 0xF7DF;   // clears the lowest bit of green and red
// With blue's lowest bit cleared in both operands, their sum leaves bit 0 free for the carry from
// the pixel before.
constexpr uint32_t kMaskM0 = 0xF7DE;  // also the lowest bit of blue
// Bits 5, 11 and 16 lie just above blue, green and red once kMaskM has emptied the first two, so a
// carry or borrow out of a field shows there.
constexpr uint32_t kTestBits = 0x10820;
// Decides whether bsub_rule_ref can leave bits 5 and 11 set after a borrow (open) or clears them
// (closed).
enum class BorrowKeep { open, closed };

// fill is OR-ed into blue on overflow: 0x1F makes it full, while 0x1E leaves its lowest bit as the
// sum had it.
uint16_t add_rule_ref(uint32_t a, uint32_t b, uint32_t fill);      // ADD, a and b already masked
uint16_t gsub_rule_ref(uint32_t p, uint32_t c);                    // guarded subtract
uint16_t bsub_rule_ref(uint32_t p, uint32_t c, BorrowKeep keep);   // borrowing subtract
uint16_t half_rule_ref(uint32_t a, uint32_t b);                    // half-sum
uint16_t average_rule_ref(uint32_t a, uint32_t b);                 // per-pixel halving average
uint16_t average_coarse_rule_ref(uint32_t a, uint32_t b);

void add_rows_ref(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count);
// Handles pairs only, so an odd last pixel is not written. The same holds for
// subtract_colour_pairs_ref and the four average_565 kernels.
void add_colour_pairs_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void add_colour_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colour_pairs_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colour_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colour_keyed_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
void subtract_colours_add_rows_ref(uint16_t colour1, uint16_t colour2, int32_t count,
                                   const uint16_t* src1, const uint16_t* src2, uint16_t* dst);
void subtract_colour_add_self_row_ref(uint16_t colour, int32_t count, const uint16_t* src, uint16_t* dst);
// Needs readable pixels at -1 and at count, and the matching pixels one row_length before and
// after the span.
void blur4_row_ref(uint16_t* pixels, int32_t count, int32_t row_length);
void average_565_coarse_ref(uint16_t* dst, const uint16_t* a, const uint16_t* b, int32_t count);
void average_565_coarse_dual_ref(uint16_t* dst1, uint16_t* dst2, const uint16_t* a, const uint16_t* b,
                                 int32_t count);
void average_565_ref(const uint16_t* a, const uint16_t* b, uint16_t* dst, int32_t count);
void average_565_dual_ref(const uint16_t* a, const uint16_t* b, uint16_t* dst1, uint16_t* dst2,
                          int32_t count);

// In the span kernels u is the start and s the step, in 16.16 fixed point. Both are unsigned, so
// 0xFFFF0000 steps 65535 pixels forward, not one back. No bounds are checked: src must cover each
// sampled index.
void span_copy_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_copy_keyed_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_average_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_add_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s);
void span_add_colour_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u, uint32_t s,
                         uint16_t colour);
void span_subtract_colour_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u,
                              uint32_t s, uint16_t colour);
void span_subtract_colour_add_ref(uint16_t* dst, const uint16_t* src, int32_t count, uint32_t u,
                                  uint32_t s, uint16_t colour);
void span_copy8_ref(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s);
void span_copy8_keyed_ref(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t u, uint32_t s);
