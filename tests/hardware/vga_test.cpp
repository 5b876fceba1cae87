// VGA registers, write paths, DAC and the mode-13h set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/cpu_features.h"
#include "machine/bios_video.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "machine/scanout.h"
#include "machine/vga.h"
#include "machine/vga_even_bytes.h"
#include "machine/vga_read.h"

namespace {

// Programs the VGA through its ports and the BIOS mode set, then checks the registers, planes and
// palette in vga_state or reads them back. Where a stored byte lands depends on the memory mode
// and map mask in force, so tests of the write paths set these first. Bulk stores are measured
// against the same bytes stored singly. The even-byte loops work on plain memory and so need no
// fixture.
class Vga : public ::testing::Test {
protected:
    void SetUp() override { video_hardware_reset(); }
};

// Leaves the index register pointing at the register just read, so a later write to the data port
// would land there.
uint8_t read_indexed(uint16_t port, uint8_t index) {
    port_out(port, index);
    return port_in(static_cast<uint16_t>(port + 1));
}

TEST_F(Vga, IndexedRegistersReadBackAndWordWritesReachTheDataPort) {
    struct Case { uint16_t port; uint8_t index; uint8_t value; };
    const Case cases[] = {{0x3C4, 2, 0x05}, {0x3C4, 4, 0x06}, {0x3CE, 5, 0x40}, {0x3CE, 8, 0x3C},
                          {0x3D4, 0x13, 0x50}, {0x3D4, 0x14, 0x00}, {0x3D4, 0x17, 0xE3}};
    for (const Case& c : cases) {
        // The low byte goes to the index port and the high byte to the data port after it: index 2
        // with value 5 is 0x0502.
        port_out16(c.port, static_cast<uint16_t>(c.index | (c.value << 8)));
        EXPECT_EQ(port_in(c.port), c.index) << std::hex << c.port;
        EXPECT_EQ(read_indexed(c.port, c.index), c.value) << std::hex << c.port << " " << int(c.index);
    }
    EXPECT_EQ(vga_state.sequencer[2], 0x05);
    EXPECT_EQ(vga_state.crtc[0x13], 0x50);
}

TEST_F(Vga, CrtcProtectBitGuardsRegistersZeroToSeven) {
    video_bios(0x0013);
    ASSERT_TRUE(vga_state.crtc[0x11] & 0x80);   // mode 13h leaves them protected
    const uint8_t before = vga_state.crtc[1];
    // Index 1, value 0x20. The write must be dropped without any sign, so the old value is
    // compared.
    port_out16(0x3D4, 0x2001);
    EXPECT_EQ(read_indexed(0x3D4, 1), before);
    port_out16(0x3D4, 0x0009);                 // register 9 is not protected
    EXPECT_EQ(read_indexed(0x3D4, 9), 0x00);
    // Register 0x11 lies outside the range it guards, so it can always be written; 0x0E has bit 7
    // clear.
    port_out16(0x3D4, 0x0E11);                 // clear the protection
    port_out16(0x3D4, 0x2001);
    EXPECT_EQ(read_indexed(0x3D4, 1), 0x20);
}

TEST_F(Vga, Mode13hSetUpIsChainedAndDoubleScanned) {
    video_bios(0x0013);
    // Bit 3 of the memory mode is the chain-four bit.
    EXPECT_EQ(read_indexed(0x3C4, 4), 0x0E);
    EXPECT_EQ(read_indexed(0x3C4, 2), 0x0F);
    EXPECT_EQ(read_indexed(0x3CE, 5), 0x40);
    EXPECT_EQ(read_indexed(0x3CE, 6), 0x05);
    // The low five bits hold the number of repeats of each row. The value 1 shows each twice, so
    // 200 rows fill 400 scan lines.
    EXPECT_EQ(read_indexed(0x3D4, 9), 0x41);
    EXPECT_EQ(read_indexed(0x3D4, 0x13), 40);
    EXPECT_EQ(read_indexed(0x3D4, 0x14), 0x40);
    EXPECT_EQ(read_indexed(0x3D4, 0x17), 0xA3);
    // The miscellaneous output register is written at 0x3C2 but read at 0x3CC.
    EXPECT_EQ(port_in(0x3CC), 0x63);
    // Default palette: colour 15 is white, 1 is blue.
    EXPECT_EQ(vga_state.dac[15][0], 63);
    // DAC levels have six bits, so 63 is full brightness and 42 about two thirds.
    EXPECT_EQ(vga_state.dac[15][2], 63);
    EXPECT_EQ(vga_state.dac[1][0], 0);
    EXPECT_EQ(vga_state.dac[1][2], 42);
}

TEST_F(Vga, ChainFourSpreadsBytesOverPlanesAndUnchainedUsesTheMapMask) {
    video_bios(0x0013);
    for (uint32_t i = 0; i < 8; ++i) vga_store(100 + i, static_cast<uint8_t>(i + 1));
    // Address bits 0-1 pick the plane; the plane address keeps the rest.
    EXPECT_EQ(vga_state.planes[0][100], 1);
    // Address 101 has low bits 1, which pick plane 1, and 101 with those bits cleared is 100.
    // Likewise 107 goes to plane 3 at 104.
    EXPECT_EQ(vga_state.planes[1][100], 2);
    EXPECT_EQ(vga_state.planes[3][104], 8);
    uint8_t screen[64000];
    // Reading the screen must undo the spreading and return the bytes in the order they were
    // stored.
    read_vga_screen(screen);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(screen[100 + i], i + 1);

    // Unchained: every plane in the mask takes the byte at the same address.
    port_out16(0x3C4, 0x0604);
    port_out16(0x3C4, 0x0502);   // planes 0 and 2
    vga_store(7, 0xAB);
    EXPECT_EQ(vga_state.planes[0][7], 0xAB);
    EXPECT_EQ(vga_state.planes[1][7], 0x00);
    EXPECT_EQ(vga_state.planes[2][7], 0xAB);
    EXPECT_EQ(vga_state.planes[3][7], 0x00);
    port_out16(0x3C4, 0x0F02);
    // A length of 0xFFFF covers addresses 0 to 0xFFFE.
    vga_fill(0, 0x11, 0xFFFF);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(vga_state.planes[p][0xFFFE], 0x11);
        EXPECT_EQ(vga_state.planes[p][0xFFFF], 0x00) << "the last byte stays";
    }
    // Reads take the plane of the read map select.
    vga_state.planes[3][20] = 0x5A;
    // Read map select 3, then graphics mode 0, so that a load returns the plane's byte and not a
    // colour comparison.
    port_out16(0x3CE, 0x0304);
    port_out16(0x3CE, 0x0005);
    EXPECT_EQ(vga_load(20), 0x5A);
    // Outside the 64 KB window nothing is stored.
    vga_store(0x10000, 1);
    // Only the 16 bytes from 0xFFF0 to 0xFFFF fit; the other 84 are dropped.
    vga_fill(0xFFF0, 0x22, 100);
    EXPECT_EQ(vga_state.planes[0][0xFFFF], 0x22);
}

