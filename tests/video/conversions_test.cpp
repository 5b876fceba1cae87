// The buffer conversions of the presentation: fake hi-colour plane lines,
// the TV copy and the monochrome dots.
#include <gtest/gtest.h>

#include <vector>

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "video/fake_colour_simd.h"
#include "video/present.h"

namespace {

// 0xF800 has red 31, green 0 and blue 0. Lines take the channels in turn with bases 0, 32 and 96,
// which gives 31, 32 and 96. The odd addresses and everything from 63840 (160 * 399) on must keep
// the 0xEE fill.
TEST(FakePlaneLines, PureRedFrame) {
    std::vector<uint16_t> frame(320 * 200, 0xF800);
    std::vector<uint8_t> plane(65536, 0xEE);
    fake_plane_lines(frame.data() + 1, plane.data());
    const uint8_t expected[3] = {31, 32, 96};
    for (int j = 0; j < 399; ++j) {
        for (int a = 0; a < 160; ++a) {
            uint8_t want = (a % 2 == 0) ? expected[j % 3] : 0xEE;
            ASSERT_EQ(plane[160 * j + a], want) << "line " << j << " address " << a;
        }
    }
    for (int a = 160 * 399; a < 65536; ++a) ASSERT_EQ(plane[a], 0xEE) << a;
}

TEST(FakePlaneLines, ReadsColumnsOfItsPlaneAndRowsInPairs) {
    std::vector<uint16_t> frame(320 * 200);
    // Red follows the column, green the row and blue their product, so a pixel fetched from a
    // neighbouring column or row gives a different value.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            frame[y * 320 + x] = static_cast<uint16_t>((x % 32) << 11 | (y % 64) << 5 | (x * y) % 32);
    for (int p = 0; p < 4; ++p) {
        std::vector<uint8_t> plane(65536, 0);
        fake_plane_lines(frame.data() + p, plane.data());
        for (int j = 0; j < 399; ++j) {
            for (int k = 0; k < 80; ++k) {
                uint16_t px = frame[(j / 2) * 320 + 4 * k + p];
                // The bases keep the channels in separate index ranges: red 0 to 31, green 32 to
                // 95, blue 96 to 127.
                uint8_t want = j % 3 == 0 ? px >> 11 : j % 3 == 1 ? ((px >> 5) & 63) + 32 : (px & 31) + 96;
                ASSERT_EQ(plane[160 * j + 2 * k], want) << "plane " << p << " line " << j << " k " << k;
            }
        }
    }
}

TEST(TvCopy, EvenLinesOnly) {
    std::vector<uint16_t> frame(320 * 200);
    // Multiplying by an odd number does not repeat within 65536 steps, so all 64000 pixels differ
    // and a misplaced one is noticed.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 7 + 1);
    std::vector<uint16_t> screen(320 * 400, 0xBEEF);
    present_tv_copy(frame.data(), screen.data(), 320, 200);
    for (int line = 0; line < 400; ++line)
        for (int x = 0; x < 320; ++x) {
            uint16_t want = line % 2 ? 0xBEEF : frame[(line / 2) * 320 + x];
            ASSERT_EQ(screen[line * 320 + x], want) << line << "," << x;
        }
}

// Each pixel becomes a two-by-two group: blue's top bit at the upper left, green's at the upper
// right, red's at the lower left. The lower right dot is not written, which is why 0x77 survives
// there. 0x7BEF holds 15, 31 and 15, each channel just below its top bit, and so stays dark.
TEST(Monochrome, Dots) {
    // Pixels: white, 0x7BEF (no top bits), blue top bit, green top bit, red top bit.
    const uint16_t pixels[5] = {0xFFFF, 0x7BEF, 0x0010, 0x0400, 0x8000};
    std::vector<uint8_t> screen(2 * 5 * 2, 0x77);
    render_monochrome(pixels, screen.data(), 5, 1, 15);
    const uint8_t top[10] = {15, 15, 0, 0, 15, 0, 0, 15, 0, 0};
    const uint8_t bottom[10] = {15, 0x77, 0, 0x77, 0, 0x77, 0, 0x77, 15, 0x77};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(screen[i], top[i]) << "top " << i;
        EXPECT_EQ(screen[10 + i], bottom[i]) << "bottom " << i;
    }
}

TEST(Monochrome, RowsAndLineLength) {
    std::vector<uint16_t> frame(160 * 100, 0);
    frame[37 * 160 + 101] = 0xFFFF;
    std::vector<uint8_t> screen(320 * 200, 0);
    render_monochrome(frame.data(), screen.data(), 160, 100, 15);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool lit = (y == 74 && (x == 202 || x == 203)) || (y == 75 && x == 202);
            ASSERT_EQ(screen[y * 320 + x], lit ? 15 : 0) << x << "," << y;
        }
}

}  // namespace

