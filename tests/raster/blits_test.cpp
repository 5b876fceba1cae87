// Clipped blits: the clipping rule for every member against an element-wise
// reference, the rule's table of cases, and each member's pixel operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framework/simd_forms.h"
#include "raster/blits.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "raster/keyed_rows.h"
#include "tests/lib/simd_forced.h"

namespace {

constexpr uint16_t test_colour = 0x18C3;

// Reference: each source element (i, j) lands on (x + i, y + j) and is applied
// there when that is inside the destination. Pair members work on pairs of
// the visible run of each row, counted from its first visible column.
template <typename E>
struct Member {
    const char* name;
    void (*blit)(E* d, const E* s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t W,
                 int32_t H);
    void (*apply)(E* d, const E* s);  // one element, or one pair for pair members
    bool pairs;
};

template <typename E>
void reference_blit(const Member<E>& m, E* dst, const E* src, int32_t x, int32_t y, int32_t w,
                    int32_t h, int32_t W, int32_t H) {
    const int64_t first = std::max<int64_t>(x, 0);
    const int64_t visible = std::min<int64_t>(int64_t(x) + w, W) - first;
    for (int64_t j = 0; j < h; ++j) {
        const int64_t dy = int64_t(y) + j;
        if (dy < 0 || dy >= H) continue;
        for (int64_t i = 0; i < w; ++i) {
            const int64_t dx = int64_t(x) + i;
            if (dx < 0 || dx >= W) continue;
            E* d = dst + dy * W + dx;
            const E* s = src + j * w + i;
            if (!m.pairs) {
                m.apply(d, s);
            } else {
                const int64_t column = dx - first;
                if (column % 2 == 0 && column + 1 < visible) m.apply(d, s);
            }
        }
    }
}

const Member<uint8_t> members8[] = {
    {"blit8", blit8, [](uint8_t* d, const uint8_t* s) { *d = *s; }, false},
    {"blit8_keyed", blit8_keyed, [](uint8_t* d, const uint8_t* s) { if (*s) *d = *s; }, false},
};

const Member<uint32_t> members32[] = {
    {"blit32", blit32, [](uint32_t* d, const uint32_t* s) { *d = *s; }, false},
    {"blit32_keyed", blit32_keyed, [](uint32_t* d, const uint32_t* s) { if (*s) *d = *s; }, false},
};

const Member<uint16_t> members16[] = {
    {"blit16", blit16, [](uint16_t* d, const uint16_t* s) { *d = *s; }, false},
    {"blit16_keyed", blit16_keyed, [](uint16_t* d, const uint16_t* s) { if (*s) *d = *s; }, false},
    {"blit16_add", blit16_add, [](uint16_t* d, const uint16_t* s) { add_rows(d, d, s, 1); }, false},
    {"blit16_subtract_colour",
     [](uint16_t* d, const uint16_t* s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t W,
        int32_t H) { blit16_subtract_colour(test_colour, d, s, x, y, w, h, W, H); },
     [](uint16_t* d, const uint16_t* s) { subtract_colour_pairs(test_colour, 2, s, d); }, true},
    {"blit16_subtract_colour_keyed",
     [](uint16_t* d, const uint16_t* s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t W,
        int32_t H) { blit16_subtract_colour_keyed(test_colour, d, s, x, y, w, h, W, H); },
     [](uint16_t* d, const uint16_t* s) { subtract_colour_keyed_row(test_colour, 1, s, d); },
     false},
    {"blit16_average", blit16_average,
     [](uint16_t* d, const uint16_t* s) { average_565(d, s, d, 2); }, true},
    // Reads its size from the geometry, which the fixture sets to W x H.
    {"blit16_screen_keyed",
     [](uint16_t* d, const uint16_t* s, int32_t x, int32_t y, int32_t w, int32_t h, int32_t,
        int32_t) { blit16_screen_keyed(d, s, x, y, w, h); },
     [](uint16_t* d, const uint16_t* s) { if (*s != 0x8596) *d = *s; }, false},
};

constexpr int32_t W = 32, H = 20;
constexpr int32_t guard = 64;  // elements of margin on both sides of the destination

// Values that exercise keys and channel borders, mixed with random ones.
template <typename E>
E test_value(std::mt19937& rng) {
    static const uint16_t special[] = {0x0000, 0x8596, 0x8597, 0x0596, 0x8000, 0x0001,
                                       0xFFFF, 0x0841, 0x001F, 0x07E0, 0xF800, 0x0020};
    if (rng() % 3 == 0) return static_cast<E>(special[rng() % std::size(special)]);
    return static_cast<E>(rng());
}

template <typename E>
struct Canvas {
    std::vector<E> memory;
    Canvas(std::mt19937& rng, int32_t area) : memory(area + 2 * guard) {
        for (E& e : memory) e = test_value<E>(rng);
    }
    E* frame() { return memory.data() + guard; }
};

// Draws with the member and with the reference from identical starting
// states and compares everything, margins included. Returns the number of
// destination elements the reference touched (for the case table).
template <typename E>
int64_t check_against_reference(const Member<E>& m, int32_t x, int32_t y, int32_t w, int32_t h,
                                uint32_t seed, int32_t W = ::W, int32_t H = ::H) {
    set_geometry(W, H, 16);
    std::mt19937 rng(seed);
    const int64_t area = std::max<int64_t>(int64_t(std::max(w, 0)) * std::max(h, 0), 1);
    std::vector<E> source(static_cast<size_t>(area));
    for (E& e : source) e = test_value<E>(rng);
    Canvas<E> actual(rng, W * H);
    Canvas<E> expected = actual;
    m.blit(actual.frame(), source.data(), x, y, w, h, W, H);
    reference_blit(m, expected.frame(), source.data(), x, y, w, h, W, H);
    EXPECT_EQ(actual.memory, expected.memory) << m.name << " x=" << x << " y=" << y << " w=" << w
                                              << " h=" << h;
    // Count the covered destination elements with a plain copy reference.
    int64_t covered = 0;
    for (int64_t j = 0; j < h; ++j)
        for (int64_t i = 0; i < w; ++i)
            if (x + i >= 0 && x + i < W && y + j >= 0 && y + j < H) ++covered;
    return covered;
}

class Blits : public ::testing::Test {
protected:
    void SetUp() override { set_geometry(W, H, 16); }
};

struct ClipCase {
    const char* what;
    int32_t x, y, w, h;
    int64_t covered;
};

const ClipCase clip_cases[] = {
    {"left edge exactly: x + w = 0", -10, 0, 10, 10, 0},
    {"past the left edge", -11, 0, 10, 10, 0},
    {"three columns at the right", W - 3, 0, 10, 10, 30},
    {"top four rows cut", 0, -4, 10, 10, 60},
    {"left and top cut", -3, -4, 10, 10, 42},
    {"odd width after a left cut", -5, 2, 12, 3, 21},
    {"odd width after a right cut", W - 5, 2, 12, 3, 15},
    {"clipped width of one", W - 1, 0, 10, 10, 10},
    {"larger than the destination on every side", -7, -5, W + 20, H + 20, W * H},
    {"inside, odd width", 3, 4, 7, 5, 35},
    {"bottom cut", 2, H - 2, 6, 6, 12},
    {"at the right edge", W, 0, 10, 10, 0},
    {"at the bottom edge", 0, H, 10, 10, 0},
    {"zero width", 4, 4, 0, 5, 0},
    {"zero height", 4, 4, 5, 0, 0},
    {"negative width", 12, 4, -5, 5, 0},
    {"negative height", 4, 8, 5, -3, 0},
    {"full width", 0, 3, W, 5, W * 5},
    {"full width, top and bottom cut", 0, -2, W, H + 5, W * H},
    {"extreme position", INT32_MAX - 3, INT32_MIN + 2, 10, 10, 0},
    {"extreme negative position", INT32_MIN, INT32_MIN, 10, 10, 0},
};

TEST_F(Blits, ClipTableForEveryMember) {
    uint32_t seed = 1;
    for (const ClipCase& c : clip_cases) {
        SCOPED_TRACE(c.what);
        for (const auto& m : members16)
            EXPECT_EQ(check_against_reference(m, c.x, c.y, c.w, c.h, seed++), c.covered);
        for (const auto& m : members8) check_against_reference(m, c.x, c.y, c.w, c.h, seed++);
        for (const auto& m : members32) check_against_reference(m, c.x, c.y, c.w, c.h, seed++);
    }
}

TEST_F(Blits, FullWidthRowsOnOddAndEvenDestinations) {
    // Packed rows may be handled as one run; pairs must still restart on
    // every row when the width is odd.
    uint32_t seed = 5;
    for (const int32_t width : {7, 8, 1, 2}) {
        SCOPED_TRACE(width);
        for (const auto& m : members16) {
            check_against_reference(m, 0, 0, width, 6, seed++, width, 6);
            check_against_reference(m, 0, -2, width, 9, seed++, width, 6);
        }
        for (const auto& m : members8) check_against_reference(m, 0, 1, width, 4, seed++, width, 6);
        for (const auto& m : members32) check_against_reference(m, 0, 1, width, 4, seed++, width, 6);
    }
}

TEST_F(Blits, RandomPlacementsMatchTheReference) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int32_t> position(-45, 45), size(-3, 50);
    for (int n = 0; n < 300; ++n) {
        const int32_t x = position(rng), y = position(rng), w = size(rng), h = size(rng);
        for (const auto& m : members16) check_against_reference(m, x, y, w, h, rng());
        for (const auto& m : members8) check_against_reference(m, x, y, w, h, rng());
        for (const auto& m : members32) check_against_reference(m, x, y, w, h, rng());
        if (HasFailure()) break;
    }
}