TEST_F(Vga, DacWritesAndReadsAutoIncrementWithSixBitLevels) {
    port_out(0x3C8, 254);
    const uint8_t levels[] = {63, 32, 0, 0xFF, 1, 2};
    // Six levels make two triples, for entries 254 and 255. The 0xFF keeps just its low six bits
    // and becomes 0x3F.
    for (uint8_t l : levels) port_out(0x3C9, l);
    EXPECT_EQ(port_in(0x3C8), 0);   // wrapped past 255
    EXPECT_EQ(vga_state.dac[255][0], 0x3F);
    uint8_t r, g, b;
    // Reading entry 254 leaves the read index on 255, which the port reads below depend on.
    read_dac_entry(254, &r, &g, &b);
    EXPECT_EQ(r, 63);
    EXPECT_EQ(g, 32);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(port_in(0x3C7), 0x03);   // reading
    // The read index keeps counting: the next triple is entry 255.
    EXPECT_EQ(port_in(0x3C9), 0x3F);
    EXPECT_EQ(port_in(0x3C9), 1);
    EXPECT_EQ(port_in(0x3C9), 2);
}

TEST_F(Vga, StatusReadResetsTheAttributeFlipFlopAndToggles) {
    (void)port_in(0x3DA);
    port_out(0x3C0, 0x01);
    port_out(0x3C0, 0x3A);
    EXPECT_EQ(vga_state.attribute[1], 0x3A);
    // The flip-flop now expects data. Without the status read that follows, 0x05 would be stored
    // in register 2 instead of selecting register 5.
    port_out(0x3C0, 0x02);          // index again after a data write
    (void)port_in(0x3DA);
    port_out(0x3C0, 0x05);          // index, not data
    port_out(0x3C0, 0x11);
    EXPECT_EQ(vga_state.attribute[5], 0x11);
    // Bit 3 reports vertical retrace. It differs between two successive reads, so a loop waiting
    // for either state comes to an end.
    EXPECT_NE(port_in(0x3DA) & 0x08, port_in(0x3DA) & 0x08);
}

