// The window's size and place on the screen, and the CPU scaler it uses
// where there is no graphics processor, against a plain enlarge-then-filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "host/sharp_scale.h"
#include "host/window_placement.h"

namespace {

TEST(WindowPlacement, LargestWholeMultipleOf320x240WhoseFrameFitsCentred) {
    const struct {
        ScreenArea usable;
        FrameBorders borders;
        WindowPlacement expected;
    } cases[] = {
        {{0, 0, 800, 600}, {20, 1, 5, 1}, {80, 67, 640, 480}},
        {{0, 0, 800, 600}, {0, 0, 0, 0}, {80, 60, 640, 480}},   // 960 x 720 would not fit
        {{0, 0, 1024, 768}, {0, 0, 0, 0}, {32, 24, 960, 720}},
        {{0, 0, 1024, 768}, {32, 0, 0, 0}, {32, 40, 960, 720}},
        {{0, 40, 1920, 1040}, {30, 0, 0, 0}, {320, 95, 1280, 960}},   // a panel at the top
        {{1920, 0, 1280, 1024}, {24, 2, 2, 2}, {2080, 163, 960, 720}},  // a second screen
        {{0, 0, 640, 480}, {24, 0, 0, 0}, {160, 132, 320, 240}},       // 640 x 480 and its title bar do not fit
        {{0, 0, 300, 200}, {0, 0, 0, 0}, {18, 1, 264, 198}},           // below 320 x 240: still 4:3
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 960, 720}},                 // unknown
    };
    for (const auto& c : cases) {
        const WindowPlacement p = window_placement(c.usable, c.borders);
        SCOPED_TRACE(std::to_string(c.usable.width) + "x" + std::to_string(c.usable.height));
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        if (c.usable.width >= 320) {   // the whole frame lies inside the usable area
            EXPECT_GE(p.x - c.borders.left, c.usable.x);
            EXPECT_GE(p.y - c.borders.top, c.usable.y);
            EXPECT_LE(p.x + p.width + c.borders.right, c.usable.x + c.usable.width);
            EXPECT_LE(p.y + p.height + c.borders.bottom, c.usable.y + c.usable.height);
        }
    }
}

// The picture enlarged by the smallest whole factors covering the destination
// (nearest neighbour), then sampled bilinearly at the destination's pixel centres.
std::vector<uint32_t> reference_scale(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh) {
    const int fx = std::max(1, (dw + sw - 1) / sw), fy = std::max(1, (dh + sh - 1) / sh);
    const int ew = sw * fx, eh = sh * fy;
    auto enlarged = [&](int x, int y, int shift) {
        x = std::clamp(x, 0, ew - 1);
        y = std::clamp(y, 0, eh - 1);
        return double((src[size_t(y / fy) * sw + x / fx] >> shift) & 255);
    };
    std::vector<uint32_t> out(size_t(dw) * dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const double px = std::max(0.0, (x + 0.5) * ew / dw - 0.5), py = std::max(0.0, (y + 0.5) * eh / dh - 0.5);
            const int x0 = int(px), y0 = int(py);
            const double ax = px - x0, ay = py - y0;
            uint32_t pixel = 0;
            for (int shift : {16, 8, 0}) {
                const double top = enlarged(x0, y0, shift) * (1 - ax) + enlarged(x0 + 1, y0, shift) * ax;
                const double bottom = enlarged(x0, y0 + 1, shift) * (1 - ax) + enlarged(x0 + 1, y0 + 1, shift) * ax;
                pixel |= uint32_t(std::lround(top * (1 - ay) + bottom * ay)) << shift;
            }
            out[size_t(y) * dw + x] = pixel;
        }
    return out;
}

TEST(SharpScale, MatchesEnlargingThenFilteringOnRandomPictures) {
    std::mt19937 random(17);
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {
        {320, 200, 960, 720}, {320, 400, 640, 480}, {720, 400, 960, 720}, {720, 348, 800, 600},
        {320, 400, 1000, 750}, {37, 23, 101, 77}, {720, 400, 640, 480}, {5, 3, 5, 3},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.sw) + "x" + std::to_string(s.sh) + " to " + std::to_string(s.dw) + "x" +
                     std::to_string(s.dh));
        std::vector<uint32_t> src(size_t(s.sw) * s.sh);
        for (uint32_t& p : src) p = random() & 0xFFFFFFu;
        const int pitch = s.dw + 7;   // the destination is a part of a wider surface
        std::vector<uint32_t> dest(size_t(pitch) * s.dh, 0xDEADBEEFu);
        SharpScaler scaler;
        sharp_scale(&scaler, src.data(), s.sw, s.sh, dest.data(), pitch, s.dw, s.dh);
        const std::vector<uint32_t> expected = reference_scale(src, s.sw, s.sh, s.dw, s.dh);
        int worst = 0;
        for (int y = 0; y < s.dh; ++y) {
            for (int x = 0; x < s.dw; ++x)
                for (int shift : {16, 8, 0})
                    worst = std::max(worst, std::abs(int((dest[size_t(y) * pitch + x] >> shift) & 255) -
                                                     int((expected[size_t(y) * s.dw + x] >> shift) & 255)));
            for (int x = s.dw; x < pitch; ++x) ASSERT_EQ(dest[size_t(y) * pitch + x], 0xDEADBEEFu) << "wrote past the row";
        }
        EXPECT_LE(worst, 3);   // 8-bit weights, each pass rounding down
    }
}

TEST(SharpScale, WholeFactorsRepeatPixelsExactlyAndTheScalerFollowsNewSizes) {
    const std::vector<uint32_t> src = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};   // 3 x 2
    SharpScaler scaler;
    std::vector<uint32_t> dest(9 * 4);
    sharp_scale(&scaler, src.data(), 3, 2, dest.data(), 9, 9, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(dest[size_t(y) * 9 + x], src[size_t(y / 2) * 3 + x / 3]) << x << "," << y;
    // The same scaler on a picture of another shape.
    const std::vector<uint32_t> two = {0x000000, 0xFFFFFF};   // 2 x 1
    std::vector<uint32_t> wide(4);
    sharp_scale(&scaler, two.data(), 2, 1, wide.data(), 4, 4, 1);
    EXPECT_EQ(wide, (std::vector<uint32_t>{0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF}));
}

}  // namespace
