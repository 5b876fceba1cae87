// The opening scene at chosen music states: the rising picture and its ghost,
// the pulses, flashes, captions, the logo and the palette change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/music_clock.h"
#include "raster/kernels.h"
#include "raster/palette.h"
#include "raster/pixels.h"
#include "scene_fixture.h"
#include "scenes/captions.h"
#include "scenes/random.h"
#include "scenes/scene1.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"

namespace {

// Draws single frames of the opening scene at a chosen order, row and clock, and compares them
// with pixels computed from the plain static. Restarting the random numbers before each render
// gives the same noise every time, so a difference between two frames comes from the effect under
// test and not from the static. The cue flag, the kept rise, the offsets and the colour tables
// survive from one render to the next, so the order of calls inside a test matters.
class OpeningTest : public SceneTest {
protected:
    // One frame from the generator's start state with the clock at t.
    static std::vector<uint16_t> render(uint32_t order, uint32_t row, int32_t t) {
        random_restart();
        set_position(order, row);
        clock_set(t);
        scene1_frame();
        return frame_copy();
    }
};

TEST_F(OpeningTest, OrderZeroIsLetterboxedStatic) {
    scene1_frame();
    for (int y = 0; y < 200; ++y) {
        // The static fills the 160 rows from 20 to 179, between two black bars of 20 rows.
        const bool bar = y < 20 || y >= 180;
        for (int x = 0; x < 320; x += 7) {
            const uint16_t p = pixel(x, y);
            if (bar)
                ASSERT_EQ(p, 0) << x << ", " << y;
            else   // every pixel from the bright table on even rows, the dim one on odd rows
                ASSERT_EQ(p & 0xFF00, (y - 20) % 2 ? 0x4000 : 0x8000) << x << ", " << y;
        }
    }
    EXPECT_EQ(clock_read(), 0) << "order 0 leaves the clock alone";
}

// Picture (keyed, blue 0x001F) and its additive ghost at given t.
struct RiseCase {
    uint32_t order;
    int32_t t;
    int32_t picture_top;      // frame row of the picture's top edge
    int32_t ghost_top;        // first frame row of the ghost inside the static window
};

TEST_F(OpeningTest, PictureAndGhostRiseWithTheClock) {
    // Ghost heights count from the static window, so 20 is added for the frame row: order 2 at t
    // 60 gives 200 - 60 - 40 = 100, frame row 120. Order 3 at t 60 gives -10, frame row 10, and
    // the window cuts it at 20.
    const RiseCase cases[] = {
        {1, 100, 175, 170},   // y = 200 - t/4, ghost 200 - t/2 from row 20
        {2, 60, 130, 120},    // y = 200 - t/2 - 40, ghost 200 - t - 40
        {3, 20, 120, 110},    // y = 200 - t - 60, ghost 200 - 2.5t - 60
        {3, 60, 80, 20},      // the ghost starts above the window and is cut at row 20
    };
    for (const RiseCase& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " t " + std::to_string(c.t));
        // The plain static has to be copied first, because the next render draws over work_frame.
        const std::vector<uint16_t> base = render(0, 5, 0);
        render(c.order, 5, c.t);
        // Only the keyed picture leaves exactly 0x001F. Ghost pixels are added to static whose
        // upper byte is not zero, so they do not match.
        const Box box = find_box(work_frame, [](uint16_t p) { return p == 0x001F; });
        EXPECT_EQ(box.left, 140);
        EXPECT_EQ(box.right, 179);
        EXPECT_EQ(box.top, c.picture_top);
        // At order 1, t 100 the picture would end at 175 + 29 = 204, so the frame's last row cuts
        // it.
        EXPECT_EQ(box.bottom, std::min(199, c.picture_top + 29));
        const int gx = 150;
        EXPECT_EQ(pixel(gx, c.ghost_top), added_pixel(base[c.ghost_top * 320 + gx], 0x001F));
        EXPECT_EQ(pixel(gx, c.ghost_top - 1), base[(c.ghost_top - 1) * 320 + gx]);
        // Column 139 is just left of the ghost and must still be plain static.
        EXPECT_EQ(pixel(139, c.ghost_top), base[c.ghost_top * 320 + 139]);
    }
    EXPECT_EQ(mago_rise, 60) << "order 3 keeps its last clock";
}

