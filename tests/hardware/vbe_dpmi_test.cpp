// The VBE card reached the way the system reaches it: DOS memory from DPMI
// 0100h, interrupt 0x10 through DPMI 0300h, the frame buffer through 0800h.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/dpmi.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/scanout.h"
#include "machine/vesa.h"

namespace {

// Exercises the VBE card through simulated DPMI calls, the way a DOS program would. A call that
// returns data gets a DOS block from allocate, passes the block's segment in ES through int10, and
// has the answer copied out before release gives the block back. Setting a mode needs no block,
// while map and unmap exchange a physical address for a linear one. Card configuration, DPMI
// failure switches and the current mode are shared state, so the fixture resets the video hardware
// around each test.
struct DosBlock {
    uint16_t segment;
    uint16_t selector;
    uint8_t* host;
};

// Sizes are in paragraphs of 16 bytes, so 0x20 asks for 512 bytes. The real-mode segment comes
// back in AX and the selector in DX; a null host pointer is how callers see a refusal.
DosBlock allocate(uint16_t paragraphs) {
    DpmiRegisters r{};
    r.eax = 0x0100;
    r.ebx = paragraphs;
    dpmi_int31(r);
    if (r.carry) return {0, 0, nullptr};
    auto segment = static_cast<uint16_t>(r.eax);
    return {segment, static_cast<uint16_t>(r.edx), real_pointer(segment, 0)};
}

// Freeing goes by selector, not by segment. The block passed in keeps its old values, which lets a
// test offer the same selector twice.
bool release(const DosBlock& b) {
    DpmiRegisters r{};
    r.eax = 0x0101;
    r.edx = b.selector;
    dpmi_int31(r);
    return !r.carry;
}

// Simulates interrupt 0x10 with call; returns false when DPMI refused.
bool int10(RealModeRegisters& call) {
    DpmiRegisters r{};
    r.eax = 0x0300;
    r.ebx = 0x10;
    // The service gets the address of the caller's structure, and the results are read from that
    // same structure afterwards, so it must stay alive across the call.
    r.edi = reinterpret_cast<uintptr_t>(&call);
    dpmi_int31(r);
    return !r.carry;
}

// Assembled byte by byte, so p needs no alignment and the result does not depend on the host's
// byte order: 0x33, 0x41 gives 0x4133.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }
// A real-mode far pointer stores the offset first and the segment two bytes later.
const uint8_t* far(const uint8_t* p) { return real_pointer(get16(p + 2), get16(p)); }

// 4F00h into a fresh 512-byte block; copies the block out before freeing it.
uint16_t controller_info(uint8_t out[512], uint16_t* segment = nullptr) {
    DosBlock b = allocate(0x20);
    EXPECT_NE(b.host, nullptr);
    // The signature on input asks for the VBE 2.0 form of the answer, which fills 512 bytes; it
    // must be in the block before the call.
    std::memcpy(b.host, "VBE2", 4);
    RealModeRegisters call{};
    call.eax = 0x4F00;
    call.es = b.segment;
    EXPECT_TRUE(int10(call));
    // After the release the segment may be handed out again, so callers follow pointers into the
    // block as offsets into this copy.
    std::memcpy(out, b.host, 512);
    if (segment) *segment = b.segment;
    EXPECT_TRUE(release(b));
    return static_cast<uint16_t>(call.eax);
}

// Returns AX unjudged, because some callers expect a refusal. 0x10 paragraphs make the 256 bytes
// of a mode information block.
uint16_t mode_info(uint16_t mode, uint8_t out[256]) {
    DosBlock b = allocate(0x10);
    RealModeRegisters call{};
    call.eax = 0x4F01;
    call.ecx = mode;
    call.es = b.segment;
    int10(call);
    std::memcpy(out, b.host, 256);
    release(b);
    return static_cast<uint16_t>(call.eax);
}

// BX is the mode number plus flags: bit 14 selects the linear frame buffer and bit 15 keeps the
// memory. 0x4133 is therefore mode 0x133 with the linear buffer.
uint16_t set_mode(uint16_t bx) {
    RealModeRegisters call{};
    call.eax = 0x4F02;
    call.ebx = bx;
    int10(call);
    return static_cast<uint16_t>(call.eax);
}

// Address and size each travel as two 16-bit halves, so a size of 0x3FFFFF goes out as SI 0x3F and
// DI 0xFFFF.
uint8_t* map(uint32_t physical, uint32_t size, bool* ok) {
    DpmiRegisters r{};
    r.eax = 0x0800;
    r.ebx = physical >> 16;
    r.ecx = physical & 0xFFFF;
    r.esi = size >> 16;
    r.edi = size & 0xFFFF;
    dpmi_int31(r);
    *ok = !r.carry;
    // BX:CX holds only 32 bits, so the mapping has to lie below 4 GB in the host for this to be a
    // usable pointer.
    uintptr_t linear = ((r.ebx & 0xFFFF) << 16) | (r.ecx & 0xFFFF);
    return r.carry ? nullptr : reinterpret_cast<uint8_t*>(linear);
}

bool unmap(uint8_t* linear) {
    DpmiRegisters r{};
    r.eax = 0x0801;
    auto a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(linear));
    r.ebx = a >> 16;
    r.ecx = a & 0xFFFF;
    dpmi_int31(r);
    return !r.carry;
}

