// The flash meter on synthetic picture sequences: a flashing picture
// flashes, a still one and static do not, and the rule's thresholds hold
// (a quarter of the screen, a tenth of the luminance, a saturated red).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "tools/render/flash_meter.h"

namespace {

constexpr int W = 320, H = 200;

// seconds of pictures at 70 a second, each made by paint(n, pixels).
FlashMeter measure(double seconds, const std::function<void(int, std::vector<uint32_t>&)>& paint) {
    FlashMeter meter;
    meter.fps = 70;
    std::vector<uint32_t> pixels(W * H);
    for (int n = 0; n < int(seconds * 70); ++n) {
        paint(n, pixels);
        flash_meter_add(&meter, pixels.data(), W, H);
    }
    return meter;
}

int most(const FlashMeter& meter, bool red) {
    int m = 0;
    for (const FlashStretch& f : worst_flash_stretches(meter, 10)) m = std::max(m, red ? f.red : f.general);
    return m;
}

// Pictures that change colour every period pictures, in the rows [top, bottom).
std::function<void(int, std::vector<uint32_t>&)> blinking(uint32_t a, uint32_t b, int period, int top = 0,
                                                          int bottom = H) {
    return [=](int n, std::vector<uint32_t>& p) {
        std::fill(p.begin(), p.end(), 0x202020u);
        for (int y = top; y < bottom; ++y)
            std::fill(p.begin() + y * W, p.begin() + (y + 1) * W, (n / period) % 2 ? b : a);
    };
}

TEST(FlashMeter, AFlashingPictureFlashesAndAStillOneDoesNot) {
    // White and black, 5 times a second each way: 5 flashes a second.
    const FlashMeter flashing = measure(3, blinking(0x000000, 0xFFFFFF, 7));
    EXPECT_EQ(most(flashing, false), 5);
    bool too_many = false;
    const std::string report = flash_report(flashing, 10.0, &too_many);
    EXPECT_TRUE(too_many);
    EXPECT_NE(report.find("   10.01 s to    11.01 s: 5 general, 0 red"), std::string::npos) << report;
    EXPECT_NE(report.find("not safe to watch"), std::string::npos) << report;

    const FlashMeter still = measure(3, blinking(0x808080, 0x808080, 7));
    EXPECT_EQ(most(still, false), 0);
    EXPECT_EQ(most(still, true), 0);
    EXPECT_NE(flash_report(still, 0, &too_many).find("no flashes"), std::string::npos);
    EXPECT_FALSE(too_many);
}

TEST(FlashMeter, TheRulesThresholds) {
    // Twice a second: within the limit, and no warning.
    bool too_many = true;
    const FlashMeter slow = measure(3, blinking(0x000000, 0xFFFFFF, 18));
    EXPECT_EQ(most(slow, false), 2);
    flash_report(slow, 0, &too_many);
    EXPECT_FALSE(too_many);
    // A fifth of the screen flashing is less than a quarter; a third is more.
    EXPECT_EQ(most(measure(2, blinking(0x000000, 0xFFFFFF, 7, 0, 40)), false), 0);
    EXPECT_EQ(most(measure(2, blinking(0x000000, 0xFFFFFF, 7, 0, 70)), false), 5);
    // Small steps of luminance (grey 0x60 to 0x70: about 0.03) are no flash;
    // bright steps where the darker state is above 0.80 are none either.
    EXPECT_EQ(most(measure(2, blinking(0x606060, 0x707070, 7)), false), 0);
    EXPECT_EQ(most(measure(2, blinking(0xF0F0F0, 0xFFFFFF, 7)), false), 0);
    // A slow fade up and down over two seconds: one flash in all, never three in a second.
    const FlashMeter fade = measure(4, [](int n, std::vector<uint32_t>& p) {
        const int level = n < 70 ? n * 255 / 70 : n < 140 ? (140 - n) * 255 / 70 : 0;
        std::fill(p.begin(), p.end(), uint32_t(level) * 0x010101u);
    });
    EXPECT_LE(most(fade, false), 1);
    // Static: every dot changes every picture, each its own way.
    std::mt19937 random(7);
    const FlashMeter noise = measure(2, [&](int, std::vector<uint32_t>& p) {
        for (uint32_t& px : p) px = (random() & 0xFF) * 0x010101u;
    });
    EXPECT_EQ(most(noise, false), 0);
}

TEST(FlashMeter, SaturatedRedFlashes) {
    // Red and black: red flashes (and general ones, the red being bright enough).
    EXPECT_EQ(most(measure(2, blinking(0x000000, 0xFF0000, 7)), true), 5);
    // A dark red to black is no general flash (less than a tenth of luminance) but is a red one.
    const FlashMeter dark_red = measure(2, blinking(0x000000, 0xA00000, 7));
    EXPECT_EQ(most(dark_red, false), 0);
    EXPECT_EQ(most(dark_red, true), 5);
    // Yellow is no saturated red.
    EXPECT_EQ(most(measure(2, blinking(0x000000, 0xC0C000, 7)), true), 0);
}

}  // namespace

#include "support.h"

namespace {

// The default show's flashiest orders, the pulses of order 3 and the
// flashes of order 4, measured by the tool: within the limit.
TEST(FlashCheck, TheDefaultShowIsWithinTheLimit) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    const ToolRun r = render({"--start-order", "3", "--seconds", "9", "--check-flashes", "--strict"}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("zorbalux-render: flashes: at most "), std::string::npos) << r.out;
    // Order 3 begins at 10.08 s; the stretches are named in the whole show's time.
    const size_t listed = r.out.find("(show time):\n");
    if (listed != std::string::npos) {
        EXPECT_GE(std::atof(r.out.c_str() + listed + 14), 10.0) << r.out;
    }
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_TRUE(files_in(dir).empty()) << "the check wrote something";
}

TEST(FlashCheck, GoesAloneAndStrictOnlyWithIt) {
    const std::string dir = fresh_dir();
    const ToolRun with_png = run_tool(render_tool(), {"--check-flashes", "--png", "x"}, dir);
    EXPECT_EQ(with_png.status, 2);
    EXPECT_NE(with_png.err.find("--check-flashes measures only"), std::string::npos) << with_png.err;
    const ToolRun strict = run_tool(render_tool(), {"--strict", "--png", "x"}, dir);
    EXPECT_EQ(strict.status, 2);
    EXPECT_NE(strict.err.find("--strict is for --check-flashes"), std::string::npos) << strict.err;
}

}  // namespace