TEST_F(OpeningTest, AtClockZeroOfOrderOneNothingHasRisenYet) {
    const std::vector<uint16_t> base = render(0, 5, 0);
    // At t 0 both heights are 200, past the last row, so the frame equals the static alone.
    EXPECT_EQ(render(1, 5, 0), base);
}

// Row zero restarts the clock once; row 1 re-arms; a skipped row 0 does nothing.
TEST_F(OpeningTest, RowZeroTriggerRestartsTheClockOnce) {
    render(2, 0, 500);
    EXPECT_EQ(clock_read(), 0);
    EXPECT_EQ(cue_flags[opening_cue_flag], 0);
    // A clock other than 0 shows whether the second frame of row 0 restarts it again.
    render(2, 0, 7);
    EXPECT_EQ(clock_read(), 7) << "second frame of row 0";
    render(2, 1, 9);
    EXPECT_EQ(cue_flags[opening_cue_flag], 1);
    // Going straight to row 2 leaves the flag set but gives no restart, so the rise takes the
    // clock's 40.
    render(3, 2, 40);
    EXPECT_EQ(clock_read(), 40) << "row 0 skipped: no restart";
    EXPECT_EQ(mago_rise, 40);
}

struct PulseCase {
    uint32_t row;
    uint8_t invert;
    uint16_t colour;
};

TEST_F(OpeningTest, OrderThreePulsesOnRowsFortyFortyEightFiftySix) {
    // The colour is taken away from the frame. Green and blue lose 2, 4 and 6 steps at rows 40, 48
    // and 56, which leaves red standing out; with invert set, red and blue change places, so
    // 0x0042 becomes 0x1040.
    const PulseCase cases[] = {
        {33, 0, 0x0000}, {40, 0, 0x0042}, {48, 0, 0x0084}, {56, 0, 0x00C6}, {57, 0, 0x0000},
        {40, 1, 0x1040}, {48, 1, 0x2080}, {56, 1, 0x30C0},
    };
    for (const PulseCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " invert " + std::to_string(c.invert));
        invert_colours = c.invert;
        std::vector<uint16_t> want = render(0, 5, 0);
        subtract_colour_pairs(c.colour, 64000, want.data(), want.data());
        // A clock far back keeps the picture and its ghost out of the frame.
        EXPECT_EQ(render(3, c.row, -1000), want);
    }
    invert_colours = 0;
    // The cases above start at row 33, so this pins the last row of the quiet part.
    EXPECT_EQ(render(3, 32, -1000), render(0, 5, 0)) << "no pulse up to row 32";
}

struct FlashCase {
    uint32_t row;
    uint8_t invert;
    uint16_t colour;
};

TEST_F(OpeningTest, OrderFourFlashesTheWholeFrame) {
    // With n = row / 8, red is n. On rows that divide by 8, green 16 - 2n and blue 16 - n join it:
    // row 8 gives 1, 14 and 15, which is 0x09CF, while row 10 gives red 1 alone. Invert swaps red
    // and blue.
    const FlashCase cases[] = {
        {0, 0, 0x0210}, {8, 0, 0x09CF}, {56, 0, 0x3849}, {10, 0, 0x0800}, {23, 0, 0x1000},
        {0, 1, 0x8200}, {8, 1, 0x79C1}, {56, 1, 0x4847}, {10, 1, 0x0001},
    };
    mago_rise = -1000;
    for (const FlashCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " invert " + std::to_string(c.invert));
        invert_colours = c.invert;
        // The kernel works on pairs, so an even and an odd column are worked out separately. The
        // pixels read below lie in the black bars, where the frame holds nothing but the flash.
        const uint16_t zero[2] = {0, 0};
        uint16_t want[2];
        add_colour_pairs(c.colour, 2, zero, want);
        render(4, c.row, 0);
        EXPECT_EQ(pixel(0, 0), want[0]);
        EXPECT_EQ(pixel(1, 0), want[1]);
        EXPECT_EQ(pixel(318, 199), want[0]);
    }
}

