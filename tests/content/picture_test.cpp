// Picture recipes, the canvas and the reduction to RGB565.
#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"
#include "tools/lib/dither565.h"
#include "tools/lib/picture_canvas.h"
#include "tools/lib/picture_recipe.h"

using namespace content_test;

namespace {

// Renders every recipe twice over, as levels with a transparency mask and as RGB565, and holds
// them against each other. The rule goes both ways: a masked pixel must be 0, and an unmasked one
// must not be, even where it is black.
TEST(ContentPictures, TransparentPixelsAreExactlyTheZeroPixels) {
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(content_dir() + "/pictures")) {
        if (entry.path().extension() != ".recipe") continue;
        ++pictures;
        const std::string name = entry.path().filename().string();
        Picture picture;
        std::string error;
        ASSERT_TRUE(load_picture_recipe(entry.path().string(), &picture, &error)) << error;
        const FloatImage levels = picture_levels(picture);
        const std::vector<uint16_t> pixels = picture_565(picture);
        size_t transparent = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(pixels[i] == 0, levels.transparent[i] != 0) << name << " pixel " << i;
            transparent += levels.transparent[i];
        }
        // Pictures drawn keyed or added have a transparent surround; the eyes
        // are drawn whole.
        if (name == "misojos3.recipe") {
            EXPECT_EQ(transparent, 0u);
        } else {
            EXPECT_GT(transparent, 0u) << name;
            // Integer arithmetic: of 1000 pixels, fewer than 900 may be transparent.
            EXPECT_LT(transparent, pixels.size() * 9 / 10) << name;   // a tenth at least is drawn
        }
    }
    // Also keeps the loop from passing on an empty directory. Adding or removing a recipe means
    // changing this count.
    EXPECT_EQ(pictures, 13);
}

TEST(ContentPictures, EyesUseAllThreeChannels) {
    Picture picture;
    std::string error;
    ASSERT_TRUE(load_picture_recipe(content_dir() + "/pictures/misojos3.recipe", &picture, &error)) << error;
    const std::vector<uint16_t> pixels = picture_565(picture);
    double sum[3] = {};
    // The averages are taken on the raw channel values, so red and blue are measured out of 31 and
    // green out of 63. A picture in a single tint, for example blue alone, would fail on the other
    // two.
    for (uint16_t p : pixels) sum[0] += p >> 11, sum[1] += (p >> 5) & 63, sum[2] += p & 31;
    const double n = double(pixels.size());
    EXPECT_GT(sum[0] / n, 4.0);    // red of 31
    EXPECT_GT(sum[1] / n, 6.0);    // green of 63
    EXPECT_GT(sum[2] / n, 3.0);    // blue of 31
}

// The coverage values of all pixels, each a fraction from 0 to 1, must add up to the area of the
// shape within one percent.
TEST(Canvas, CoverageOfShapesMatchesTheirArea) {
    struct Case {
        const char* what;
        std::vector<Contour> contours;
        bool even_odd;
        double area;
    };
    const float pi = 3.14159265f;
    // The expected areas: the ring is the outer circle less the inner, pi * (400 - 100), since
    // under the even-odd rule the doubly enclosed part is outside. The square from -10 to 10 keeps
    // only its 10 x 10 quarter on the canvas.
    const Case cases[] = {
        {"rect on half pixels", {rounded_rect_contour(10.5f, 20.25f, 30.f, 11.5f, 0)}, false, 30 * 11.5},
        {"circle", {ellipse_contour(50, 40, 20, 20, 0)}, false, pi * 400},
        {"ring (even-odd hole)", {ellipse_contour(50, 40, 20, 20, 0), ellipse_contour(50, 40, 10, 10, 0)}, true,
         pi * 300},
        {"clipped at the canvas edge", {rounded_rect_contour(-10, -10, 20, 20, 0)}, false, 100},
    };
    for (const Case& c : cases) {
        const Coverage cov = rasterise_contours(c.contours, c.even_odd, 100, 80);
        double sum = 0;
        for (float v : cov.value) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            sum += v;
        }
        EXPECT_NEAR(sum, c.area, c.area * 0.01) << c.what;
    }
}