// Tests end with failure switches and special cards still set, so the reset afterwards matters as
// much as the one before.
class Vbe : public ::testing::Test {
protected:
    void SetUp() override { video_hardware_reset(); }
    void TearDown() override { video_hardware_reset(); }
};

TEST_F(Vbe, DosBlocksComeFromConventionalMemoryAndFailCleanly) {
    DosBlock a = allocate(0x20), b = allocate(0x10);
    ASSERT_NE(a.host, nullptr);
    ASSERT_NE(b.host, nullptr);
    EXPECT_GE(a.segment, dpmi_dos_first_segment);
    EXPECT_GE(b.segment, a.segment + 0x20);   // no overlap
    EXPECT_NE(a.selector, b.selector);
    EXPECT_EQ(dpmi_dos_blocks_in_use(), 2);
    EXPECT_TRUE(release(a));
    EXPECT_FALSE(release(a)) << "a freed selector is refused";
    DosBlock c = allocate(0x20);
    // Block b still lies behind the hole, so an equal segment means the hole itself was chosen.
    EXPECT_EQ(c.segment, a.segment) << "the freed space is reused";
    // Asking for more than is free: carry, and BX tells the largest block.
    DpmiRegisters r{};
    r.eax = 0x0100;
    r.ebx = 0xFFFF;
    dpmi_int31(r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.eax & 0xFFFF, dpmi_error_memory);
    EXPECT_GT(r.ebx & 0xFFFF, 0u);
    dpmi_config.fail_dos_alloc = true;
    EXPECT_EQ(allocate(1).host, nullptr);
    // Clears every switch, so that the refusal below comes from fail_dos_free alone.
    dpmi_config = {};
    dpmi_config.fail_dos_free = true;
    EXPECT_FALSE(release(b));
    // Unknown services and other interrupts are refused.
    r = {};
    r.eax = 0x0501;
    dpmi_int31(r);
    EXPECT_TRUE(r.carry);
    RealModeRegisters call{};
    DpmiRegisters s{};
    s.eax = 0x0300;
    // Service 0300h is known, so this refusal is due to the interrupt number.
    s.ebx = 0x21;
    s.edi = reinterpret_cast<uintptr_t>(&call);
    dpmi_int31(s);
    EXPECT_TRUE(s.carry);
}