TEST_F(OpeningTest, OrderFourStartDrawsTheJitterAfterTheStatic) {
    random_restart();
    // The static takes one number for each of its 3120 noise cells before the offsets are drawn.
    // Drawing the offsets first would change both them and the static.
    for (int i = 0; i < 3120; ++i) random_number();
    uint8_t want_x[8], want_y[8];
    // All eight x offsets are drawn before the first y offset, each from 0 to 9.
    for (uint8_t& x : want_x) x = static_cast<uint8_t>(random_number() % 10);
    for (uint8_t& y : want_y) y = static_cast<uint8_t>(random_number() % 10);
    render(4, 0, 300);
    EXPECT_EQ(std::memcmp(jitter_x, want_x, 8), 0);
    EXPECT_EQ(std::memcmp(jitter_y, want_y, 8), 0);
    for (int i = 0; i < 8; ++i) EXPECT_LT(jitter_x[i] + jitter_y[i], 19);
    EXPECT_EQ(clock_read(), 0);
    render(4, 0, 0);
    EXPECT_EQ(std::memcmp(jitter_x, want_x, 8), 0) << "drawn once per order start";
}

struct CaptionCase {
    uint32_t row;
    int caption;   // -1: none
    int slot;      // jitter index
};

TEST_F(OpeningTest, CaptionsHoldEightRowsAndShakeEveryTwo) {
    black_static();
    mago_rise = -1000;
    const uint8_t jx[8] = {0, 9, 2, 7, 4, 5, 3, 1};
    const uint8_t jy[8] = {9, 0, 3, 6, 1, 8, 2, 5};
    std::memcpy(jitter_x, jx, 8);
    std::memcpy(jitter_y, jy, 8);
    // The caption is row / 8 and the slot is (row % 16) / 2: row 30 gives caption 3 and 14 / 2 =
    // slot 7. Row 0 is left out, because an order start there would draw new offsets over the ones
    // set above.
    const CaptionCase cases[] = {
        {1, 0, 0}, {2, 0, 1}, {9, 1, 4}, {10, 1, 5}, {17, 2, 0}, {30, 3, 7},
        {47, 5, 7}, {48, 6, 0}, {63, 7, 7}, {64, -1, 0}, {70, -1, 3},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        render(4, c.row, 0);
        // With black static the whole background is the flash colour, which may differ between
        // even and odd columns. Whatever matches neither belongs to the caption.
        const uint16_t f0 = pixel(0, 0), f1 = pixel(1, 0);
        const Box box = find_box(work_frame, [&](uint16_t p) { return p != f0 && p != f1; });
        if (c.caption < 0) {
            EXPECT_TRUE(box.empty());
            continue;
        }
        const int32_t w = text_width(&font, caption_table[c.caption]);
        // The offset moves the centre, not the edge: slot 4 centres the text on column 164 and
        // ends it on row 100.
        EXPECT_EQ(box.left, 160 + jx[c.slot] - w / 2);
        EXPECT_EQ(box.right, 160 + jx[c.slot] - w / 2 + w - 1);
        EXPECT_EQ(box.bottom, 100 + jy[c.slot] - 1);
        EXPECT_EQ(box.top, 100 + jy[c.slot] - test_font_height);
        EXPECT_EQ(pixel(box.left, box.bottom), added_pixel(f0, test_glyph_colour) & 0xFFFF);
    }
}

