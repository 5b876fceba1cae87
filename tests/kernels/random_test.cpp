// Each SIMD level against the reference on random pixels: every length 0 to 80,
// every start alignment within a 32-byte line, separate and in-place runs,
// with guard pixels around the destination to catch stray writes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "raster/kernels_reference.h"
#include "tests/kernels/kernel_levels.h"

namespace {

// Runs each kernel twice from identical random buffers, once through the plain table and once
// through a SIMD table, and requires the buffers to match afterwards. Params describes one run,
// and each KernelCase turns it into a call with that kernel's own argument order. Destinations
// begin at kStart plus an offset, so the pixels around them act as guards: a stray write changes
// one copy and not the other. A second test checks that negative lengths leave the buffers alone.
constexpr int32_t kMaxLength = 80;
// Large enough for the farthest accesses: a blur reaches down to 128 - 100 = 28 and up to 222 +
// 100 = 322, and a plain span copy samples at most index 2 + 80 * 4 + 40 = 362.
constexpr int32_t kBuffer = 512;
constexpr int32_t kStart = 128;  // room before the run for row neighbours and guards

// Plain vectors, so copying the struct gives a second, independent set with equal content.
struct Buffers {
    std::vector<uint16_t> dst, dst2, src1, src2;
    std::vector<uint8_t> dst8, src8;
};

struct Params {
    // offset counts destination elements: pixels for the 16-bit kernels, bytes for the 8-bit ones.
    int32_t offset, length;
    bool in_place;
    uint16_t colour1, colour2;
    uint32_t u, s;
    // Distance in pixels to the rows above and below; only blur4_row uses it.
    int32_t row_length;
};

using Run = std::function<void(const KernelTable&, Buffers&, const Params&)>;

struct KernelCase {
    const char* name;
    // False where the in_place flag would change nothing, so the same kind of run is not repeated.
    bool has_in_place;
    Run run;
};

// Applies the same offset to whichever row it is given, so source and destination rows move
// together.
uint16_t* at(std::vector<uint16_t>& v, const Params& p) { return v.data() + kStart + p.offset; }

// The lambdas capture src by copy, because the returned list outlives this function.
std::vector<KernelCase> kernel_cases() {
    // src is the destination itself when the run is in place.
    auto src = [](Buffers& b, const Params& p) { return p.in_place ? at(b.dst, p) : at(b.src1, p); };
    return {
        {"add_rows", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             // In place, the destination is the first operand while the second stays a separate
             // row.
             t.add_rows(at(b.dst, p), src(b, p), at(b.src2, p), p.length);
         }},
        {"add_colour_pairs", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.add_colour_pairs(p.colour1, p.length, src(b, p), at(b.dst, p));
         }},
        {"add_colour_row", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.add_colour_row(p.colour1, p.length, src(b, p), at(b.dst, p));
         }},
        {"subtract_colour_pairs", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.subtract_colour_pairs(p.colour1, p.length, src(b, p), at(b.dst, p));
         }},
        {"subtract_colour_row", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.subtract_colour_row(p.colour1, p.length, src(b, p), at(b.dst, p));
         }},
        {"subtract_colour_keyed_row", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.subtract_colour_keyed_row(p.colour1, p.length, src(b, p), at(b.dst, p));
         }},
        {"subtract_colours_add_rows", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.subtract_colours_add_rows(p.colour1, p.colour2, p.length, src(b, p), at(b.src2, p), at(b.dst, p));
         }},
        {"subtract_colour_add_self_row", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.subtract_colour_add_self_row(p.colour1, p.length, src(b, p), at(b.dst, p));
         }},
        {"blur4_row", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             // The blur has no source argument: it reads and writes the destination row, which is
             // why it has no separate in-place form.
             t.blur4_row(at(b.dst, p), p.length, p.row_length);
         }},
        {"average_565_coarse", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.average_565_coarse(at(b.dst, p), src(b, p), at(b.src2, p), p.length);
         }},
        {"average_565_coarse_dual", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             // in place: the second destination is source b
             uint16_t* dst2 = p.in_place ? at(b.src2, p) : at(b.dst2, p);
             // The first source stays src1 even in place; only the second destination lies over a
             // source here.
             t.average_565_coarse_dual(at(b.dst, p), dst2, at(b.src1, p), at(b.src2, p), p.length);
         }},
        {"average_565", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.average_565(src(b, p), at(b.src2, p), at(b.dst, p), p.length);
         }},
        {"average_565_dual", true, [=](const KernelTable& t, Buffers& b, const Params& p) {
             // In place, both destinations lie over sources: dst over the first and dst2 over the
             // second.
             uint16_t* dst2 = p.in_place ? at(b.src2, p) : at(b.dst2, p);
             t.average_565_dual(src(b, p), at(b.src2, p), at(b.dst, p), dst2, p.length);
         }},
        {"span_copy", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             // Spans read from the start of src1, not from at(). The start position comes from u,
             // so the offset changes only the destination's alignment.
             t.span_copy(at(b.dst, p), b.src1.data(), p.length, p.u, p.s);
         }},
        {"span_copy_keyed", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_copy_keyed(at(b.dst, p), b.src1.data(), p.length, p.u, p.s);
         }},
        {"span_average", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_average(at(b.dst, p), b.src1.data(), p.length, p.u, p.s);
         }},
        {"span_add", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_add(at(b.dst, p), b.src1.data(), p.length, p.u, p.s);
         }},
        {"span_add_colour", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_add_colour(at(b.dst, p), b.src1.data(), p.length, p.u, p.s, p.colour1);
         }},
        {"span_subtract_colour", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_subtract_colour(at(b.dst, p), b.src1.data(), p.length, p.u, p.s, p.colour1);
         }},
        {"span_subtract_colour_add", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_subtract_colour_add(at(b.dst, p), b.src1.data(), p.length, p.u, p.s, p.colour1);
         }},
        {"span_copy8", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_copy8(b.dst8.data() + kStart + p.offset, b.src8.data(), p.length, p.u, p.s);
         }},
        {"span_copy8_keyed", false, [=](const KernelTable& t, Buffers& b, const Params& p) {
             t.span_copy8_keyed(b.dst8.data() + kStart + p.offset, b.src8.data(), p.length, p.u, p.s);
         }},
    };
}

