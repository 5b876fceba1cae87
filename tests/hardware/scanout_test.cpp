// Scan-out pictures of small known hardware states, the Hercules card's
// ports and banks, and the monitor hook.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/bios_video.h"
#include "machine/cpu.h"
#include "machine/hercules.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/scanout.h"
#include "machine/vesa.h"
#include "machine/vga.h"

namespace {

class Scanout : public ::testing::Test {
protected:
    void SetUp() override { video_hardware_reset(); }
    void TearDown() override { video_hardware_reset(); }
    ScanoutPicture p;
    uint32_t at(int x, int y) const { return p.pixels[static_cast<size_t>(y) * p.width + x]; }
};

uint16_t vbe_set(uint16_t bx) {
    RealModeRegisters r{};
    r.eax = 0x4F02;
    r.ebx = bx;
    video_bios_call(r);
    return static_cast<uint16_t>(r.eax);
}

TEST_F(Scanout, VbeSixteenBitModeShowsTheFrameBufferInRgb565) {
    ASSERT_EQ(vbe_set(0x4133), 0x004F);   // 320 x 400 x 16
    auto* lfb = reinterpret_cast<uint16_t*>(vbe_state.frame_buffer);
    lfb[0] = 0xF800;
    lfb[1] = 0x07E0;
    lfb[320 * 399 + 319] = 0x001F;
    lfb[5] = 0xFFFF;
    scanout_picture(p);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 400);
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(1, 0), 0x00FF00u);
    EXPECT_EQ(at(319, 399), 0x0000FFu);
    EXPECT_EQ(at(5, 0), 0xFFFFFFu);
    EXPECT_EQ(at(2, 0), 0u);
}

// Every 16-bit value, each channel widened by repeating its top bits, into a
// picture that held an earlier, different scan-out.
TEST_F(Scanout, VbeSixteenBitModeWidensEveryValue) {
    scanout_picture(p);   // the text screen of the power-on state
    ASSERT_EQ(vbe_set(0x4133), 0x004F);
    auto* lfb = reinterpret_cast<uint16_t*>(vbe_state.frame_buffer);
    for (uint32_t i = 0; i < 320u * 400u; ++i) lfb[i] = static_cast<uint16_t>(i * 40503u);
    scanout_picture(p);
    ASSERT_EQ(p.pixels.size(), 320u * 400u);
    for (uint32_t i = 0; i < 320u * 400u; ++i) {
        const uint32_t v = lfb[i], r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        const uint32_t want = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
        ASSERT_EQ(p.pixels[i], want) << std::hex << v << " at " << std::dec << i;
    }
}

TEST_F(Scanout, VbeEightBitModeGoesThroughTheDac) {
    ASSERT_EQ(vbe_set(0x4130), 0x004F);   // 320 x 200 x 8, default palette
    vbe_state.frame_buffer[0] = 15;
    vbe_state.frame_buffer[320 + 1] = 200;
    port_out(0x3C8, 200);
    port_out(0x3C9, 63);
    port_out(0x3C9, 32);
    port_out(0x3C9, 0);
    scanout_picture(p);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 200);
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(1, 1), 0xFF8200u);   // 6-bit levels widened: 32 -> 0x82
    EXPECT_EQ(at(1, 0), 0u);
}

TEST_F(Scanout, UnchainedFourHundredLineModeReadsEvenAddressesOfEachLine) {
    // The system's 400-line set-up: mode 13h unchained, one scan line per row,
    // no double-word addressing, word mode kept.
    video_bios(0x0013);
    vga_state.sequencer[4] = (vga_state.sequencer[4] & ~0x08) | 0x04;
    vga_state.graphics[5] &= ~0x10;
    vga_state.graphics[6] &= ~0x02;
    vga_state.crtc[9] &= 0xE0;
    vga_state.crtc[0x14] &= ~0x40;
    port_out(0x3C8, 31);
    for (uint8_t v : {62, 0, 0}) port_out(0x3C9, v);
    port_out(0x3C8, 95);
    for (uint8_t v : {0, 63, 0}) port_out(0x3C9, v);
    // Pixel x of line n is plane x mod 4 at 160 n + 2 (x div 4).
    port_out16(0x3C4, 0x0202);   // plane 1
    vga_store(160 * 0 + 2 * 0, 31);
    vga_store(160 * 399 + 2 * 79, 95);
    vga_store(160 * 2 + 1, 31);  // odd address: never shown
    scanout_picture(p);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 400);
    EXPECT_EQ(at(1, 0), 0xFB0000u);   // 62 widened to 8 bits
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(317, 399), 0x00FF00u);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(at(x, 2), 0u) << x;
    EXPECT_EQ(at(1, 1), 0u) << "each line shows its own memory line";

    // In mode 13h itself every row is doubled and pixels are chained.
    video_bios(0x0013);
    vga_store(320 * 10 + 7, 15);
    scanout_picture(p);
    EXPECT_EQ(p.height, 400);
    EXPECT_EQ(at(7, 20), 0xFFFFFFu);
    EXPECT_EQ(at(7, 21), 0xFFFFFFu);
    EXPECT_EQ(at(7, 22), 0u);
    EXPECT_EQ(at(6, 20), 0u);
}

