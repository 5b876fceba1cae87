// The exact outputs and edge cases of the blend kernels, through the public
// kernels at every level the processor has.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/kernels.h"
#include "tests/lib/simd_forced.h"

namespace {

// Pins the blend kernels to exact pixel values, repeating each fixture test at every level that
// levels() lists. The fixture records the current level when it is built, forces the parameter's
// level before the test body and puts the old one back afterwards, because the forced level
// outlives a single test. Expected values are written out or come from a small formula in the
// test, so a mistake shared by all levels still shows. The dispatch test at the end stands outside
// the fixture and restores the level itself.
class KernelsExact : public ::testing::TestWithParam<SimdLevel> {
protected:
    // A level that gets clamped fails here, so the body never runs at one level under another
    // level's name.
    void SetUp() override { ASSERT_EQ(simd_force_level(GetParam()), GetParam()); }
    void TearDown() override { simd_force_level(before); }
    const SimdLevel before = simd_level();
};

// Casts each integer from 0 up to and including the best level, which needs the SimdLevel values
// to run without gaps.
std::vector<SimdLevel> levels() {
    std::vector<SimdLevel> list;
    for (int level = 0; level <= static_cast<int>(simd_best_level()); ++level)
        list.push_back(static_cast<SimdLevel>(level));
    return list;
}

// The fixed seed yields the same pixels on each run; the cast keeps the low 16 bits of each draw.
std::vector<uint16_t> random_frame(int32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    for (uint16_t& x : v) x = uint16_t(rng());
    return v;
}

TEST_P(KernelsExact, SaturationExamples) {
    uint16_t d[1], a[1] = {0x001E}, b[1] = {0x0003};
    // 0x1E + 0x03 = 0x21 overflows the five blue bits: blue fills up, and the carry stays as
    // green's lowest bit, 0x0020, giving 0x003F.
    add_rows(d, a, b, 1);
    EXPECT_EQ(d[0], 0x003F);

    // A span's first sample is at U + S, here index 1, so 0x7777 must not affect the result.
    uint16_t span_src[2] = {0x7777, 0x001F}, span_dst[1] = {0x0001};
    span_add(span_dst, span_src, 1, 0, 0x10000);
    EXPECT_EQ(span_dst[0], 0x003F);

    struct Sub { uint16_t p, c, expect; };
    // White is 31, 63, 31 and the colour 1, 2, 1; the result 0xF79E is 30, 60, 30, as green also
    // loses its lowest bit. Black does not end at zero but keeps red's lowest bit, 0x0800.
    for (Sub s : {Sub{0xFFFF, 0x0841, 0xF79E}, Sub{0x0000, 0x0841, 0x0800}}) {
        uint16_t out;
        subtract_colour_row(s.c, 1, &s.p, &out);
        EXPECT_EQ(out, s.expect) << std::hex << s.p << " - " << s.c;
    }

    uint16_t keyed_src = 0x0040, keyed_dst = 0x1234;  // BSUB gives 0: the destination stays
    subtract_colour_keyed_row(0x0001, 1, &keyed_src, &keyed_dst);
    EXPECT_EQ(keyed_dst, 0x1234);

    uint16_t pair[2] = {0, 0};
    // The two pixels of a pair are masked differently: 0x0841 & 0xF7DF = 0x0041 in the even place,
    // 0x0841 & 0xF7DE = 0x0040 in the odd one. Source and destination are the same here.
    add_colour_pairs(0x0841, 2, pair, pair);
    EXPECT_EQ(pair[0], 0x0041);
    EXPECT_EQ(pair[1], 0x0040);
}

TEST_P(KernelsExact, AddEdgeCases) {
    std::vector<uint16_t> a = random_frame(100, 1), zero(100, 0), out(100);
    add_rows(out.data(), a.data(), zero.data(), 100);
    // Adding zero still clears the lowest bit of each channel of the first operand, which is what
    // 0xF7DE leaves out.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(out[i], a[i] & 0xF7DE);

    // Fill 0x1F: white plus enough of every channel stays white; white plus black loses the low bits.
    struct Case { uint16_t p, expect; };
    for (Case c : {Case{0x0841, 0xFFFF}, Case{0xFFFF, 0xFFFF}, Case{0x0000, 0xF7DF}}) {
        uint16_t src[2] = {0, c.p}, dst = 0xFFFF, coloured;
        span_add(&dst, src, 1, 0, 0x10000);
        EXPECT_EQ(dst, c.expect) << std::hex << c.p;
        // The colour 0xFFFF takes the part the white destination plays in span_add, so both
        // kernels must agree; the old content of coloured is not an input.
        span_add_colour(&coloured, src, 1, 0, 0x10000, 0xFFFF);
        EXPECT_EQ(coloured, c.expect) << std::hex << c.p;
    }
    // Fill 0x1E: the blue of a saturated sum keeps the sum's parity.
    uint16_t p = 0x001F, out1;
    add_colour_row(0x0001, 1, &p, &out1);
    EXPECT_EQ(out1, 0x003E);
}

TEST_P(KernelsExact, SubtractOverWholeFrame) {
    const std::vector<uint16_t> frame = random_frame(64000, 2);
    std::vector<uint16_t> out(64000);
    // Subtracting zero leaves just the masking to be seen, and it alternates between even and odd
    // pixels.
    subtract_colour_pairs(0x0000, 64000, frame.data(), out.data());
    for (int i = 0; i < 64000; ++i) ASSERT_EQ(out[i], frame[i] & (i % 2 ? 0xF7DE : 0xF7DF)) << i;

    out = frame;
    // Runs in place. Subtracting white may leave one stray low bit of green (0x0020) or red
    // (0x0800), so zero is not the only valid result.
    subtract_colour_pairs(0xFFFF, 64000, out.data(), out.data());
    for (int i = 0; i < 64000; ++i)
        ASSERT_TRUE(out[i] == 0x0000 || out[i] == 0x0020 || out[i] == 0x0800) << i << ": " << out[i];

    // This local copy hides the fixture's member of the same name; TearDown still uses the member.
    std::vector<uint16_t> dst = random_frame(64000, 3), before = dst;
    subtract_colour_keyed_row(0xFFFF, 64000, frame.data(), dst.data());
    EXPECT_EQ(dst, before);
}

TEST_P(KernelsExact, PairKernelsLeaveOddLastPixel) {
    const std::vector<uint16_t> a = random_frame(257, 4), b = random_frame(257, 5);
    // With 257 the 128 full pairs are written and pixel 256 stays; with 1 there is no pair, so
    // nothing is written.
    for (int32_t count : {257, 1}) {
        std::vector<uint16_t> d1(257, 0x5555), d2(257, 0xAAAA);
        add_colour_pairs(0x1234, count, a.data(), d1.data());
        subtract_colour_pairs(0x1234, count, a.data(), d2.data());
        EXPECT_EQ(d1[count - 1], 0x5555) << count;
        EXPECT_EQ(d2[count - 1], 0xAAAA) << count;
        average_565(a.data(), b.data(), d1.data(), count);
        average_565_coarse(d2.data(), a.data(), b.data(), count);
        EXPECT_EQ(d1[count - 1], 0x5555) << count;
        EXPECT_EQ(d2[count - 1], 0xAAAA) << count;
        average_565_dual(a.data(), b.data(), d1.data(), d2.data(), count);
        average_565_coarse_dual(d1.data(), d2.data(), a.data(), b.data(), count);
        EXPECT_EQ(d1[count - 1], 0x5555) << count;
        EXPECT_EQ(d2[count - 1], 0xAAAA) << count;
        // Shows that the last full pair was written. A count of 1 has no such pixel, and the index
        // would be -1.
        if (count > 1) {
            EXPECT_NE(d1[count - 2], 0x5555);
        }
    }
}

TEST_P(KernelsExact, Averages) {
    struct Case { uint16_t a, b, expect; };
    // Each operand loses its low bits before it is halved: white gives 0x7BEF, and two of those
    // make 0xF7DE. 0x0821 consists of just those low bits, so its average with itself is 0.
    for (Case c : {Case{0xFFFF, 0xFFFF, 0xF7DE}, Case{0xFFFF, 0x0000, 0x7BEF}, Case{0x0821, 0x0821, 0x0000}}) {
        uint16_t a[2] = {c.a, c.a}, b[2] = {c.b, c.b}, d[2], d2[2];
        average_565(a, b, d, 2);
        EXPECT_EQ(d[0], c.expect);
        EXPECT_EQ(d[1], c.expect);
        average_565_dual(a, b, d, d2, 2);
        EXPECT_EQ(d2[1], c.expect);
    }
    std::vector<uint16_t> a(5, 0xFFFF), b(5, 0x0000), d(5, 0x1111);
    // Five pixels are two pairs and one left over, which keeps 0x1111.
    average_565(a.data(), b.data(), d.data(), 5);
    EXPECT_EQ(d, (std::vector<uint16_t>{0x7BEF, 0x7BEF, 0x7BEF, 0x7BEF, 0x1111}));

    // Coarse: green keeps only its top four bits halved, so it is always even.
    uint16_t white[2] = {0xFFFF, 0xFFFF}, coarse[2];
    // Green 63 is cut to 60 and halved to 30 in each operand, so the sum is 60 and the pixel
    // 0xF79E.
    average_565_coarse(coarse, white, white, 2);
    EXPECT_EQ(coarse[0], 0xF79E);

    // The dual form may write its second result over source b.
    std::vector<uint16_t> frame(64, 0xFFFF), history(64, 0x0000), screen(64);
    average_565_dual(frame.data(), history.data(), screen.data(), history.data(), 64);
    EXPECT_EQ(screen, std::vector<uint16_t>(64, 0x7BEF));
    EXPECT_EQ(history, screen);
}

TEST_P(KernelsExact, SpanSampling) {
    std::vector<uint16_t> src(1200);
    for (int i = 0; i < 1200; ++i) src[i] = uint16_t(i + 1);  // nonzero, so keyed copies copy
    uint16_t d[3];
    span_copy(d, src.data(), 3, 0, 0x10000);  // the first source pixel is never read
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[2], 4);