TEST(Canvas, EdgesAreAntiAliased) {
    // A vertical edge at x = 10.25 covers three quarters of column 10.
    const Coverage cov = rasterise_contours({rounded_rect_contour(10.25f, 0, 20, 8, 0)}, false, 40, 8);
    // The result covers only the box around the shape, so the indices below count from column 10,
    // not from the canvas edge. They mean nothing unless this holds, hence the assertion.
    ASSERT_EQ(cov.x, 10);
    EXPECT_NEAR(cov.value[size_t(3) * cov.width + 0], 0.75f, 1e-4);
    EXPECT_NEAR(cov.value[size_t(3) * cov.width + 1], 1.0f, 1e-4);
}

TEST(PictureRecipe, ErrorsNameTheLineAndTheFault) {
    const struct {
        const char* recipe;
        const char* message;
    } cases[] = {
        {"circle 1 1 1\n", "t:1: the first command must be size"},
        {"size 0 10\n", "t:1: size must be whole numbers"},
        {"size 10 10\nsize 10 10\n", "t:2: size given twice"},
        {"size 8 8\n\n# note\nsolid 12345G\n", "t:4: expected a colour RRGGBB"},
        {"size 8 8\nwobble 3\n", "t:2: unknown command 'wobble'"},
        {"size 8 8\ncircle 1 1\n", "t:2: expected a number for the radius"},
        {"size 8 8\ncircle 1 1 2 7\n", "t:2: unexpected '7'"},
        {"size 8 8\ntext DejaVuSans 9 0 8 left \"AB\n", "t:2: unterminated quoted text"},
        {"size 8 8\ntext NoSuchFace 9 0 8 left \"AB\"\n", "t:2: cannot read the face"},
        {"size 8 8\npath L 1 1\n", "t:2: a path must begin with M"},
        {"size 8 8\nglow 0 1\n", "t:2: sigma must lie in 0..64"},
        {"# nothing\n", "t: no size given"},
    };
    for (const auto& c : cases) {
        Picture picture;
        std::string error;
        EXPECT_FALSE(render_picture_recipe(c.recipe, "t", &picture, &error)) << c.recipe;
        // Only the start of the message is compared, so its ending may carry further detail.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
    }
}

TEST(PictureRecipe, KeysDecideTransparency) {
    // Column 2 a quarter covered, columns 3 to 5 untouched.
    const char* body = "solid ff0000\nrect 0 0 2.25 4\n";
    // How many of the six columns of the first row come out as 0. With alpha, the quarter-covered
    // column 2 is dropped along with the untouched 3 to 5, giving 4; soft drops only the untouched
    // ones, giving 3; none keeps them all, so even untouched black is stored as a nonzero value.
    const struct {
        const char* key;
        int transparent_columns;   // of columns 0..5
    } cases[] = {{"alpha", 4}, {"soft", 3}, {"none", 0}};
    for (const auto& c : cases) {
        Picture picture;
        std::string error;
        ASSERT_TRUE(render_picture_recipe(std::string("size 6 4\nkey ") + c.key + "\ndither none\n" + body, "t",
                                          &picture, &error))
            << error;
        const std::vector<uint16_t> px = picture_565(picture);
        int zero = 0;
        for (int x = 0; x < 6; ++x) zero += px[size_t(x)] == 0;
        EXPECT_EQ(zero, c.transparent_columns) << c.key;
        EXPECT_EQ(px[0], 0xF800) << c.key;
    }
    // soft keeps the quarter-covered column, composited on black.
    Picture soft;
    std::string error;
    ASSERT_TRUE(render_picture_recipe(std::string("size 6 4\nkey soft\ndither none\n") + body, "t", &soft, &error));
    // A quarter of full red is 0.25 * 31 = 7.75, which rounds to 8 in the five red bits at the top
    // of the pixel.
    EXPECT_EQ(picture_565(soft)[2], uint16_t(8 << 11));
}