TEST_F(Scanout, TextScreenDrawsCellsWithTheFontAndAttributeColours) {
    video_bios(0x1202, 0x30);
    video_bios(0x0003);
    video_bios(0x1112, 0x00);   // 80 x 50, 8 lines a cell
    uint8_t* text = dos_pointer(text_memory_address);
    text[0] = 219;   // full block, bright white on black
    text[1] = 0x0F;
    text[2] = 176;   // light shade, red on blue
    text[3] = 0x14;
    text[2 * (80 * 49 + 79)] = 219;
    text[2 * (80 * 49 + 79) + 1] = 0x06;   // brown
    scanout_picture(p);
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 400);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;   // the block fills 9 dots
    EXPECT_EQ(at(0, 8), 0u) << "row 1 is blank";
    // Light shade line 0 is 0x22: dots 2 and 6 in the foreground.
    const uint32_t red = 0xAA0000u, blue = 0x0000AAu;
    const uint32_t expected[9] = {blue, blue, red, blue, blue, blue, red, blue, blue};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(at(9 + x, 0), expected[x]) << x;
    EXPECT_EQ(at(9 + 0, 1), red);   // line 1 is 0x88
    EXPECT_EQ(at(719, 399), 0xAA5500u);
}

TEST_F(Scanout, HerculesPortsBanksAndPicture) {
    port_out(0x3BF, 0x03);
    port_out(0x3B8, 0x02);
    const uint8_t graphics[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
    for (int n = 0; n < 12; ++n) port_out16(0x3B4, static_cast<uint16_t>(n | (graphics[n] << 8)));
    EXPECT_EQ(hercules_state.crtc[1], 0x2D);
    port_out(0x3B4, 6);
    EXPECT_EQ(port_in(0x3B5), 0x57);
    EXPECT_FALSE(hercules_graphics_shown()) << "display still off";
    port_out(0x3B8, 0x0A);
    ASSERT_TRUE(hercules_graphics_shown());
    EXPECT_EQ(scanout_source(), ScanoutSource::hercules);

    uint8_t* memory = dos_pointer(hercules_memory_address);
    std::memset(memory, 0, 0x8000);
    memory[0] = 0x80;                  // line 0, dot 0
    memory[0x2000 + 90] = 0x01;        // bank 1, line 5, dot 7
    memory[0x6000 + 90 * 86 + 89] = 0x01;   // line 347, dot 719
    scanout_picture(p);
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 348);
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(1, 0), 0u);
    EXPECT_EQ(at(7, 5), 0xFFFFFFu);
    EXPECT_EQ(at(719, 347), 0xFFFFFFu);
    EXPECT_EQ(at(0, 1), 0u);

    // Without the configuration switch graphics cannot be selected.
    hercules_reset();
    port_out(0x3B8, 0x0A);
    EXPECT_FALSE(hercules_graphics_shown());
    // A VGA mode set makes the VGA the shown card again.
    port_out(0x3BF, 0x01);
    port_out(0x3B8, 0x0A);
    video_bios(0x0003);
    EXPECT_EQ(scanout_source(), ScanoutSource::vga);
}

TEST_F(Scanout, NothingNewSetUpKeepsThePreviousPicture) {
    video_bios(0x0003);
    uint8_t* text = dos_pointer(text_memory_address);
    text[0] = 'A';
    scanout_picture(p);
    const auto before = p.pixels;
    ScanoutPicture again;
    scanout_picture(again);
    EXPECT_EQ(again.pixels, before);
    EXPECT_NE(std::count(before.begin(), before.begin() + 9, 0xAAAAAAu), 0);
}

TEST_F(Scanout, MonitorRefreshesFromTheServicePoint) {
    video_hardware_attach();
    const uint32_t before = monitor_refresh_count();
    for (int i = 0; i < 200; ++i) service_point(ServicePoint::frame);
    EXPECT_GT(monitor_refresh_count(), before);
}

}  // namespace