    // Index of pixel k: U + (k + 1) S + (F + k G) / 65536.
    std::mt19937 rng(6);
    // The largest index is 4 + 250 * 3 + 249 = 1003, inside the 1200 source pixels.
    for (int trial = 0; trial < 200; ++trial) {
        uint32_t u = rng() % 0x50000, s = rng() % 0x40000;
        std::vector<uint16_t> out(250), keyed(250, 0);
        span_copy(out.data(), src.data(), 250, u, s);
        span_copy_keyed(keyed.data(), src.data(), 250, u, s);
        for (uint32_t k = 0; k < 250; ++k) {
            // The whole part of the step counts k + 1 times but its fraction only k times. With u
            // = 0 and s = 0x18000 the indexes are 1, 2, 4.
            uint32_t index = (u >> 16) + (k + 1) * (s >> 16) + ((u & 0xFFFF) + k * (s & 0xFFFF)) / 65536;
            ASSERT_EQ(out[k], src[index]) << "u " << u << " s " << s << " k " << k;
            ASSERT_EQ(keyed[k], src[index]);
        }
    }

    // Byte spans: a zero source byte leaves the destination.
    uint8_t bytes[4] = {9, 0, 7, 5}, out8[3] = {1, 1, 1};
    span_copy8_keyed(out8, bytes, 3, 0, 0x10000);
    EXPECT_EQ(out8[0], 1);
    EXPECT_EQ(out8[1], 7);
    span_copy8(out8, bytes, 3, 0, 0x10000);
    EXPECT_EQ(out8[0], 0);
}

