// The scenes' test bench: the intro's program-wide state set up with small
// pictures, a small font and identifiable colour tables; the music clock
// driven through a fake kit timer; frames presented into nothing (mode 8).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/font.h"
#include "formats/image.h"

// The fake kit timer, in 1/65536 s. At a wait service point it moves on by
// about a millisecond when wait_advances is set.
extern uint32_t fake_timer_units;
extern bool wait_advances;

struct TestPicture {
    std::vector<uint16_t> pixels;
    ImageRecord record{};
};
TestPicture make_picture(int32_t w, int32_t h, uint16_t colour);

// Glyphs of width 3 (space: 2), height 5, spacing 1, every pixel glyph_colour.
constexpr int32_t test_glyph_width = 3;
constexpr int32_t test_space_width = 2;
constexpr int32_t test_font_height = 5;
constexpr uint16_t test_glyph_colour = 0x4208;
std::vector<uint8_t> make_font_member();

// Identifiable colour tables: bright[i] = 0x8000 | i, dim[i] = 0x4000 | i.
constexpr uint16_t bright_entry(int level) { return static_cast<uint16_t>(0x8000 | level); }
constexpr uint16_t dim_entry(int level) { return static_cast<uint16_t>(0x4000 | level); }

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void black_static();   // both colour tables all 0x0000
    static void set_position(uint32_t order, uint32_t row);
    static uint16_t pixel(int32_t x, int32_t y);
    static std::vector<uint16_t> frame_copy();

    TestPicture mago, logo, eyes, dolphin1, dolphin2;
    TestPicture iwant[4], what[4];
    std::vector<uint8_t> font_member;
    FontRecord font{};
};

// The bounding box of the pixels of a frame that satisfy a test.
struct Box {
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};
template <typename Test>
Box find_box(const uint16_t* frame, Test test) {
    Box b;
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x)
            if (test(frame[y * 320 + x])) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// One pixel through the raster library's saturating add (a blit16_add
// pixel) and keyed subtract (a blit16_subtract_colour_keyed pixel over under).
uint16_t added_pixel(uint16_t destination, uint16_t source);
uint16_t keyed_subtract_pixel(uint16_t under, uint16_t source, uint16_t colour);
