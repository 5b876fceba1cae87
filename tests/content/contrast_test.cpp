// The words added onto the eyes show: each lyric line of the fourth scene and
// each word picture of the third, added where the scene adds them, changes
// the frame's luminance by a quarter of the full range or more at nine in
// ten of its glyph pixels; and the captions of the opening stay whole on the
// frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/font.h"
#include "raster/blits.h"
#include "scenes/captions.h"
#include "scenes/lyrics.h"
#include "scenes/scene3.h"
#include "test_support.h"
#include "tools/lib/font_recipe.h"
#include "tools/lib/picture_recipe.h"

using namespace content_test;

namespace {

constexpr int W = 320, H = 200;
constexpr double least_change = 0.25;   // of the full luminance range
constexpr double least_share = 0.9;     // of the glyph pixels

struct Image {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
};

Image recipe_picture(const std::string& name) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(load_picture_recipe(content_dir() + "/pictures/" + name + ".recipe", &picture, &error)) << error;
    return {picture.canvas.width, picture.canvas.height, picture_565(picture)};
}

// Luma of an RGB565 pixel, 0..1.
double luminance(uint16_t p) {
    return 0.299 * (p >> 11) / 31.0 + 0.587 * ((p >> 5) & 63) / 63.0 + 0.114 * (p & 31) / 31.0;
}

// The frame as the third and fourth scenes start it: the letterbox black,
// the first 160 rows of the eyes in rows 20 to 179.
std::vector<uint16_t> eyes_frame() {
    const Image eyes = recipe_picture("misojos3");
    EXPECT_EQ(eyes.width, W);
    std::vector<uint16_t> frame(W * H, 0);
    std::memcpy(frame.data() + 20 * W, eyes.pixels.data(), W * 160 * sizeof(uint16_t));
    return frame;
}

struct Contrast {
    int glyph_pixels = 0, shown = 0;
    double share() const { return glyph_pixels ? double(shown) / glyph_pixels : 0.0; }
};

// Compares the frame before and after at the pixels the mask marks.
Contrast contrast(const std::vector<uint16_t>& before, const std::vector<uint16_t>& after,
                  const std::vector<bool>& glyph) {
    Contrast c;
    for (int i = 0; i < W * H; ++i) {
        if (!glyph[size_t(i)]) continue;
        ++c.glyph_pixels;
        if (luminance(after[size_t(i)]) - luminance(before[size_t(i)]) >= least_change) ++c.shown;
    }
    return c;
}

FontRecord bind_font(const char* name, std::vector<uint8_t>* bytes) {
    std::string error;
    EXPECT_TRUE(build_default_font(content_dir() + "/fonts/" + name + ".recipe", bytes, &error)) << error;
    FontRecord font{};
    EXPECT_EQ(font_bind(&font, bytes->data(), bytes->size()), 0);
    return font;
}

}  // namespace

// Every line whole, where the scene places it: left edge at 160 - width / 2 - 13,
// lower edge at row 100. Glyph pixels: every pixel a glyph adds something at.
TEST(Contrast, EveryLyricLineShowsOverTheEyes) {
    std::vector<uint8_t> bytes;
    const FontRecord font = bind_font("novela", &bytes);
    const std::vector<uint16_t> eyes = eyes_frame();
    int lines = 0;
    for (int record = 0; record < lyric_line_count; ++record) {
        std::string line;
        for (const char* field : lyric_table[record].field) line += field;
        if (line.empty()) continue;
        ++lines;
        const int32_t width = text_width(&font, line.c_str());
        const int32_t x = 160 - (width >> 1) - 13;
        EXPECT_GE(x, 0) << line;
        EXPECT_LE(x + width, W) << line;
        std::vector<uint16_t> after = eyes, alone(W * H, 0);
        draw_text(&font, align_left, after.data(), x, 100, W, H, blit16_add, "%s", line.c_str());
        draw_text(&font, align_left, alone.data(), x, 100, W, H, blit16_add, "%s", line.c_str());
        std::vector<bool> glyph(W * H);
        for (int i = 0; i < W * H; ++i) glyph[size_t(i)] = alone[size_t(i)] != 0;
        const Contrast c = contrast(eyes, after, glyph);
        EXPECT_GT(c.glyph_pixels, 100) << line;
        EXPECT_GE(c.share(), least_share) << "\"" << line << "\": " << c.shown << " of " << c.glyph_pixels;
    }
    EXPECT_EQ(lines, lyric_line_count - 3);   // records 0, 2 and 4 are pauses
}

// Each word picture added at its place, over the eyes and the words before it
// as the scene adds them. Glyph pixels: the letters, the pixels of the picture
// that are at least half bright on their own (the letters' gradients never
// fall below two thirds); the glow around them, fading from under a half,
// is not counted.
TEST(Contrast, EveryWordPictureShowsOverTheEyes) {
    const char* const names[2][word_count] = {{"iwant1", "iwant2", "iwant3", "iwant4"},
                                              {"what1", "what2", "what3", "what4"}};
    for (int order = 0; order < 2; ++order) {
        std::vector<uint16_t> frame = eyes_frame();
        for (int i = 0; i < word_count; ++i) {
            const Image word = recipe_picture(names[order][i]);
            const Placement& at = placement_table[order * word_count + i];
            std::vector<uint16_t> after = frame;
            blit16_add(after.data(), word.pixels.data(), at.x, at.y, word.width, word.height, W, H);
            std::vector<bool> glyph(W * H, false);
            for (int y = 0; y < word.height; ++y)
                for (int x = 0; x < word.width; ++x) {
                    const uint16_t p = word.pixels[size_t(y * word.width + x)];
                    if (luminance(p) >= 0.5) glyph[size_t((at.y + y) * W + at.x + x)] = true;
                }
            const Contrast c = contrast(frame, after, glyph);
            EXPECT_GT(c.glyph_pixels, 200) << names[order][i] << ": hardly any lettering";
            EXPECT_GE(c.share(), least_share) << names[order][i] << ": " << c.shown << " of " << c.glyph_pixels;
            frame = after;
        }
    }
}

// The captions of the opening stay whole on the frame however they shake:
// centred on x = 160 plus an offset of up to 9.
TEST(Contrast, EveryCaptionFitsTheFrameWhereverItShakes) {
    std::vector<uint8_t> bytes;
    const FontRecord font = bind_font("font22", &bytes);
    for (const char* caption : caption_table) {
        const int32_t width = text_width(&font, caption);
        EXPECT_GE(160 - width / 2, 0) << caption;
        EXPECT_LE(160 + 9 - width / 2 + width, W) << caption;
    }
}