TEST_F(Vbe, DefaultCardPlacesModeListAndStringsInsideTheCallersBlock) {
    uint8_t info[512];
    uint16_t segment = 0;
    // AL 4Fh means the function is supported and AH 0 that it succeeded; 0x014F is supported but
    // failed.
    ASSERT_EQ(controller_info(info, &segment), 0x004F);
    EXPECT_EQ(0, memcmp(info, "VESA", 4));
    EXPECT_EQ(get16(info + 4), 0x0200);
    // Memory is counted in units of 64 KB, so 32 means 2 MB.
    EXPECT_EQ(get16(info + 18), 32);
    EXPECT_EQ(get16(info + 20), 0x0103);
    // Every far pointer points into the 512-byte block at the caller's segment.
    for (int offset : {6, 14, 22, 26, 30}) {
        EXPECT_EQ(get16(info + offset + 2), segment) << offset;
        EXPECT_LT(get16(info + offset), 512) << offset;
    }
    const char* oem = reinterpret_cast<const char*>(info + get16(info + 6));
    EXPECT_GT(std::strlen(oem), 0u);
    // The list: VBE 2.0 modes with 320x200 and 320x400 at 16 bits, 320x200 at 8.
    const uint8_t* list = info + get16(info + 14);
    bool found_200_16 = false, found_400_16 = false, found_200_8 = false;
    int count = 0;
    // The list ends with 0xFFFF. It is walked in the copy, so the blocks mode_info allocates
    // meanwhile cannot disturb it.
    for (; get16(list + 2 * count) != 0xFFFF; ++count) {
        uint8_t m[256];
        ASSERT_EQ(mode_info(get16(list + 2 * count), m), 0x004F);
        const int w = get16(m + 18), h = get16(m + 20), bits = m[25];
        found_200_16 |= w == 320 && h == 200 && bits == 16;
        found_400_16 |= w == 320 && h == 400 && bits == 16;
        found_200_8 |= w == 320 && h == 200 && bits == 8;
        EXPECT_EQ(get32(m + 40), vbe_frame_buffer_physical);
        EXPECT_TRUE(get16(m) & 0x80) << "linear frame buffer available";
        // Bytes per row, with bits rounded up to whole bytes: 320 pixels at 16 bits take 640.
        EXPECT_EQ(get16(m + 16), w * ((bits + 7) / 8));
    }
    EXPECT_GE(count, 10);
    EXPECT_TRUE(found_200_16 && found_400_16 && found_200_8);
    EXPECT_EQ(dpmi_dos_blocks_in_use(), 0);
}