namespace {

// A linear congruential generator that relies on unsigned wrap-around. The upper half of the state
// is used because the low bits repeat after short periods. The same seed gives the same frame, so
// a failure can be repeated.
std::vector<uint16_t> random_frame(size_t pixels, uint32_t seed) {
    std::vector<uint16_t> frame(pixels);
    uint32_t x = seed;
    for (uint16_t& p : frame) {
        x = x * 1664525u + 1013904223u;
        p = static_cast<uint16_t>(x >> 16);
    }
    return frame;
}

TEST(FakeColourPlanes, MatchesThePlaneByPlaneLines) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<uint16_t> frame = random_frame(64000, seed);
        std::vector<uint8_t> fast[4];
        uint8_t* planes[4];
        for (int p = 0; p < 4; ++p) {
            // Converted values end at 127, so a byte left at 0xAA can never pass for a result.
            fast[p].assign(399 * 80, 0xAA);
            planes[p] = fast[p].data();
        }
        fake_colour_planes(frame.data(), planes);
        for (int p = 0; p < 4; ++p) {
            std::vector<uint8_t> reference(399 * 160, 0);
            fake_plane_lines(frame.data() + p, reference.data());
            for (int i = 0; i < 399 * 80; ++i)
                ASSERT_EQ(fast[p][i], reference[2 * i]) << "seed " << seed << " plane " << p << " byte " << i;
        }
    }
}

// Dot by dot, as the mode is defined.
void monochrome_reference(const uint16_t* frame, uint8_t* screen, int w, int h, uint8_t on) {
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            uint16_t p = frame[r * w + x];
            screen[(2 * r) * 2 * w + 2 * x] = (p & 0x0010) ? on : 0;
            screen[(2 * r) * 2 * w + 2 * x + 1] = (p & 0x0400) ? on : 0;
            screen[(2 * r + 1) * 2 * w + 2 * x] = (p & 0x8000) ? on : 0;
        }
}

TEST(Monochrome, MatchesReferenceForAnyWidth) {
    // The widths lie below, at and off multiples of eight, so pixels left over after whole groups
    // are checked as well.
    for (int w : {1, 7, 8, 13, 160}) {
        const int h = 5;
        std::vector<uint16_t> frame = random_frame(static_cast<size_t>(w) * h, static_cast<uint32_t>(w));
        std::vector<uint8_t> fast(4u * w * h), reference(4u * w * h);
        // Both buffers start with the same varying pattern, so the comparison also fails if the
        // fast version disturbs the fourth dot that the reference leaves alone.
        for (size_t i = 0; i < fast.size(); ++i) fast[i] = reference[i] = static_cast<uint8_t>(i * 31);
        render_monochrome(frame.data(), fast.data(), w, h, 9);
        monochrome_reference(frame.data(), reference.data(), w, h, 9);
        EXPECT_EQ(fast, reference) << "width " << w;
    }
}

}  // namespace

namespace {

// Every instruction-set form of the fake hi-colour conversion gives the
// plane-by-plane lines.
TEST(FakeColourPlanes, EveryFormMatchesTheLines) {
    struct Form {
        const char* name;
        FakeColourPlanes convert;
        // A form can be compiled in and still not run on this processor. Calling it there would
        // stop the test program with an illegal instruction, so such forms are skipped.
        bool available;
    };
    const Form forms[] = {
        {"plain", fake_colour_planes_plain, true},
#if ZL_SIMD_128
        {"sse2", fake_colour_planes_sse2, true},
#endif
#if ZL_SIMD_WIDE
        {"avx2", fake_colour_planes_avx2, simd_best_level() >= SimdLevel::avx2},
#endif
    };
    std::vector<uint16_t> frame = random_frame(64000, 99);
    std::vector<uint8_t> reference[4];
    for (int p = 0; p < 4; ++p) {
        reference[p].assign(399 * 160, 0);
        fake_plane_lines(frame.data() + p, reference[p].data());
    }
    for (const Form& form : forms) {
        if (!form.available) continue;
        std::vector<uint8_t> bytes[4];
        uint8_t* planes[4];
        for (int p = 0; p < 4; ++p) {
            bytes[p].assign(fake_plane_bytes, 0xAA);
            planes[p] = bytes[p].data();
        }
        form.convert(frame.data(), planes);
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < fake_plane_bytes; ++i)
                ASSERT_EQ(bytes[p][i], reference[p][2 * i]) << form.name << " plane " << p << " byte " << i;
    }
}

}  // namespace