// The rule itself, checked on explicit pixels rather than the reference.
TEST_F(Blits, RightCutKeepsTheSourceRowAdvance) {
    std::vector<uint16_t> source(100);
    for (int i = 0; i < 100; ++i) source[i] = static_cast<uint16_t>(1000 + i);
    std::vector<uint16_t> frame(W * H, 7);
    blit16(frame.data(), source.data(), W - 3, 1, 10, 10, W, H);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(frame[(1 + r) * W + W - 3 + c], 1000 + r * 10 + c);
    EXPECT_EQ(frame[1 * W + W - 4], 7);
    EXPECT_EQ(frame[0 * W + W - 1], 7);
    EXPECT_EQ(frame[11 * W + W - 1], 7);
}

TEST_F(Blits, TopCutStartsAtTheFifthSourceRow) {
    std::vector<uint16_t> source(100);
    for (int i = 0; i < 100; ++i) source[i] = static_cast<uint16_t>(1000 + i);
    std::vector<uint16_t> frame(W * H, 7);
    blit16(frame.data(), source.data(), 2, -4, 10, 10, W, H);
    EXPECT_EQ(frame[0 * W + 2], 1040);
    EXPECT_EQ(frame[5 * W + 11], 1099);
    EXPECT_EQ(frame[6 * W + 2], 7);
}