// Red rises from left to right and green from top to bottom, each over the full range. The
// constant blue of 127.3 falls between two 5-bit levels, at about 15.5, so the dithers have
// something to spread. Both sizes must be at least 2, or the division is by zero. The transparency
// mask is left empty for the caller to fill if it wants one.
FloatImage gradient(uint32_t w, uint32_t h) {
    FloatImage image;
    image.width = w, image.height = h;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            image.rgb.push_back(255.0f * float(x) / float(w - 1));
            image.rgb.push_back(255.0f * float(y) / float(h - 1));
            image.rgb.push_back(127.3f);
        }
    return image;
}

// Measures the error of each method on a gradient, after widening the 565 channels back to 8 bits.
// Transparent pixels must be exactly 0 and are left out of the error; all others must be nonzero.
TEST(Dither, EveryMethodStaysNearTheColourAndKeepsTheKeyRule) {
    FloatImage image = gradient(64, 48);
    image.transparent.assign(64 * 48, 0);
    for (uint32_t i = 0; i < 64; ++i) image.transparent[i] = 1;   // top row transparent
    // Column 5 of row 10, placed away from the transparent row. Its result is checked by the same
    // index below.
    for (int c = 0; c < 3; ++c) image.rgb[(64 * 10 + 5) * 3 + c] = 0;   // one opaque black pixel
    for (Dither d : {Dither::none, Dither::ordered, Dither::diffusion}) {
        const std::vector<uint16_t> px = dither_to_565(image, d);
        double mean_error = 0;
        float max_error = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            if (image.transparent[i]) {
                EXPECT_EQ(px[i], 0);
                continue;
            }
            ASSERT_NE(px[i], 0);
            const int got[3] = {widen_5(px[i] >> 11), widen_6((px[i] >> 5) & 63), widen_5(px[i] & 31)};
            for (int c = 0; c < 3; ++c) {
                const float e = std::fabs(float(got[c]) - image.rgb[i * 3 + c]);
                max_error = std::max(max_error, e);
                mean_error += e;
            }
        }
        mean_error /= double(px.size() * 3);
        EXPECT_EQ(px[64 * 10 + 5], opaque_black_565);
        // Diffusion adds the errors handed on by neighbours to its own rounding, so it may stray
        // by about two steps of 255 / 31, or 16.5. The other methods look at each pixel by itself
        // and stay within one.
        if (d == Dither::diffusion) EXPECT_LE(max_error, 16.5f);
        else EXPECT_LE(max_error, 8.5f);   // within one 5-bit step
        EXPECT_LT(mean_error, d == Dither::none ? 2.5 : 4.5);
    }
}

TEST(Dither, DitheringKeepsTheAverageColourOfAnArea) {
    // A flat level between two 5-bit steps: rounding alone is off by the full
    // distance, both dithers keep the average.
    FloatImage image;
    image.width = image.height = 32;
    image.rgb.assign(32 * 32 * 3, 100.0f);
    for (Dither d : {Dither::ordered, Dither::diffusion}) {
        const std::vector<uint16_t> px = dither_to_565(image, d);
        double red = 0;
        for (uint16_t p : px) red += widen_5(p >> 11);
        // The 5-bit levels 12 and 13 widen to 99 and 107, so a mix with about one pixel in eight
        // at the upper level averages 100.
        EXPECT_NEAR(red / px.size(), 100.0, 1.0);
    }
    const std::vector<uint16_t> plain = dither_to_565(image, Dither::none);
    // Level 100 is 12.16 in 5-bit steps and rounds to 12, which widens to 99 (12 * 8 + 3).
    EXPECT_EQ(widen_5(plain[0] >> 11), 99);
}

// Two calls on the same image must agree, so a dither may not carry state from one call to the
// next. The byte-identical archives that the forge tests demand depend on this.
TEST(Dither, IsDeterministic) {
    const FloatImage image = gradient(40, 30);
    EXPECT_EQ(dither_to_565(image, Dither::diffusion), dither_to_565(image, Dither::diffusion));
    EXPECT_EQ(dither_to_565(image, Dither::ordered), dither_to_565(image, Dither::ordered));
}

}  // namespace
