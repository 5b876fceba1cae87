// The third scene: the eyes fading in channel by channel, the leaping
// dolphins and the words appearing at their places.
#include <gtest/gtest.h>

#include <string>

#include "framework/music_clock.h"
#include "raster/kernels.h"
#include "raster/pixels.h"
#include "scene_fixture.h"
#include "scenes/scene3.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"

namespace {

// Renders single frames of the third scene at a chosen order and row and compares them with
// expected pixels. The eyes fill rows 20 to 179, between two black bars of 20 rows, with dolphins
// and words added on top. What is drawn depends on the position, the clock and one-shot cue flags,
// so tests set the ones they need before rendering. Layers that would disturb a comparison are
// kept out by giving the dolphins height 0 or choosing a row before the first word.
class EyesTest : public SceneTest {
protected:
    // The factor 7 is odd, so the 51200 values stay distinct after being cut to 16 bits.
    void SetUp() override {
        SceneTest::SetUp();
        // An eyes picture with every pixel different enough to see the fade.
        for (int i = 0; i < 320 * 160; ++i) eyes.pixels[i] = static_cast<uint16_t>(0x8000 + i * 7);
    }
    static void render(uint32_t order, uint32_t row) {
        set_position(order, row);
        scene3_frame();
    }
    // Builds the expectation with the subtract kernel, row by row and in place, then compares it
    // from screen row 20 on.
    void expect_eyes_minus(uint16_t colour) {
        std::vector<uint16_t> want(eyes.pixels);
        for (int y = 0; y < 160; ++y)
            subtract_colour_pairs(colour, 320, want.data() + 320 * y, want.data() + 320 * y);
        for (int i = 0; i < 320 * 160; ++i) ASSERT_EQ(work_frame[20 * 320 + i], want[i]) << i;
    }
    void expect_bars_black() {
        for (int i = 0; i < 20 * 320; ++i) {
            ASSERT_EQ(work_frame[i], 0);
            ASSERT_EQ(work_frame[180 * 320 + i], 0);
        }
    }
};

// Counted from the start of order 9, red loses 6, green 4 and blue 3 per row from 255. Row 10
// leaves (195, 215, 225), which packs to 0xC6BC; order 10 row 0 counts as row 64 and leaves only
// blue, 63. With invert_colours set, red and blue change places.
TEST_F(EyesTest, EyesFadeInRedThenGreenThenBlue) {
    const struct {
        uint32_t order, row;
        uint8_t invert;
        uint16_t colour;
    } cases[] = {
        {9, 0, 0, 0xFFFF},  {9, 10, 0, 0xC6BC},  {9, 43, 0, pack_rgb565(0, 83, 126)},
        {10, 0, 0, pack_rgb565(0, 0, 63)}, {10, 21, 0, 0x0000}, {10, 32, 0, 0x0000},
        {9, 10, 1, pack_rgb565(225, 215, 195)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " row " + std::to_string(c.row));
        invert_colours = c.invert;
        // Old pixels of another colour show that the bars are really painted black.
        std::fill(work_frame, work_frame + 64000, 0x7777);
        cue_flags[dolphins_cue_flag_a] = 0;
        delfin1_image->height = 0;   // dolphins and words are tested below
        delfin2_image->height = 0;
        render(c.order, c.row);
        expect_bars_black();
        expect_eyes_minus(c.colour);
    }
}

TEST_F(EyesTest, OrderElevenCopiesTheEyesUnchanged) {
    delfin1_image->height = 0;   // no dolphins
    delfin2_image->height = 0;
    render(11, 10);
    expect_bars_black();
    for (int i = 0; i < 320 * 160; ++i) ASSERT_EQ(work_frame[20 * 320 + i], eyes.pixels[i]) << i;
}

TEST_F(EyesTest, ClockRestartsOnceOnEnteringTheScene) {
    clock_set(500);
    render(9, 3);
    EXPECT_EQ(clock_read(), 0);
    // The first frame set the clock to 0; later ones, even in the next order, must leave it at 70.
    clock_set(70);
    render(9, 4);
    render(10, 0);
    EXPECT_EQ(clock_read(), 70) << "flag 6 is never re-armed";
}

// Dolphins on black eyes: first dolphin green 20 x 10, second red 24 x 12.
TEST_F(EyesTest, DolphinsLeapFromTheirStartClock) {
    std::fill(eyes.pixels.begin(), eyes.pixels.end(), 0);
    // Cleared so that entering the scene does not restart the clock that the cases set.
    cue_flags[eyes_cue_flag] = 0;
    const struct {
        uint32_t order;
        int32_t t;
        uint16_t colour;
        int32_t x, y;   // y -1000: not in the frame
    } cases[] = {
        {10, 0, 0x07E0, 180, -1000},   // y = 220: below the frame
        {10, 0, 0xF800, 260, -1000},   // y = 240
        {10, 91, 0x07E0, 180, 61},     // near the sine's top: 220 - 159
        {10, 102, 0xF800, 260, 45},    // 2.5 x 102 = 255: 240 - 195
        {11, 0, 0x07E0, 160, -1000},
        {11, 0, 0xF800, 240, -1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " t " + std::to_string(c.t));
        // Setting both flags again makes the first render take the clock as the new start; the
        // second then sees c.t elapsed.
        cue_flags[dolphins_cue_flag_a] = 1;
        cue_flags[dolphins_cue_flag_b] = 1;
        clock_set(1000);
        render(c.order, 5);
        EXPECT_EQ(dolphin_start, 1000);
        clock_set(1000 + c.t);
        render(c.order, 5);
        EXPECT_EQ(dolphin_start, 1000) << "captured on the first frame only";
        const uint16_t colour = added_pixel(0, c.colour);
        const Box box = find_box(work_frame, [colour](uint16_t p) { return p == colour; });
        if (c.y == -1000) {
            EXPECT_TRUE(box.empty());
            continue;
        }
        EXPECT_EQ(box.left, c.x);
        EXPECT_EQ(box.top, c.y);
    }
}

TEST_F(EyesTest, WordsAppearAtRowsThirtyThreeFortyFortyEightFiftySix) {
    std::fill(eyes.pixels.begin(), eyes.pixels.end(), 0);
    delfin1_image->height = 0;
    delfin2_image->height = 0;
    const struct {
        uint32_t row;
        int words;
    } cases[] = {{32, 0}, {33, 1}, {39, 1}, {40, 2}, {48, 3}, {55, 3}, {56, 4}, {63, 4}};
    for (uint32_t order : {10u, 11u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE("order " + std::to_string(order) + " row " + std::to_string(c.row));
            render(order, c.row);
            for (int i = 0; i < 4; ++i) {
                // Order 11 uses the second four placements and its own pictures.
                const Placement at = placement_table[(order == 11 ? 4 : 0) + i];
                const TestPicture& word = order == 11 ? what[i] : iwant[i];
                const uint16_t want = i < c.words ? added_pixel(0, word.pixels[0]) : 0;
                EXPECT_EQ(pixel(at.x, at.y), want) << "word " << i;
                // Together with the pixel at (8, 6) below, this far corner shows that the word is
                // drawn at 8 x 6 and not stretched.
                EXPECT_EQ(pixel(at.x + 7, at.y + 5), want) << "word " << i;
                EXPECT_EQ(pixel(at.x + 8, at.y + 6), 0) << "word " << i;
            }
        }
    }
    // The loop reads its positions from this table, so it would follow a changed entry; these
    // values pin the first one.
    EXPECT_EQ(placement_table[0].x, 170);
    EXPECT_EQ(placement_table[0].y, 40);
}

}  // namespace
