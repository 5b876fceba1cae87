// Text modes through the video BIOS: scan-line choice, font loads, rows, and
// the ROM font's block and shade characters.
#include <gtest/gtest.h>

#include "machine/bios_video.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/rom_font.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace {

// The BIOS and VGA states are global, so each test starts from reset video hardware.
class BiosText : public ::testing::Test {
protected:
    void SetUp() override { video_hardware_reset(); }
};

TEST_F(BiosText, FontLoadsGiveTwentyFiveTwentyEightAndFiftyRows) {
    struct Case { uint16_t font_call; int rows; int height; };
    const Case cases[] = {{0, 25, 16}, {0x1111, 28, 14}, {0x1112, 50, 8}, {0x1114, 25, 16}};
    for (const Case& c : cases) {
        // Selects 400 scan lines for the mode set that follows, so rows are 400 divided by the
        // font height: 400 / 16 = 25, 400 / 14 = 28 and 400 / 8 = 50. Case 0 loads no font and
        // checks the mode set's own.
        video_bios(0x1202, 0x30);
        video_bios(0x0003);
        if (c.font_call) video_bios(c.font_call, 0x00);
        EXPECT_EQ(video_bios_state.rows, c.rows) << std::hex << c.font_call;
        // The low five bits of CRTC register 9 hold the character height less one.
        EXPECT_EQ((vga_state.crtc[9] & 0x1F) + 1, c.height);
        EXPECT_EQ(dos_pointer(0x484)[0], c.rows - 1);   // BIOS data area
        EXPECT_EQ(dos_pointer(0x485)[0], c.height);
        // Block 0 of plane 2 holds the font of that height: the full block's
        // last line is lit, the line after it is not.
        EXPECT_EQ(vga_state.planes[2][219 * 32 + c.height - 1], 0xFF);
        // Each character has 32 bytes in plane 2, so the byte after a shorter glyph is still its
        // own. At height 32 it would be the first line of character 220.
        if (c.height < 32) {
            EXPECT_EQ(vga_state.planes[2][219 * 32 + c.height], 0x00);
        }
    }
}

TEST_F(BiosText, ScanLineSelectionAppliesAtTheNextModeSet) {
    // 0x12 in the low byte is the BIOS's sign that the call is supported. 0x1201 asks for 350
    // lines, which gives 25 rows of 14.
    EXPECT_EQ(video_bios(0x1201, 0x30) & 0xFF, 0x12);
    EXPECT_EQ((vga_state.crtc[9] & 0x1F) + 1, 16);   // not yet
    video_bios(0x0003);
    EXPECT_EQ(video_bios_state.rows, 25);
    EXPECT_EQ((vga_state.crtc[9] & 0x1F) + 1, 14);
    ScanoutPicture p;
    scanout_picture(p);
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 350);
    video_bios(0x1202, 0x30);
    video_bios(0x0003);
    video_bios(0x1112, 0x00);
    scanout_picture(p);
    EXPECT_EQ(p.height, 400);
    EXPECT_EQ(p.height / 8, 50);
}

TEST_F(BiosText, ModeSetClearsTextMemoryUnlessBitSevenAsksToKeepIt) {
    uint8_t* text = dos_pointer(text_memory_address);
    text[0] = 'Z';
    // 0x83 is mode 3 with bit 7 set.
    video_bios(0x0083);
    EXPECT_EQ(text[0], 'Z');
    video_bios(0x0003);
    EXPECT_EQ(text[0], 0x20);
    EXPECT_EQ(text[1], 0x07);
    // Cell 0x3FFF is the last of 16384, so the clear must cover the whole 32 KB and not only the
    // visible page.
    EXPECT_EQ(text[2 * 0x3FFF + 1], 0x07);
}

TEST_F(BiosText, FontLoadsAreIgnoredInGraphicsModes) {
    video_bios(0x0013);
    video_bios(0x1112, 0x00);
    // 0x41 is mode 13h's own value, two scan lines a row; an 8-line font load would have put 7 in
    // the low bits.
    EXPECT_EQ(vga_state.crtc[9], 0x41);
}

TEST_F(BiosText, ShadeAndBlockCharactersHaveThePcDotPatterns) {
    for (int h : {8, 14, 16}) {
        const uint8_t* f = rom_font(h);
        ASSERT_NE(f, nullptr);
        // The patterns depend only on whether the line is odd or even, so they are the same at
        // every height. The shades light 2, 4 and 6 of 8 dots.
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(f[176 * h + y], (y & 1) ? 0x88 : 0x22);
            EXPECT_EQ(f[177 * h + y], (y & 1) ? 0xAA : 0x55);
            EXPECT_EQ(f[178 * h + y], (y & 1) ? 0x77 : 0xDD);
            EXPECT_EQ(f[219 * h + y], 0xFF);
        }
    }
    // A height without a ROM font gives null, not the nearest size.
    EXPECT_EQ(rom_font(12), nullptr);
}

TEST_F(BiosText, PrintableCharactersAreDrawnAndDistinct) {
    const uint8_t* f = rom_font(16);
    for (int c = 33; c < 127; ++c) {
        int dots = 0;
        for (int y = 0; y < 16; ++y) dots += __builtin_popcount(f[c * 16 + y]);
        EXPECT_GT(dots, 2) << char(c);
        // Comparing only with earlier characters covers each pair once.
        for (int d = 33; d < c; ++d)
            EXPECT_NE(0, memcmp(f + c * 16, f + d * 16, 16)) << char(c) << " looks like " << char(d);
    }
    // The space is left out of the loop above because it must have no dots at all.
    for (int y = 0; y < 16; ++y) EXPECT_EQ(f[' ' * 16 + y], 0);
}

}  // namespace