// Random pixels with plenty of black and white, where keys and saturation act.
uint16_t random_pixel(std::mt19937& rng) {
    // Two of the eight cases force black or white, about a quarter of the pixels. Evenly drawn
    // values would hit either one only about twice in 65536.
    switch (rng() % 8) {
        case 0: return 0x0000;
        case 1: return 0xFFFF;
        default: return uint16_t(rng());
    }
}

Buffers random_buffers(std::mt19937& rng) {
    Buffers b;
    for (auto* v : {&b.dst, &b.dst2, &b.src1, &b.src2}) {
        v->resize(kBuffer);
        for (uint16_t& x : *v) x = random_pixel(rng);
    }
    for (auto* v : {&b.dst8, &b.src8}) {
        v->resize(kBuffer);
        // Forces about a quarter of the bytes to zero, the value that keyed byte copies skip.
        for (uint8_t& x : *v) x = rng() % 4 == 0 ? 0 : uint8_t(rng());
    }
    return b;
}

// Span steps: one to one, whole steps, and fractions both even and odd.
uint32_t random_step(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0: return 0x10000;
        // Steps of 0, 1 or 2 whole pixels; step 0 samples the same pixel again and again.
        case 1: return (rng() % 3) << 16;
        // Anything below 4.5 pixels, including fractions that stretch the source.
        default: return rng() % 0x48000;
    }
}

class KernelsRandom : public ::testing::TestWithParam<LevelUnderTest> {};

TEST_P(KernelsRandom, MatchesReferenceAtEveryLengthAndAlignment) {
    const KernelTable& fast = *GetParam().table;
    // A fixed seed gives each level the same runs and makes a failure repeatable.
    std::mt19937 rng(1234);
    // Short rows place the pixel above or below inside the run itself. With 7, the pixel above
    // p[i] is p[i - 7], which the run has already passed, so a kernel that loads too much ahead
    // would see old values. With 0, both are the pixel itself.
    const int32_t row_lengths[] = {0, 1, 7, 40, 100};
    for (const KernelCase& kc : kernel_cases()) {
        for (int in_place = 0; in_place <= (kc.has_in_place ? 1 : 0); ++in_place) {
            for (int32_t length = 0; length <= kMaxLength; ++length) {
                // Sixteen offsets of two bytes cover all pixel positions within a 32-byte line.
                for (int32_t offset = 0; offset < 16; ++offset) {
                    // Braced initialisers are evaluated from left to right, so the random draws
                    // fall in a fixed order.
                    Params p{offset, length, in_place != 0, random_pixel(rng), random_pixel(rng),
                             uint32_t(rng() % 0x30000), random_step(rng), row_lengths[rng() % 5]};
                    // got is copied before either run, so any later difference comes from the
                    // kernels.
                    Buffers expect = random_buffers(rng), got = expect;
                    kc.run(kernel_table_plain, expect, p);
                    kc.run(fast, got, p);
                    // Whole buffers are compared, not just the run, so this covers the guards and
                    // the 16-bit sources as well.
                    bool same = expect.dst == got.dst && expect.dst2 == got.dst2 && expect.src1 == got.src1 &&
                                expect.src2 == got.src2 && expect.dst8 == got.dst8;
                    ASSERT_TRUE(same) << kc.name << " length " << length << " offset " << offset
                                      << (p.in_place ? " in place" : "") << " colours " << p.colour1 << ","
                                      << p.colour2 << " u " << p.u << " s " << p.s << " row " << p.row_length;
                }
            }
        }
    }
}

// Negative counts do nothing at every level.
TEST_P(KernelsRandom, NegativeCountsWriteNothing) {
    const KernelTable& fast = *GetParam().table;
    std::mt19937 rng(99);
    for (const KernelCase& kc : kernel_cases()) {
        // With -5, a kernel that took the count as unsigned would run far beyond the buffers.
        Params p{0, -5, false, 0x1234, 0x4321, 0, 0x10000, 40};
        Buffers before = random_buffers(rng), after = before;
        kc.run(fast, after, p);
        // The comparison is with the untouched copy, since the right result is no change at all.
        EXPECT_TRUE(before.dst == after.dst && before.dst2 == after.dst2 && before.src2 == after.src2 &&
                    before.dst8 == after.dst8)
            << kc.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, KernelsRandom, ::testing::ValuesIn(simd_levels()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
