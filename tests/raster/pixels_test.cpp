// Pixel packing, the red/blue exchange and the colour tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "raster/palette.h"
#include "raster/pixels.h"

namespace {

// Pins colour packing, level dimming and red/blue swapping with worked values, then checks the
// palette tables through the same packer. Palette bytes go in, and the tables must match what
// pack_rgb565 gives for levels scaled by 4 or dimmed. The packer drops low bits, so 252 is already
// full white while 248 loses one green step.
TEST(Pixels, PackRgb565WorkedValues) {
    struct Case { uint32_t r, g, b; uint16_t expected; };
    const Case cases[] = {
        {255, 255, 255, 0xFFFF}, {255, 0, 0, 0xF800}, {0, 255, 0, 0x07E0},
        {0, 0, 255, 0x001F},     {64, 0, 0, 0x4000},  {252, 252, 252, 0xFFFF},
        {248, 248, 248, 0xFFDF}, {7, 3, 7, 0x0000},   {0x18, 0x24, 0x30, 0x1926},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pack_rgb565(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
}

// Higher bits are dropped before packing, so 0x180 counts as 0x80 and gives 0x8410. Level 4
// reaches only green, whose field keeps one bit more than red and blue.
TEST(Pixels, PackGreyUsesOnlyTheLowByte) {
    struct Case { uint32_t level; uint16_t expected; };
    const Case cases[] = {{255, 0xFFFF}, {128, 0x8410}, {4, 0x0020}, {0, 0x0000},
                          {0x180, 0x8410}, {0xFFFFFF04, 0x0020}};
    for (const Case& c : cases) EXPECT_EQ(pack_grey565(c.level), c.expected) << c.level;
}

// The values fit level squared over 64, rounded down, then times 4: 63 gives 62 and so 248, while
// 7 gives 0. The level loses its high bits before squaring, or 319 would not give 248.
TEST(Pixels, DimLevelFollowsTheSquareLaw) {
    struct Case { uint32_t level, expected; };
    const Case cases[] = {{63, 248}, {32, 64}, {16, 16}, {8, 4}, {64, 0 /* 256 cut to 8 bits */},
                          {0x100 + 63, 248}};
    for (const Case& c : cases) EXPECT_EQ(dim_level(c.level), c.expected) << c.level;
    for (uint32_t level = 0; level < 8; ++level) EXPECT_EQ(dim_level(level), 0u) << level;
}

// Runs over every 16-bit value. In 0x8841 red 17 and blue 1 trade places around an unchanged
// 0x0040, giving 0x0851.
TEST(Pixels, SwapRedBlueExchangesFieldsAndIsItsOwnInverse) {
    std::vector<uint16_t> all(65536);
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i);
    std::vector<uint16_t> swapped = all;
    swap_red_blue_565(swapped.data(), static_cast<uint32_t>(swapped.size()));
    EXPECT_EQ(swapped[0xF800], 0x001F);
    EXPECT_EQ(swapped[0x001F], 0xF800);
    EXPECT_EQ(swapped[0x07E0], 0x07E0);
    EXPECT_EQ(swapped[0x8841], 0x0851);
    for (uint32_t i = 0; i < all.size(); ++i) ASSERT_EQ(swapped[i] & 0x07E0, all[i] & 0x07E0) << i;
    swap_red_blue_565(swapped.data(), static_cast<uint32_t>(swapped.size()));
    EXPECT_EQ(swapped, all);

    uint16_t untouched = 0xF800;
    swap_red_blue_565(&untouched, 0);
    EXPECT_EQ(untouched, 0xF800);
}

// The count is in three-byte entries, so 2 covers the first six bytes.
TEST(Pixels, SwapRedBluePaletteExchangesOuterBytesOnly) {
    uint8_t entries[] = {1, 2, 3, 10, 20, 30, 7, 7, 7};
    swap_red_blue_palette(entries, 2);
    const uint8_t expected[] = {3, 2, 1, 30, 20, 10, 7, 7, 7};
    EXPECT_EQ(0, memcmp(entries, expected, sizeof expected));
}

TEST(Palette, TablesFromPaletteFile) {
    std::array<uint8_t, palette_file_size> file{};
    const uint8_t entries[][3] = {{63, 63, 63}, {7, 5, 0}, {32, 16, 8}, {63, 0, 0}, {0, 0, 63}};
    for (size_t i = 0; i < std::size(entries); ++i)
        for (int c = 0; c < 3; ++c) file[3 * i + c] = entries[i][c];
    // Out-of-range levels wrap when multiplied by 4.
    file[3 * 255] = 0x41;
    const auto original = file;
    build_palette_tables(file.data());
    EXPECT_EQ(file, original);

    EXPECT_EQ(palette_bright[0], 0xFFFF);
    // Dimming turns 63 into 248, not 252, so green packs to 62 and the dim white is 0xFFDF.
    EXPECT_EQ(palette_dim[0], 0xFFDF);
    EXPECT_EQ(palette_bright[1], pack_rgb565(28, 20, 0));
    EXPECT_EQ(palette_dim[1], 0x0000);
    EXPECT_EQ(palette_bright[2], pack_rgb565(128, 64, 32));
    EXPECT_EQ(palette_dim[2], pack_rgb565(64, 16, 4));
    EXPECT_EQ(palette_bright[3], 0xF800);
    EXPECT_EQ(palette_dim[4], pack_rgb565(0, 0, 248));
    // 0x41 times 4 is 0x104, and its low byte 4 is what gets packed.
    EXPECT_EQ(palette_bright[255], pack_rgb565(4, 0, 0));
    EXPECT_EQ(palette_bright[100], 0x0000);
    EXPECT_EQ(palette_dim[100], 0x0000);
}

}  // namespace
