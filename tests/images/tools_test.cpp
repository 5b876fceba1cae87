// The content tools' writers, read back through the system's own binders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "formats/font.h"
#include "formats/image.h"
#include "tools/lib/dfn_write.h"
#include "tools/lib/dif_write.h"
#include "tools/lib/font_recipe.h"
#include "tools/lib/output_file.h"
#include "tools/lib/png_io.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps test programs that run at the same time from sharing files. Nothing is
// created here.
fs::path scratch(const char* name) {
    return fs::temp_directory_path() / ("zl_tools_" + std::to_string(::getpid()) + "_" + name);
}

TEST(DifWrite, EncodedPictureBindsWithItsPixels) {
    std::vector<uint16_t> pixels(7 * 3);
    // The sum passes 16 bits from i = 8 on, where 0xF800 + 0x918 = 0x10118 is kept as 0x0118. The
    // 21 values stay distinct, so a misplaced pixel shows up in the comparison.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(0xF800 + i * 0x123);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(dif_encode(pixels.data(), 7, 3, &bytes, &error)) << error;
    // A 42-byte header, then 7 * 3 pixels of two bytes each, which also makes 42.
    ASSERT_EQ(bytes.size(), 42u + 42u);
    EXPECT_EQ(bytes[38], 42);   // data size, informative
    ImageRecord* image = image_bind(bytes.data(), bytes.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 7u);
    EXPECT_EQ(image->height, 3u);
    EXPECT_EQ(std::vector<uint16_t>(image->pixels, image->pixels + 21), pixels);
    image_release(bytes.data());
}

