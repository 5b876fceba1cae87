// The two default fonts built from their recipes: they bind, cover printable
// ASCII, carry their gradients, and draw through the scenes' additive blit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/font.h"
#include "raster/blits.h"
#include "tools/lib/font_recipe.h"

namespace {

// One recipe and the bounds its built font must meet. Both height limits are inclusive, so
// font22.recipe with 22 and 22 must come out exactly 22 rows high.
struct DefaultFont {
    const char* recipe;
    int min_height, max_height;
    bool warm;   // red outweighs blue (captions); otherwise blue outweighs red
};

class DefaultFonts : public ::testing::TestWithParam<DefaultFont> {
protected:
    // Builds and binds afresh for each test. A failed ASSERT here makes gtest skip the test body,
    // so the bodies use the font without checking it again.
    void SetUp() override {
        std::string error;
        std::string path = std::string(ZL_SOURCE_DIR "/content/fonts/") + GetParam().recipe;
        ASSERT_TRUE(build_default_font(path, &bytes, &error)) << error;
        ASSERT_EQ(font_bind(&font, bytes.data(), bytes.size()), 0);
    }
    // The bound record points into this buffer, so it must not be resized or reassigned while the
    // font is in use.
    std::vector<uint8_t> bytes;
    FontRecord font{};
};

// Puts the pixel together from two bytes, low byte first, so it works at an odd glyph offset too:
// bytes 34 12 (hex) give 0x1234.
uint16_t glyph_pixel(const FontRecord& font, int code, int i) {
    const uint8_t* p = font.base + font_glyph_offset(&font, uint8_t(code)) + 2 * i;
    return uint16_t(p[0] | p[1] << 8);
}

TEST_P(DefaultFonts, SameBytesOnEveryBuild) {
    std::vector<uint8_t> again;
    std::string error;
    ASSERT_TRUE(build_default_font(std::string(ZL_SOURCE_DIR "/content/fonts/") + GetParam().recipe,
                                   &again, &error));
    EXPECT_EQ(again, bytes);
}

TEST_P(DefaultFonts, PrintableAsciiHasInkedGlyphsInTheGradient) {
    int height = font_height(&font);
    EXPECT_GE(height, GetParam().min_height);
    EXPECT_LE(height, GetParam().max_height);
    EXPECT_GE(font_spacing(&font), 1);
    EXPECT_GT(font.widths[int(' ')], 2);   // a space is a real gap
    for (int i = 0; i < font.widths[int(' ')] * height; ++i) ASSERT_EQ(glyph_pixel(font, ' ', i), 0);

    // Codes 33 to 126 run from '!' to '~'; the space, which must stay empty, was checked above.
    for (int code = 33; code <= 126; ++code) {
        int width = font.widths[code];
        ASSERT_GT(width, 0) << char(code);
        uint32_t red = 0, blue = 0, inked = 0;
        for (int i = 0; i < width * height; ++i) {
            uint16_t pixel = glyph_pixel(font, code, i);
            if (pixel == 0) continue;
            ++inked;
            // Red is the top five bits of a 5-6-5 pixel and blue the low five. Both run from 0 to
            // 31, so the sums compare without scaling: 0xF800 adds 31 to red and nothing to blue.
            red += pixel >> 11;
            blue += pixel & 31;
        }
        EXPECT_GT(inked, 0u) << char(code);
        if (GetParam().warm)
            EXPECT_GT(red, blue) << char(code);
        else
            EXPECT_GT(blue, red) << char(code);
    }
}

// The caption and lyric lines fit the 320-pixel screen and draw only inside
// the box that text_width and the height give.
TEST_P(DefaultFonts, DrawsInsideItsMeasuredBox) {
    const char* text = "SATAN LIVING AGAIN, and the night is young";
    std::vector<uint16_t> frame(320 * 200, 0);
    int32_t width = text_width(&font, "SATAN LIVING AGAIN");
    EXPECT_LT(width, 300);
    width = text_width(&font, text);
    int32_t height = font_height(&font);
    draw_text(&font, align_centre, frame.data(), 160, 120, 320, 200, blit16_add, "%s", text);
    // Half the width goes left of x = 160. For a width of 340 this is -10, which is why the checks
    // below clamp the box to the screen's 0 and 320.
    int left = 160 - width / 2;
    int inked = 0, min_x = 320, max_x = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (frame[y * 320 + x] == 0) continue;
            ++inked;
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            ASSERT_GE(y, 120 - height);
            ASSERT_LT(y, 120);
        }
    EXPECT_GT(inked, 200);
    EXPECT_GE(min_x, std::max(0, left));
    EXPECT_LT(max_x, std::min(320, left + width));
    EXPECT_LT(min_x, std::max(0, left) + 6);   // the first glyph starts near its edge
}

INSTANTIATE_TEST_SUITE_P(Recipes, DefaultFonts,
                         ::testing::Values(DefaultFont{"font22.recipe", 22, 22, true},
                                           DefaultFont{"novela.recipe", 16, 20, false}),
                         [](const auto& info) {
                             // gtest allows no dot in a parameter name, so "font22.recipe" becomes
                             // "font22".
                             std::string name = info.param.recipe;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