TEST_F(Vbe, ModeSetClearsTheFrameBufferAndMappingGivesAHostAddress) {
    bool ok = false;
    uint8_t* lfb = map(vbe_frame_buffer_physical, 0x3FFFFF, &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(lfb, nullptr);
    std::memset(lfb, 0x5A, 640 * 400);
    EXPECT_EQ(set_mode(0x4133 | 0x8000), 0x004F);   // bit 15: keep memory
    EXPECT_EQ(lfb[1000], 0x5A);
    EXPECT_EQ(set_mode(0x4133), 0x004F);
    // The first byte, the last of the 256000 filled above, and the last of the 2 MB: clearing
    // reaches past the visible picture.
    for (size_t i : {size_t{0}, size_t{640 * 400 - 1}, size_t{0x1FFFFF}}) EXPECT_EQ(lfb[i], 0) << i;
    EXPECT_EQ(vbe_state.width, 320);
    EXPECT_EQ(vbe_state.height, 400);
    EXPECT_EQ(vbe_state.bits, 16);
    EXPECT_EQ(dpmi_mappings_in_use(), 1);
    EXPECT_TRUE(unmap(lfb));
    EXPECT_FALSE(unmap(lfb)) << "a mapping is released once";
    EXPECT_EQ(dpmi_mappings_in_use(), 0);
    // Only device memory above 1 MB maps, and only inside the aperture.
    EXPECT_EQ(map(0xB8000, 4000, &ok), nullptr);
    EXPECT_EQ(map(vbe_frame_buffer_physical, vbe_aperture_size + 1, &ok), nullptr);
    EXPECT_EQ(map(0x20000000, 0x1000, &ok), nullptr);
    // Mode 0x199 is not one the card offers.
    EXPECT_EQ(set_mode(0x4199), 0x014F);
}

TEST_F(Vbe, ConfiguredCardsAnswerAsTheyWould) {
    uint8_t info[512];
    uint8_t m[256];

    VbeCardConfig old = vbe_default_card();
    old.version = 0x0102;
    old.pm_interface = false;
    old.total_memory = 64;
    vbe_configure(old);
    std::memset(info, 0xEE, sizeof info);
    ASSERT_EQ(controller_info(info), 0x004F);
    EXPECT_EQ(get16(info + 4), 0x0102);
    EXPECT_EQ(get16(info + 18), 64);
    EXPECT_EQ(get16(info + 16), 0xC000) << "a 1.2 card points into its ROM";
    // The ROM outlives the caller's block, so here the far pointer can be followed directly
    // instead of through the copy.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(far(info + 6))), old.oem_string);
    EXPECT_EQ(get16(far(info + 14)), 0x100);

    VbeCardConfig none = vbe_default_card();
    none.present = false;
    vbe_configure(none);
    // The interrupt itself still succeeds; only AL tells the program that no VBE answered.
    EXPECT_EQ(controller_info(info) & 0xFF, 0x00) << "AL is not 4Fh";

    const VbeModeEntry modes[] = {{0x150, 320, 200, 16}, {0x151, 320, 200, 16}, {0x152, 320, 400, 16}};
    VbeCardConfig odd = vbe_default_card();
    odd.modes = modes;
    odd.mode_count = 3;
    odd.failing_info_modes[0] = 0x151;
    odd.fail_mode_set = true;
    vbe_configure(odd);
    ASSERT_EQ(controller_info(info), 0x004F);
    const uint8_t* list = info + get16(info + 14);
    EXPECT_EQ(get16(list), 0x150);
    // Three entries of two bytes put the end mark at offset 6, so 0x151 stays listed although its
    // information call fails.
    EXPECT_EQ(get16(list + 6), 0xFFFF);
    EXPECT_EQ(mode_info(0x150, m), 0x004F);
    EXPECT_EQ(mode_info(0x151, m), 0x014F);
    // Mode 0x150 is listed and its information is readable, so the failure comes from
    // fail_mode_set.
    EXPECT_EQ(set_mode(0x4150), 0x014F);

    VbeCardConfig empty = vbe_default_card();
    empty.modes = modes;
    empty.mode_count = 0;
    vbe_configure(empty);
    ASSERT_EQ(controller_info(info), 0x004F);
    EXPECT_EQ(get16(info + get16(info + 14)), 0xFFFF);

    VbeModeEntry many[27];
    for (int i = 0; i < 27; ++i) many[i] = {static_cast<uint16_t>(0x160 + i), 320, 200, 8};
    VbeCardConfig big = vbe_default_card();
    big.modes = many;
    big.mode_count = 27;
    vbe_configure(big);
    ASSERT_EQ(controller_info(info), 0x004F);
    list = info + get16(info + 14);
    EXPECT_EQ(get16(list + 2 * 26), 0x160 + 26);
    EXPECT_EQ(get16(list + 2 * 27), 0xFFFF);

    dpmi_config.fail_mapping = true;
    bool ok = true;
    EXPECT_EQ(map(vbe_frame_buffer_physical, 0x3FFFFF, &ok), nullptr);
    EXPECT_FALSE(ok);
}

TEST_F(Vbe, ProtectedModeTableOnlyWhereTheCardHasOne) {
    RealModeRegisters call{};
    call.eax = 0x4F0A;
    ASSERT_TRUE(int10(call));
    EXPECT_EQ(call.eax & 0xFFFF, 0x004F);
    const uint8_t* table = real_pointer(call.es, static_cast<uint16_t>(call.edi));
    ASSERT_NE(table, nullptr);
    // The table starts with 16-bit offsets counted from its own start. Each of the first three
    // leads to 0xC3, a near return, so calling the routine comes straight back.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table[get16(table + 2 * i)], 0xC3) << "entry " << i;

    VbeCardConfig card = vbe_default_card();
    card.pm_interface = false;
    vbe_configure(card);
    call = {};
    call.eax = 0x4F0A;
    int10(call);
    EXPECT_NE(call.eax & 0xFF, 0x4F);
}

}  // namespace