// A strided store equals the same single stores, in every addressing mode,
// for any map mask, stride, odd or even start and at the window's end.
TEST_F(Vga, StridedStoreEqualsSingleStores) {
    // A stride of 0 is allowed: all stores then hit one address and the last byte wins.
    struct Case { uint8_t memory_mode; uint8_t mask; uint32_t offset; size_t count; uint32_t stride; };
    const Case cases[] = {
        {0x06, 0x0F, 0, 31920, 2},      {0x06, 0x05, 160, 31920, 2},   {0x06, 0x08, 1, 100, 2},
        {0x06, 0x02, 0xFF00, 300, 2},   {0x06, 0x0F, 0xFFE1, 40, 2},   {0x06, 0x03, 3, 1000, 3},
        {0x06, 0x0F, 10, 500, 1},       {0x06, 0x0F, 0xFFFF, 7, 2},    {0x06, 0x0F, 5, 4, 0},
        {0x0E, 0x0F, 7, 2000, 2},       {0x02, 0x0F, 6, 2000, 2},      {0x06, 0x0F, 0x10000, 5, 2},
    };
    std::vector<uint8_t> data(40000);
    // The factor is odd, so any 256 neighbouring bytes are all different and a shifted copy shows
    // up.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.memory_mode) << " mask " << int(c.mask) << " offset "
                                        << c.offset << " count " << c.count << " stride " << c.stride);
        // The planes get different, changing contents, so a byte written to the wrong plane or
        // address is noticed.
        for (int p = 0; p < 4; ++p)
            for (size_t a = 0; a < vga_plane_size; ++a) vga_state.planes[p][a] = static_cast<uint8_t>(a * 3 + p);
        vga_state.sequencer[4] = c.memory_mode;
        vga_state.sequencer[2] = c.mask;
        std::vector<uint8_t> before[4];
        for (int p = 0; p < 4; ++p) before[p].assign(vga_state.planes[p], vga_state.planes[p] + vga_plane_size);
        for (size_t i = 0; i < c.count; ++i) {
            // Worked out in 64 bits so that nothing wraps: from 0xFFFF with stride 2, the second
            // store is at 0x10001, outside the window, and not at 1.
            const uint64_t address = c.offset + static_cast<uint64_t>(i) * c.stride;
            if (address < vga_plane_size) vga_store(static_cast<uint32_t>(address), data[i]);
        }
        std::vector<uint8_t> expected[4];
        for (int p = 0; p < 4; ++p) {
            expected[p].assign(vga_state.planes[p], vga_state.planes[p] + vga_plane_size);
            // Puts the planes back so that the strided store starts from the same contents as the
            // single stores did.
            std::memcpy(vga_state.planes[p], before[p].data(), vga_plane_size);
        }
        vga_store_strided(c.offset, data.data(), c.count, c.stride);
        for (int p = 0; p < 4; ++p)
            ASSERT_EQ(std::memcmp(vga_state.planes[p], expected[p].data(), vga_plane_size), 0) << "plane " << p;
    }
}

// Every instruction-set form of the even-byte loop writes the data bytes and
// leaves every other byte, including the one after the last data byte.
TEST(VgaEvenBytes, EveryFormWritesOnlyTheEvenBytes) {
    // The available flag keeps a form from running on a processor without its instructions, which
    // would stop the whole test program.
    struct Form { const char* name; VgaEvenBytes store; bool available; };
    const Form forms[] = {
        {"plain", vga_even_bytes_plain, true},
#if defined(__x86_64__)
        {"avx2", vga_even_bytes_avx2, simd_best_level() >= SimdLevel::avx2},
        {"avx512", vga_even_bytes_avx512, simd_best_level() >= SimdLevel::avx512},
#endif
    };
    uint8_t data[100];
    for (int i = 0; i < 100; ++i) data[i] = static_cast<uint8_t>(200 - i);
    for (const Form& form : forms) {
        if (!form.available) continue;
        // Lengths on both sides of 16, and beyond 32, reach the leftover handling of a loop that
        // works in blocks.
        for (size_t count : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{33}, size_t{100}}) {
            std::vector<uint8_t> plane(2 * 100 + 64, 0xC3);
            // Starting at 1 gives an odd destination address and keeps a guard byte in front.
            form.store(plane.data() + 1, data, count);
            for (size_t a = 0; a < plane.size(); ++a) {
                // For a count of 15 the last data byte is at 1 + 2 * 14 = 29, so byte 30 must
                // still be 0xC3.
                const bool data_byte = a >= 1 && (a - 1) % 2 == 0 && (a - 1) / 2 < count;
                ASSERT_EQ(plane[a], data_byte ? data[(a - 1) / 2] : 0xC3) << form.name << " count " << count << " at " << a;
            }
        }
    }
}

}  // namespace
