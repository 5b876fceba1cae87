// The closing scene: every presented step recorded, the collapse, the
// shrinking line, the wash to white, the black last frame and the pacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/music_clock.h"
#include "machine/cpu.h"
#include "raster/kernels.h"
#include "raster/pixels.h"
#include "scene_fixture.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"

namespace {

std::vector<std::vector<uint16_t>> presented;
std::vector<int32_t> clock_at_present;
bool recording = false;

// The closing scene presents many frames inside one call, so this hook copies the 64000 pixels and
// the clock at each frame point. While recording is false it does nothing.
void record(ServicePoint where) {
    if (where != ServicePoint::frame || !recording) return;
    presented.emplace_back(work_frame, work_frame + 64000);
    clock_at_present.push_back(clock_read());
}

class ClosingTest : public SceneTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it clears wait_advances, which must be true here:
        // the fake timer moves on only at wait points.
        SceneTest::SetUp();
        add_service_hook(record);
        presented.clear();
        clock_at_present.clear();
        wait_advances = true;
        recording = true;
    }
    void TearDown() override {
        recording = false;
        SceneTest::TearDown();
    }
};

// One colour everywhere, so the resampled picture is that colour plus grey.
TEST_F(ClosingTest, CollapsesShrinksAndEndsBlack) {
    const uint16_t colour = 0x0841;
    std::fill(work_frame, work_frame + 64000, colour);
    closing_scene();

    ASSERT_EQ(presented.size(), 34u) << "off = 0, 16, ..., 528";
    for (size_t i = 1; i < clock_at_present.size(); ++i)
        EXPECT_GT(clock_at_present[i], clock_at_present[i - 1]) << "each step lasts a tick";
    EXPECT_EQ(std::vector<uint16_t>(still_frame, still_frame + 64000), std::vector<uint16_t>(64000, colour));

    struct Step {
        int off;
        int top, bottom, left, right;   // the drawn box
        uint32_t grey;
    };
    // The rows follow from off: top is off / 2 until only row 100 is left, then left is (off -
    // 200) / 2, and grey is off - 50 held within 0 to 255. So off 320 gives left 60, right 319 -
    // 60 = 259 and grey 270 cut to 255.
    const Step steps[] = {
        {0, 0, 199, 0, 319, 0},
        {64, 32, 167, 0, 319, 14},
        {192, 96, 103, 0, 319, 142},
        {208, 100, 100, 4, 315, 158},
        {320, 100, 100, 60, 259, 255},
        {512, 100, 100, 156, 163, 255},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("off " + std::to_string(s.off));
        // Steps are 16 apart, so off 208 is presented[13].
        const std::vector<uint16_t>& f = presented[s.off / 16];
        const Box box = find_box(f.data(), [](uint16_t p) { return p != 0; });
        EXPECT_EQ(box.top, s.top);
        EXPECT_EQ(box.bottom, s.bottom);
        EXPECT_EQ(box.left, s.left);
        EXPECT_EQ(box.right, s.right);
        const uint16_t grey = pack_rgb565(s.grey, s.grey, s.grey);
        uint16_t want = 0;
        // The expected pixel comes from the same span kernel, run on one pixel over black, so
        // rounding and saturation match.
        span_add_colour(&want, &colour, 1, 0, 0, grey);
        EXPECT_EQ(f[s.top * 320 + s.left], want);
    }
    // At off 528 the left end would be 164 and the right end 155, so nothing is left to draw.
    EXPECT_TRUE(find_box(presented.back().data(), [](uint16_t p) { return p != 0; }).empty());
}

// A picture with a different colour per row: from off = 208 on, the line is
// the picture's middle row.
TEST_F(ClosingTest, TheLastLineIsTheMiddleRow) {
    // Each row holds its number plus one, which makes row 100 hold 101 and its neighbours 100 and
    // 102.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) work_frame[y * 320 + x] = static_cast<uint16_t>(y + 1);
    closing_scene();
    ASSERT_EQ(presented.size(), 34u);
    const std::vector<uint16_t>& f = presented[208 / 16];
    uint16_t want = 0;
    const uint16_t source = 101;
    span_add_colour(&want, &source, 1, 0, 0, pack_rgb565(158, 158, 158));
    EXPECT_EQ(f[100 * 320 + 160], want);
}

}  // namespace