TEST_F(OpeningTest, CaptionZeroNamesTwoGroupsInUpperCase) {
    const std::string line = caption_table[0];
    EXPECT_FALSE(line.empty());
    // Only the letters a to z are refused, so spaces, digits and signs may appear.
    for (char ch : line) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << line;
    EXPECT_EQ(std::string(caption_table[1]), "INVITE YOU");
    EXPECT_EQ(std::string(caption_table[7]), "SATAN LIVING AGAIN");
}

struct LogoCase {
    uint32_t row;
    uint32_t grey;
};

TEST_F(OpeningTest, OrderFiveLogoFollowsTheWrappedSine) {
    black_static();
    mago_rise = -1000;
    const uint8_t jx[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t jy[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    std::memcpy(jitter_x, jx, 8);
    std::memcpy(jitter_y, jy, 8);
    // The grey repeats after 32 rows, so rows 8 and 40 both give 255. In the negative half the
    // value wraps round a byte: -50 becomes 206 at row 17, and -256 becomes 0 at row 24, where the
    // logo is back at full strength.
    const LogoCase cases[] = {{0, 0}, {1, 49}, {4, 181}, {8, 255}, {16, 0}, {17, 206}, {24, 0}, {31, 206}, {40, 255}};
    for (const LogoCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        cue_flags[opening_cue_flag] = 0;   // keep the colour tables black
        render(5, c.row, 0);
        const Box box = find_box(work_frame, [](uint16_t p) { return p != 0; });
        const uint16_t want = keyed_subtract_pixel(0, 0xFFFF, pack_grey565(c.grey));
        // A grey high enough to take all of white leaves black on black, so there is no box to
        // measure.
        if (want == 0) {
            EXPECT_TRUE(box.empty()) << "the logo vanishes";
            continue;
        }
        // Row 31 gives slot 7, which puts the logo's corner at 130 + 8 = 138 and 90 + 1 = 91.
        const int d = (c.row % 16) / 2;
        EXPECT_EQ(box.left, 130 + jx[d]);
        EXPECT_EQ(box.top, 90 + jy[d]);
        EXPECT_EQ(box.right, 189 + jx[d]);
        EXPECT_EQ(box.bottom, 109 + jy[d]);
        EXPECT_EQ(pixel(box.left, box.top), want);
    }
}

TEST_F(OpeningTest, OrderFiveChangesTheColourTablesAtEachStart) {
    struct Case {
        uint8_t invert;
        uint16_t bright, dim;             // entries before
        uint16_t bright_after, dim_after;  // after one order start
        uint16_t bright_twice, dim_twice;  // after the next one
    };
    const Case cases[] = {
        {0, 16 << 11, 8 << 11, 24 << 11, 4 << 11, 31 << 11, 0},
        {1, 16, 8, 24, 4, 0x003F, 0},   // blue; its overflow marks the lowest green bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("invert " + std::to_string(c.invert));
        invert_colours = c.invert;
        std::fill(palette_bright, palette_bright + 256, c.bright);
        std::fill(palette_dim, palette_dim + 256, c.dim);
        // The case before ends on row 0 with the flag used up, so it has to be set again or the
        // first start would change nothing.
        cue_flags[opening_cue_flag] = 1;
        render(5, 0, 0);
        // A second frame of row 0 must not step the tables again; bright red stays at 24, not 31.
        render(5, 0, 0);
        EXPECT_EQ(palette_bright[0], c.bright_after);
        EXPECT_EQ(palette_bright[255], c.bright_after);
        EXPECT_EQ(palette_dim[1], c.dim_after);
        // Any row but 0 would not count as a start; this frame only sets the flag so that the next
        // row 0 steps the tables a second time.
        render(5, 1, 0);
        render(5, 0, 0);
        EXPECT_EQ(palette_bright[2], c.bright_twice);
        EXPECT_EQ(palette_dim[3], c.dim_twice);
    }
}

}  // namespace