TEST_P(KernelsExact, Blur4ReadsUpdatedLeftNeighbour) {
    std::vector<uint16_t> rows(3 * 16, 0);
    uint16_t* p = rows.data() + 16 + 4;  // middle row, neighbours above and below are black
    p[-1] = 0xFFFF;
    // The second pixel depends on the first one's result: white / 4 is 7, 14, 7, and a quarter of
    // that, with green kept even, is 1, 2, 1. Reading the old black would give 0.
    blur4_row(p, 2, 16);
    EXPECT_EQ(p[0], 0x39C7);  // a quarter of white
    EXPECT_EQ(p[1], 0x0841);  // a quarter of the updated left neighbour, not of its old black

    std::vector<uint16_t> white(3 * 16, 0xFFFF);
    // Starts at column 1 and stops before column 15, so each pixel has both side neighbours in its
    // row. Four quarters of 7, 14, 7 make 28, 56, 28, and a left neighbour already lowered to 28
    // still gives 7.
    blur4_row(white.data() + 16 + 1, 14, 16);
    for (int i = 1; i < 15; ++i) EXPECT_EQ(white[16 + i], 0xE71C) << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, KernelsExact, ::testing::ValuesIn(levels()),
                         [](const auto& info) { return std::string(simd_level_name(info.param)); });

TEST(KernelsDispatch, ForcedLevelIsClampedAndUsed) {
    const SimdLevel before = simd_level(), best = simd_best_level();
    EXPECT_EQ(simd_force_level(SimdLevel::avx512), best);
    EXPECT_EQ(simd_level(), best);
    EXPECT_EQ(simd_force_level(SimdLevel::plain), SimdLevel::plain);
    EXPECT_EQ(simd_level(), SimdLevel::plain);
    // The checks above do not end the test when they fail, so this restore is still reached.
    simd_force_level(before);
}

}  // namespace
