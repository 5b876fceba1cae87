// The second scene: the static fades around the logo, the picture goes at
// row 54, the logo fades alone, then black.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "raster/kernels.h"
#include "raster/pixels.h"
#include "scene_fixture.h"
#include "scenes/random.h"
#include "scenes/scene1.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"

namespace {

// Draws single frames of the second scene and compares them with computed pixels: order 6 fades
// the whole frame, order 7 the logo alone, and order 8 is black. Both helpers restart the random
// numbers first, so their static is the same and one frame can be worked out from the other.
// Pictures, rise and offsets are shared state that a test must set before it calls render.
class FadeTest : public SceneTest {
protected:
    static std::vector<uint16_t> render(uint32_t order, uint32_t row) {
        random_restart();
        set_position(order, row);
        scene2_frame();
        return frame_copy();
    }
    static std::vector<uint16_t> static_only() {
        random_restart();
        set_position(0, 5);
        scene1_frame();
        return frame_copy();
    }
};

// With the pictures out of the way the frame is the opening static minus the
// row's grey.
TEST_F(FadeTest, OrderSixFadesTheWholeFrameByRow) {
    logo = make_picture(2, 2, 0x0000);   // fully transparent
    // The picture's top lies at 200 - mago_rise - 60, here 1140, far below the last frame row.
    mago_rise = -1000;
    const struct {
        uint32_t row;
        // The grey is 4 times the row, so row 63 gives 252. Row 64 would give 256, one past a
        // byte, and the static is expected unfaded again.
        uint16_t grey;
    } cases[] = {{0, 0x0000}, {1, 0x0820}, {32, 0x8410}, {63, pack_grey565(252)}, {64, 0x0000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        std::vector<uint16_t> want = static_only();
        subtract_colour_pairs(c.grey, 64000, want.data(), want.data());
        EXPECT_EQ(render(6, c.row), want);
    }
    EXPECT_EQ(pack_grey565(128), 0x8410);
}

TEST_F(FadeTest, PictureFadesUntilRowFiftyThreeAndLogoShakesAtFullStrength) {
    black_static();
    mago = make_picture(40, 30, 0xFFFF);
    mago_rise = 50;   // resting at y = 200 - 50 - 60 = 90
    const uint8_t jx[8] = {3, 1, 4, 1, 5, 9, 2, 6};
    // The slots used below move the logo down by 1 to 8, so it stays within rows 91 to 117 and
    // never covers the picture corners read at rows 90 and 119.
    const uint8_t jy[8] = {2, 7, 1, 8, 2, 8, 1, 8};
    std::memcpy(jitter_x, jx, 8);
    std::memcpy(jitter_y, jy, 8);
    logo = make_picture(60, 20, 0x1234);
    for (uint32_t row : {10u, 53u, 54u, 63u}) {
        SCOPED_TRACE("row " + std::to_string(row));
        render(6, row);
        const uint16_t grey = pack_grey565(4 * row);
        const uint16_t want_picture = row < 54 ? keyed_subtract_pixel(0, 0xFFFF, grey) : 0;
        EXPECT_EQ(pixel(140, 90), want_picture);
        EXPECT_EQ(pixel(179, 119), want_picture);
        EXPECT_EQ(pixel(140, 89), 0);
        // Two rows share a slot and the slots repeat after 16 rows: row 53 gives 5 / 2 = 2, so the
        // logo's left edge is 130 + 4 = 134.
        const int d = (row % 16) / 2;
        const Box logo_box = find_box(work_frame, [](uint16_t p) { return p == 0x1234; });
        EXPECT_EQ(logo_box.left, 130 + jx[d]);
        EXPECT_EQ(logo_box.top, 90 + jy[d]);
        EXPECT_EQ(logo_box.right, 189 + jx[d]);
        EXPECT_EQ(logo_box.bottom, 109 + jy[d]);
    }
}

TEST_F(FadeTest, OrderSevenLeavesOnlyTheFadingLogo) {
    for (uint32_t row : {0u, 10u, 40u, 63u, 64u}) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Leftover pixels in the frame would show up in the box if order 7 did not replace them.
        std::fill(work_frame, work_frame + 64000, 0x5555);
        render(7, row);
        // Past row 63 the grey holds at 252 here, while order 6 starts again from 0.
        const uint16_t grey = pack_grey565(4 * (row == 64 ? 63 : row));
        const uint16_t want = keyed_subtract_pixel(0, 0xFFFF, grey);
        const Box box = find_box(work_frame, [](uint16_t p) { return p != 0; });
        if (want == 0) {
            EXPECT_TRUE(box.empty()) << "entirely black";
            continue;
        }
        EXPECT_EQ(box.left, 130);
        EXPECT_EQ(box.top, 90);
        EXPECT_EQ(box.right, 189);
        EXPECT_EQ(box.bottom, 109);
        EXPECT_EQ(pixel(150, 100), want);
    }
}

TEST_F(FadeTest, OrderEightIsBlack) {
    std::fill(work_frame, work_frame + 64000, 0xFFFF);
    render(8, 20);
    EXPECT_TRUE(find_box(work_frame, [](uint16_t p) { return p != 0; }).empty());
}

}  // namespace