TEST(DfnWrite, EncodedFontBindsWithEvenGlyphOffsets) {
    DfnFont font;
    font.author = "tester";
    font.height = 3;
    font.spacing = 2;
    // The pixel count has to be width times height: 3 * 3 = 9 here and 1 * 3 = 3 for 0xE9, a code
    // above 127 that would be negative in a signed char.
    font.glyphs[int('A')] = {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    font.glyphs[0xE9] = {1, {0xF800, 0x07E0, 0x001F}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(dfn_encode(font, &bytes, &error)) << error;
    FontRecord record{};
    ASSERT_EQ(font_bind(&record, bytes.data(), bytes.size()), 0);
    EXPECT_STREQ(record.author, "tester");
    EXPECT_EQ(font_height(&record), 3);
    EXPECT_EQ(font_spacing(&record), 2);
    EXPECT_EQ(record.widths[int('A')], 3);
    EXPECT_EQ(record.widths[int('B')], 0);
    for (int code : {int('A'), 0xE9}) {
        uint32_t offset = font_glyph_offset(&record, uint8_t(code));
        EXPECT_EQ(offset % 2, 0u);
        const uint8_t* glyph = record.base + offset;
        // Pixels are stored low byte first, so 0xF800 is the byte 0x00 and then 0xF8. Joining them
        // by hand keeps the check independent of the machine's byte order.
        for (size_t i = 0; i < font.glyphs[code].pixels.size(); ++i)
            EXPECT_EQ(glyph[2 * i] | glyph[2 * i + 1] << 8, font.glyphs[code].pixels[i]);
    }
    // Spacing goes between glyphs and not after the last one: 3 + 2 + 1 = 6, where a trailing gap
    // would give 8.
    EXPECT_EQ(text_width(&record, "A\xE9"), 3 + 2 + 1);
}

TEST(DfnWrite, RejectsWhatTheFormatCannotHold) {
    std::vector<uint8_t> bytes;
    std::string error;
    DfnFont long_author;
    long_author.author = std::string(21, 'x');
    EXPECT_FALSE(dfn_encode(long_author, &bytes, &error));
    EXPECT_NE(error.find("20 bytes"), std::string::npos);

    DfnFont short_glyph;
    short_glyph.height = 4;
    // Two columns by four rows need 8 pixels and only 3 are given. The message names the glyph by
    // its code, and 'x' is 120.
    short_glyph.glyphs[int('x')] = {2, {1, 2, 3}};
    EXPECT_FALSE(dfn_encode(short_glyph, &bytes, &error));
    EXPECT_NE(error.find("glyph 120"), std::string::npos);
}

TEST(PngIo, RoundTripAndErrors) {
    RgbaImage image;
    image.width = 5;
    image.height = 2;
    // Red, green and alpha change from pixel to pixel, so mixed-up channels are caught. The first
    // pixel has alpha 0 but colour 0, 255, 7, which must survive: transparent pixels keep their
    // colour.
    for (int i = 0; i < 10; ++i) image.pixels.insert(image.pixels.end(), {uint8_t(i * 25), uint8_t(255 - i), 7, uint8_t(i * 20)});
    fs::path path = scratch("round.png");
    std::string error;
    ASSERT_TRUE(png_write(path.string(), image, &error)) << error;
    RgbaImage back;
    ASSERT_TRUE(png_read(path.string(), &back, &error)) << error;
    EXPECT_EQ(back.width, 5u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.pixels, image.pixels);

    // A file that is not a PNG is refused with a message naming it.
    std::string not_png = scratch("not.png").string();
    ASSERT_TRUE(write_output_file(not_png, {'h', 'e', 'l', 'l', 'o'}, &error));
    EXPECT_FALSE(png_read(not_png, &back, &error));
    EXPECT_NE(error.find(not_png), std::string::npos);

    // A picture whose pixel buffer does not match its size writes nothing.
    RgbaImage broken = image;
    broken.pixels.pop_back();
    fs::path broken_path = scratch("broken.png");
    EXPECT_FALSE(png_write(broken_path.string(), broken, &error));
    EXPECT_FALSE(fs::exists(broken_path));
    EXPECT_FALSE(png_write((scratch("no_dir") / "x.png").string(), image, &error));
    fs::remove(path);
    fs::remove(not_png);
}

TEST(PngIo, Rgb565WideningRoundTripsEveryValue) {
    std::vector<uint16_t> all(65536);
    // Each pixel's index is also its value, so in the widened image colour n starts at byte 4 * n.
    for (uint32_t i = 0; i < 65536; ++i) all[i] = uint16_t(i);
    RgbaImage image = rgba_from_565(all.data(), 256, 256);
    // Red 31 of 31 must widen to the full 255, not to 31 * 8 = 248.
    EXPECT_EQ(image.pixels[4 * 0xFFFF], 255);
    EXPECT_EQ(image.pixels[4 * 0xF800], 255);
    EXPECT_EQ(image.pixels[4 * 0xF800 + 1], 0);
    EXPECT_EQ(rgb565_from_rgba(image), all);
}

TEST(OutputFile, FailedWriteKeepsTheOldFile) {
    fs::path dir = scratch("keep");
    fs::create_directories(dir);
    fs::path target = dir / "font.dfn";
    std::string error;
    ASSERT_TRUE(write_output_file(target.string(), {1, 2, 3}, &error));
    // Without write permission on the directory no entry can be created, renamed or removed in it,
    // while the old file's own mode is unchanged. A writer that opened the target in place could
    // still wipe the old bytes.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    bool wrote = write_output_file(target.string(), {9, 9}, &error);
    // Permissions come back before any check, because a failed ASSERT leaves the test at once and
    // a read-only directory cannot be emptied.
    fs::permissions(dir, fs::perms::owner_all);
    if (::geteuid() != 0) {   // root may write into the read-only directory
        EXPECT_FALSE(wrote);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(read_input_file(target.string(), &bytes, &error));
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    }
    // Only font.dfn may be left: neither the good write nor the refused one leaves a temporary
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(FontRecipe, ParsesSettingsAndReportsBadLines) {
    FontRasterSettings settings;
    std::string error;
    // Covers comments on their own line and after a value, colours as six bare hex digits, ranges
    // kept in order, and an author whose outer spaces are trimmed while the inner one stays.
    ASSERT_TRUE(parse_font_recipe("# x\nface /f.ttf\nsize 17  # px\nheight 22\nspacing 3\n"
                                  "top FFE080\nbottom 102030\nrange 32 126\nrange 160 255\n"
                                  "edges 96 128\nauthor  the crew  \n",
                                  "r", &settings, &error))
        << error;
    EXPECT_EQ(settings.face_path, "/f.ttf");
    EXPECT_EQ(settings.pixel_size, 17u);
    EXPECT_EQ(settings.height, 22);
    EXPECT_EQ(settings.spacing, 3);
    EXPECT_EQ(settings.top_colour, 0xFFE080u);
    EXPECT_EQ(settings.bottom_colour, 0x102030u);
    EXPECT_EQ(settings.ranges, (std::vector<std::pair<int, int>>{{32, 126}, {160, 255}}));
    EXPECT_EQ(settings.author, "the crew");
    EXPECT_EQ(settings.edge_low, 96);
    EXPECT_EQ(settings.edge_high, 128);

    // Each entry holds one defect, often just past a limit: height 256, code 256, edge 256, an
    // author of 21 bytes. The last has no face line and must fail even though settings already
    // received a path from the good recipe above.
    const char* bad[] = {
        "face /f.ttf\nsize 0\n",          "face /f.ttf\nsize 12px\n",
        "face /f.ttf\nheight 256\n",      "face /f.ttf\ntop FFE08\n",
        "face /f.ttf\nbottom GGGGGG\n",   "face /f.ttf\nrange 126 32\n",
        "face /f.ttf\nrange 0 256\n",     "face /f.ttf\nrange 1\n",
        "face /f.ttf\ncolour red\n",      "face /f.ttf\nauthor 123456789012345678901\n",
        "face /f.ttf\nedges 128 96\n",  "face /f.ttf\nedges 0 256\n",
        "face /f.ttf\nedges 10\n",       "size 12\n",
    };
    for (const char* text : bad) {
        error.clear();
        EXPECT_FALSE(parse_font_recipe(text, "recipe.txt", &settings, &error)) << text;
        EXPECT_EQ(error.rfind("recipe.txt:", 0), 0u) << error;
    }
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(build_default_font("/no/such/recipe", &bytes, &error));
    EXPECT_NE(error.find("/no/such/recipe"), std::string::npos);
}

// Narrow edge levels leave glyphs with (almost) no faint fringe: every pixel
// either off or at the gradient's full colour when the levels are one apart.
TEST(FontRaster, EdgeLevelsSharpenTheAntiAliasing) {
    FontRasterSettings settings;
    settings.face_path = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    settings.pixel_size = 15;
    std::string error;
    const auto levels = [&](uint8_t low, uint8_t high) {
        settings.edge_low = low;
        settings.edge_high = high;
        DfnFont font;
        // EXPECT and not ASSERT, since a failed ASSERT returns without a value and this lambda
        // returns a pair.
        EXPECT_TRUE(rasterise_font(settings, &font, &error)) << error;
        size_t partial = 0, solid = 0;
        // Full colour is counted as 0xFFFF, which relies on the default gradient being white from
        // top to bottom; with other colours solid pixels would count as partial. Zero pixels count
        // as neither.
        for (const DfnGlyph& glyph : font.glyphs)
            for (uint16_t p : glyph.pixels) p == 0xFFFF ? ++solid : p != 0 ? ++partial : 0;
        return std::pair{partial, solid};
    };
    const auto [smooth_partial, smooth_solid] = levels(0, 255);
    const auto [crisp_partial, crisp_solid] = levels(127, 128);
    EXPECT_GT(smooth_partial, smooth_solid / 4);
    EXPECT_EQ(crisp_partial, 0u);
    // Pixels that were partial with the wide levels turn solid with the narrow ones, so the solid
    // count has to rise.
    EXPECT_GT(crisp_solid, smooth_solid);
    // Equal levels leave no span between off and full, so low must be strictly below high.
    settings.edge_low = settings.edge_high = 100;
    DfnFont font;
    EXPECT_FALSE(rasterise_font(settings, &font, &error));
    EXPECT_NE(error.find("edge levels"), std::string::npos) << error;
}

TEST(FontRaster, MissingOrUnusableFaceIsAnError) {
    FontRasterSettings settings;
    std::vector<uint8_t> bytes;
    std::string error;
    settings.face_path = "/no/such/face.ttf";
    EXPECT_FALSE(rasterise_font_dfn(settings, &bytes, &error));
    EXPECT_NE(error.find("/no/such/face.ttf"), std::string::npos);

    // This path does open, so the refusal has to come from the contents and not from a missing
    // file.
    settings.face_path = ZL_SOURCE_DIR "/content/fonts/font22.recipe";   // not a face
    EXPECT_FALSE(rasterise_font_dfn(settings, &bytes, &error));
    EXPECT_NE(error.find("not a TrueType/OpenType face"), std::string::npos) << error;

    settings.face_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    settings.pixel_size = 40;
    settings.height = 20;
    EXPECT_FALSE(rasterise_font_dfn(settings, &bytes, &error));
    EXPECT_NE(error.find("rows"), std::string::npos);
}

}  // namespace