TEST_F(Blits, LargerThanTheDestinationIsCutToIt) {
    const int32_t w = W + 20, h = H + 20;
    std::vector<uint16_t> source(w * h);
    for (int i = 0; i < w * h; ++i) source[i] = static_cast<uint16_t>(i + 1);
    std::vector<uint16_t> frame(W * H + 2, 0);
    blit16(frame.data() + 1, source.data(), -7, -5, w, h, W, H);
    EXPECT_EQ(frame.front(), 0);
    EXPECT_EQ(frame.back(), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(frame[1 + y * W + x], (y + 5) * w + (x + 7) + 1);
}

TEST_F(Blits, MemberPixelOperations) {
    // Keyed: black is transparent, everything else is drawn.
    {
        const uint16_t source[] = {0x0000, 0x0001, 0x8000, 0x8596};
        uint16_t frame[4] = {0x1111, 0x1111, 0x1111, 0x1111};
        blit16_keyed(frame, source, 0, 0, 4, 1, 4, 1);
        EXPECT_EQ(frame[0], 0x1111);
        EXPECT_EQ(frame[1], 0x0001);
        EXPECT_EQ(frame[2], 0x8000);
        EXPECT_EQ(frame[3], 0x8596);
    }
    // Screen keyed: 0x8596 is transparent, black is drawn.
    {
        set_geometry(4, 1, 16);
        const uint16_t source[] = {0x8596, 0x0000, 0x8597, 0x0596};
        uint16_t frame[4] = {0x1111, 0x1111, 0x1111, 0x1111};
        blit16_screen_keyed(frame, source, 0, 0, 4, 1);
        EXPECT_EQ(frame[0], 0x1111);
        EXPECT_EQ(frame[1], 0x0000);
        EXPECT_EQ(frame[2], 0x8597);
        EXPECT_EQ(frame[3], 0x0596);
    }
    // Adding black clears the lowest bit of each destination channel.
    {
        const uint16_t source[3] = {};
        uint16_t frame[3] = {0xFFFF, 0x0821, 0x1234};
        blit16_add(frame, source, 0, 0, 3, 1, 3, 1);
        EXPECT_EQ(frame[0], 0xF7DE);
        EXPECT_EQ(frame[1], 0x0000);
        EXPECT_EQ(frame[2], 0x1234 & 0xF7DE);
        const uint16_t blue[1] = {0x0003};
        uint16_t d[1] = {0x001E};
        blit16_add(d, blue, 0, 0, 1, 1, 1, 1);
        EXPECT_EQ(d[0], 0x003F);
    }
    // Keyed subtraction leaves the destination where the result is black,
    // including sources darker than the colour in every channel.
    {
        const uint16_t source[] = {0x0841, 0x0000, 0x0040, 0xFFFF};
        uint16_t frame[4] = {0x1111, 0x1111, 0x1111, 0x1111};
        blit16_subtract_colour_keyed(0x0841, frame, source, 0, 0, 4, 1, 4, 1);
        EXPECT_EQ(frame[0], 0x1111);
        EXPECT_EQ(frame[1], 0x1111);
        EXPECT_EQ(frame[2], 0x1111);  // 0x0040 - 0x0001 borrows green down to 0
        EXPECT_EQ(frame[3], 0xF79E);
        blit16_subtract_colour_keyed(0xFFFF, frame, source, 0, 0, 4, 1, 4, 1);
        EXPECT_EQ(frame[3], 0xF79E);
    }
    // Pair-wise subtraction: an odd width leaves the last column, width 1
    // draws nothing, and black results are written.
    {
        const uint16_t source[] = {0xFFFF, 0xFFFF, 0xFFFF};
        uint16_t frame[3] = {0x1111, 0x1111, 0x1111};
        blit16_subtract_colour(0x0841, frame, source, 0, 0, 3, 1, 3, 1);
        EXPECT_EQ(frame[0], 0xF79E);
        EXPECT_EQ(frame[1], 0xF79E);
        EXPECT_EQ(frame[2], 0x1111);
        uint16_t one[1] = {0x1111};
        blit16_subtract_colour(0x0841, one, source, 0, 0, 1, 1, 1, 1);
        EXPECT_EQ(one[0], 0x1111);
        uint16_t dark[2] = {0x1111, 0x1111};
        const uint16_t black[2] = {};
        blit16_subtract_colour(0x0841, dark, black, 0, 0, 2, 1, 2, 1);
        EXPECT_EQ(dark[0], 0x0800);
        EXPECT_EQ(dark[1], 0x0800);
    }
    // Average: each channel halved and summed; odd width leaves the last column.
    {
        const uint16_t source[] = {0xFFFF, 0x0000, 0x0821};
        uint16_t frame[3] = {0xFFFF, 0xFFFF, 0x0821};
        blit16_average(frame, source, 0, 0, 3, 1, 3, 1);
        EXPECT_EQ(frame[0], 0xF7DE);
        EXPECT_EQ(frame[1], 0x7BEF);
        EXPECT_EQ(frame[2], 0x0821);
    }
}

TEST_F(Blits, KeyedMembersAtEveryWidth) {
    // The 16-bit keyed row works four pixels at a time; check every width
    // and offset against the plain rule, for both keys.
    std::mt19937 rng(7);
    for (int32_t w = 1; w <= 19; ++w) {
        for (int32_t x = -3; x <= 3; ++x) {
            check_against_reference(members16[1], x, 0, w, 2, rng());
            check_against_reference(members16[6], x, 0, w, 2, rng());
        }
    }
}

TEST(KeyedRow16, EveryFormMatchesThePlainRule) {
    using Form = void (*)(uint16_t*, const uint16_t*, int32_t, uint16_t);
    std::vector<std::pair<const char*, Form>> forms = {{"swar", keyed_row16_swar},
                                                       {"dispatched", keyed_row16}};
#if ZL_SIMD_128
    forms.emplace_back("sse2", keyed_row16_sse2);
#endif
#if ZL_SIMD_WIDE
    if (simd_best_level() >= SimdLevel::avx2) forms.emplace_back("avx2", keyed_row16_avx2);
#endif
    std::mt19937 rng(11);
    for (const uint16_t key : {uint16_t{0x0000}, uint16_t{0x8596}}) {
        for (int32_t count = 0; count <= 70; ++count) {
            std::vector<uint16_t> source(count), start(count + 1);
            for (auto& p : source) p = test_value<uint16_t>(rng);
            for (auto& p : start) p = test_value<uint16_t>(rng);
            std::vector<uint16_t> expected = start;
            for (int32_t i = 0; i < count; ++i)
                if (source[i] != key) expected[i] = source[i];
            for (const auto& [name, form] : forms) {
                std::vector<uint16_t> actual = start;
                form(actual.data(), source.data(), count, key);
                ASSERT_EQ(actual, expected) << name << " count " << count << " key " << key;
            }
        }
    }
}

}  // namespace
