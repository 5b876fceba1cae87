// Set-up and tear-down of the display modes on the emulated hardware.
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/cpu.h"
#include "machine/hercules.h"
#include "machine/machine.h"
#include "tests/lib/display_mode_numbers.h"
#include "video/text_renderer.h"
#include "video_fixture.h"

namespace {

// Drives set_display_mode and restore_display against emulated VBE, VGA and Hercules hardware and
// compares the state they leave with literal expectations. A test picks a mode in
// video.display_mode, calls set_display_mode, which returns null on success or a message from
// framework_config, and then reads shared globals such as geometry, video and the card states.
// Tests that loop over modes assign a fresh VideoState first, because both calls work on that
// shared state. The xmode_trace functions sit between xmode_setup and the VGA's port handlers to
// record the order of its accesses.
struct GeometryCase {
    int32_t w, h, depth;
    ScreenGeometry expected;
};

// Halves round down: 321 x 201 gives 160 and 100, with 64521 pixels. The last two values are the
// depth as passed and its half, but the two before them do not simply follow it: depths 2 and 16
// both give 2 and 16, depth 3 gives 3 and 16, depth 0 gives 0 and 8.
TEST(Geometry, Rules) {
    const GeometryCase cases[] = {
        {320, 200, 16, {320, 319, 160, 200, 199, 100, 64000, 2, 16, 16, 8}},
        {320, 200, 2, {320, 319, 160, 200, 199, 100, 64000, 2, 16, 2, 1}},
        {320, 200, 3, {320, 319, 160, 200, 199, 100, 64000, 3, 16, 3, 1}},
        {320, 200, 1, {320, 319, 160, 200, 199, 100, 64000, 1, 8, 1, 0}},
        {320, 200, 24, {320, 319, 160, 200, 199, 100, 64000, 3, 24, 24, 12}},
        {321, 201, 0, {321, 320, 160, 201, 200, 100, 64521, 0, 8, 0, 0}},
    };
    for (const GeometryCase& c : cases) {
        set_geometry(c.w, c.h, c.depth);
        EXPECT_EQ(std::memcmp(&geometry, &c.expected, sizeof geometry), 0) << c.w << "x" << c.h << "@" << c.depth;
    }
}

TEST_F(VideoTest, VbeModesSetTheRightCardModeAndHistory) {
    struct Case {
        uint8_t mode;
        uint16_t card_height;
        uint8_t card_bits;
        // For mode 5 this is 100 lines of 320 two-byte pixels, 64000 bytes, which centres a
        // 200-line picture in the 400-line card mode.
        int32_t offset;   // display_memory past the mapped buffer
    };
    const Case cases[] = {{0, 200, 16, 0}, {3, 400, 16, 0}, {5, 400, 16, 64000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        set_geometry(320, 200, 16);
        // Must come before display_mode is set, since the assignment overwrites the whole state.
        video = VideoState{};
        video.display_mode = c.mode;
        ASSERT_EQ(set_display_mode(), nullptr);
        EXPECT_EQ(video.display_active, 1);
        EXPECT_EQ(vbe_state.width, 320);
        EXPECT_EQ(vbe_state.height, c.card_height);
        EXPECT_EQ(vbe_state.bits, c.card_bits);
        EXPECT_EQ(video.display_memory, vbe_state.frame_buffer + c.offset);
        // 64000 pixels of two bytes, in the 400-line modes too: the history follows the geometry,
        // not the height of the card mode.
        EXPECT_EQ(block_size(video.dbuf), 128000);
        EXPECT_EQ(geometry.pixel_count, 64000);
        // The frame buffer stays mapped while the mode is active, but no DOS memory block may be
        // left over from the set-up.
        EXPECT_EQ(dpmi_mappings_in_use(), 1);
        EXPECT_EQ(dpmi_dos_blocks_in_use(), 0);
        restore_display();
        // The mapping is released in every VBE mode, mode 5 included.
        EXPECT_EQ(dpmi_mappings_in_use(), 0);
        EXPECT_EQ(block_size(video.dbuf), -1);
        EXPECT_EQ(video.display_active, 0);
        EXPECT_EQ(video_bios_state.rows, 28);
    }
}

// The card runs 320 x 200 with 8 bits while the frame becomes 160 x 100 with 16 bits, so one frame
// pixel stands for 2 by 2 dots on the screen.
TEST_F(VideoTest, Mode6HalvesTheGeometryAfterAn8BitSearch) {
    video.display_mode = 6;
    ASSERT_EQ(set_display_mode(), nullptr);
    EXPECT_EQ(vbe_state.width, 320);
    EXPECT_EQ(vbe_state.height, 200);
    EXPECT_EQ(vbe_state.bits, 8);
    const ScreenGeometry expected{160, 159, 80, 100, 99, 50, 16000, 2, 16, 16, 8};
    EXPECT_EQ(std::memcmp(&geometry, &expected, sizeof geometry), 0);
    // 16000 pixels of two bytes. The history has to be allocated after the halving; sized from 320
    // x 200 it would be 128000 bytes.
    EXPECT_EQ(block_size(video.dbuf), 32000);
    EXPECT_EQ(video.display_memory, vbe_state.frame_buffer);
}

TEST_F(VideoTest, ForcedGeometries) {
    struct Case {
        uint8_t mode;
        int32_t depth;
        ScreenGeometry expected;
        int32_t dbuf_bytes;
    };
    const Case cases[] = {
        {1, 2, {320, 319, 160, 200, 199, 100, 64000, 2, 16, 2, 1}, 128000},
        {2, 16, {320, 319, 160, 200, 199, 100, 64000, 2, 16, 16, 8}, 128000},
        {4, 16, {80, 79, 40, 50, 49, 25, 4000, 2, 16, 16, 8}, 8000},
        {7, 2, {360, 359, 180, 174, 173, 87, 62640, 2, 16, 16, 8}, 125280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // 640 x 480 matches none of the expected sizes, so a mode that kept the caller's geometry
        // would be noticed. The depth matters as well: mode 7 is entered with 2 and must end with
        // 16, while mode 1 keeps its 2.
        set_geometry(640, 480, c.depth);
        video = VideoState{};
        video.display_mode = c.mode;
        ASSERT_EQ(set_display_mode(), nullptr);
        EXPECT_EQ(std::memcmp(&geometry, &c.expected, sizeof geometry), 0);
        EXPECT_EQ(block_size(video.dbuf), c.dbuf_bytes);
        restore_display();
    }
}

TEST_F(VideoTest, Mode8AndUnlistedModesOnlyAllocateHistory) {
    for (int mode : {8, unlisted_display_mode(), 255}) {
        SCOPED_TRACE(mode);
        video_hardware_reset();
        // Copied after the reset and before the set-up, so that the comparison below shows any VGA
        // register or plane byte these modes touch.
        VgaState before = vga_state;
        int held = blocks_held();
        video = VideoState{};
        video.display_mode = static_cast<uint8_t>(mode);
        ASSERT_EQ(set_display_mode(), nullptr);
        EXPECT_EQ(video.display_active, 1);
        // The one new block is dbuf; it must be gone again after restore_display, or each mode
        // change would leak a slot.
        EXPECT_EQ(blocks_held(), held + 1);
        EXPECT_EQ(block_size(video.dbuf), 128000);
        EXPECT_EQ(video.display_memory, nullptr);
        EXPECT_EQ(vbe_state.mode, 0);
        EXPECT_EQ(std::memcmp(&before, &vga_state, sizeof vga_state), 0);
        restore_display();
        EXPECT_EQ(blocks_held(), held);
    }
}

// With no history, mapping or mode to undo, restore_display must still be harmless to call, and
// calling it twice must give the same 28 rows.
TEST_F(VideoTest, RestoreWithoutSetUpOnlySetsText80x28) {
    int held = blocks_held();
    restore_display();
    EXPECT_EQ(video_bios_state.mode, 0x03);
    EXPECT_EQ(video_bios_state.rows, 28);
    EXPECT_EQ(video_bios_state.char_height, 14);
    EXPECT_EQ(blocks_held(), held);
    EXPECT_EQ(video.display_active, 0);
    restore_display();
    EXPECT_EQ(video_bios_state.rows, 28);
}

TEST_F(VideoTest, FailureMessagesInOrder) {
    // Static, because the card configuration is handed the array's address, and because a lambda
    // without captures can still name it. Neither entry fits a mode tried below: one is 640 x 480,
    // and the 16-bit one has 240 lines.
    static const VbeModeEntry only_8bit[] = {{0x101, 640, 480, 8}, {0x102, 320, 240, 16}};
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*configure)(VbeCardConfig&);
        bool fail_mapping;
        const char* const* message;
    };
    const Case cases[] = {
        {"no card", [](VbeCardConfig& c) { c.present = false; }, false, &framework_config.msg_no_vbe},
        {"version 1.2", [](VbeCardConfig& c) { c.version = 0x0102; }, false, &framework_config.msg_no_vbe},
        {"no pm interface", [](VbeCardConfig& c) { c.pm_interface = false; }, false, &framework_config.msg_no_vbe},
        {"no such mode",
         [](VbeCardConfig& c) {
             c.modes = only_8bit;
             c.mode_count = 2;
         },
         false, &framework_config.msg_mode_missing},
        {"mode set fails", [](VbeCardConfig& c) { c.fail_mode_set = true; }, false,
         &framework_config.msg_no_linear_buffer},
        {"mapping fails", [](VbeCardConfig&) {}, true, &framework_config.msg_no_linear_buffer},
    };
    for (const Case& c : cases) {
        // The modes that go through VBE; the others would not meet these faults.
        for (uint8_t mode : {0, 3, 5, 6}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            VbeCardConfig card = vbe_default_card();
            c.configure(card);
            vbe_configure(card);
            // Assigned for every case, false included, so that a mapping fault does not carry over
            // into the next one.
            dpmi_config.fail_mapping = c.fail_mapping;
            video = VideoState{};
            video.display_mode = mode;
            int held = blocks_held();
            EXPECT_EQ(set_display_mode(), *c.message);
            EXPECT_EQ(video.display_active, 0);
            // A failed set-up must give back whatever it had allocated before the fault, since
            // display_active stays 0.
            EXPECT_EQ(blocks_held(), held);
            dpmi_reset();
        }
    }
    EXPECT_STREQ(framework_config.msg_no_vbe,
                 " Vesa 2.0 interface not found. Please select another video mode or install a\n VBE 2.0 core "
                 "such as UniVBE or S3VBE\n");
}

// Takes every free slot of the memory table so that the next allocation fails.
class FullTable {
public:
    // The loop ends at the first null from block_alloc, which is not stored, so held_ contains
    // just the blocks that need freeing.
    FullTable() {
        while (void* p = block_alloc(1, 4)) held_.push_back(p);
    }
    ~FullTable() {
        for (void* p : held_) block_free(p);
    }

private:
    std::vector<void*> held_;
};

TEST_F(VideoTest, NoMemoryForHistoryOrCellTable) {
    for (uint8_t mode : {0, 2, 4, 7, 8}) {
        SCOPED_TRACE(static_cast<int>(mode));
        set_geometry(320, 200, 16);
        video = VideoState{};
        video.display_mode = mode;
        // Lives for one pass of the loop: its destructor empties the table again before the next
        // mode is tried.
        FullTable full;
        EXPECT_EQ(set_display_mode(), framework_config.msg_no_dbuf);
        EXPECT_EQ(video.display_active, 0);
        EXPECT_EQ(video.text_cell_table, nullptr);
    }
}

TEST_F(VideoTest, XmodeRegistersAndPlanes) {
    // A mark in a single plane, which the clearing loop at the end must find gone.
    vga_state.planes[1][100] = 0x55;
    video.display_mode = 1;
    ASSERT_EQ(set_display_mode(), nullptr);
    EXPECT_EQ(video_bios_state.mode, 0x13);
    // Chain-4 (0x08) must be off and the odd/even disable bit (0x04) on, so that the CPU reaches
    // the four planes through the map mask.
    EXPECT_EQ(vga_state.sequencer[4] & 0x0C, 0x04);
    EXPECT_EQ(vga_state.graphics[5] & 0x10, 0);
    EXPECT_EQ(vga_state.graphics[6] & 0x02, 0);
    EXPECT_EQ(vga_state.sequencer[2] & 0x0F, 0x0F);
    EXPECT_EQ(vga_state.crtc[9] & 0x1F, 0);
    EXPECT_EQ(vga_state.crtc[0x14] & 0x40, 0);
    // The loop stops short of offset 0xFFFF, because the set-up's fill does not reach the last
    // byte of a plane.
    for (int p = 0; p < 4; ++p)
        for (size_t a = 0; a < 0xFFFF; ++a) ASSERT_EQ(vga_state.planes[p][a], 0) << p << ":" << a;
}

// Listens to the VGA's ports while xmode_setup runs: every access in order,
// and whether the planes were cleared by the time the CRT controller is
// reprogrammed. At the map-mask write every plane byte is marked, so that
// the fill that follows shows which bytes it reaches.
namespace xmode_trace {
std::string log;
PortRead vga_read = nullptr;
PortWrite vga_write = nullptr;
bool planes_cleared_but_last = false;
bool crtc_seen = false;

// Forwards first, so the log holds the value the caller really gets and the emulated card behaves
// as without the trace.
uint8_t read(uint16_t port) {
    const uint8_t value = vga_read(port);
    char text[16];
    std::snprintf(text, sizeof text, "i%X=%02X ", port, value);
    log += text;
    return value;
}

// The last byte must still hold the 0xAA mark, not merely be nonzero: this proves the fill stopped
// one byte early rather than wrote something else there.
bool cleared_but_last() {
    for (const auto& plane : vga_state.planes) {
        for (size_t a = 0; a + 1 < vga_plane_size; ++a)
            if (plane[a] != 0) return false;
        if (plane[vga_plane_size - 1] != 0xAA) return false;
    }
    return true;
}

void write(uint16_t port, uint8_t value) {
    // Looks at the planes before the write is forwarded, and just for the first CRT controller
    // access, so the result describes the moment reprogramming starts.
    if (port == 0x3D4 && !crtc_seen) {
        crtc_seen = true;
        planes_cleared_but_last = cleared_but_last();
    }
    vga_write(port, value);
    // Marks after forwarding, and writes the plane arrays directly, so the marks do not depend on
    // the map mask. A clear done before this point would be overwritten and then show up as
    // missing.
    if (port == 0x3C5 && vga_state.sequencer_index == 2)
        for (auto& plane : vga_state.planes) std::memset(plane, 0xAA, vga_plane_size);
    char text[16];
    std::snprintf(text, sizeof text, "o%X=%02X ", port, value);
    log += text;
}
}  // namespace xmode_trace

TEST_F(VideoTest, XmodeSetupWritesThePortsInOrder) {
    namespace t = xmode_trace;
    // The handlers of port 0x3C4 serve both traced ranges and are put back on both afterwards.
    t::vga_read = port_reader(0x3C4);
    t::vga_write = port_writer(0x3C4);
    ASSERT_NE(t::vga_read, nullptr);
    register_ports(0x3C0, 0x3CF, t::read, t::write);
    register_ports(0x3D4, 0x3D5, t::read, t::write);
    xmode_setup();
    // Put back before the assertions below, which may leave the test early.
    register_ports(0x3C0, 0x3CF, t::vga_read, t::vga_write);
    register_ports(0x3D4, 0x3D5, t::vga_read, t::vga_write);

    // What mode 13h left in the registers read back, and so what each
    // read-modify-write must store.
    unsigned seq4 = 0, gc5 = 0, gc6 = 0, crtc9 = 0, crtc14 = 0;
    // The %*x fields skip the stored values without counting them, so a full match returns 5, one
    // for each register read.
    ASSERT_EQ(std::sscanf(t::log.c_str(),
                          "o3C4=04 i3C5=%x o3C4=04 o3C5=%*x o3CE=05 i3CF=%x o3CE=05 o3CF=%*x o3CE=06 i3CF=%x "
                          "o3CE=06 o3CF=%*x o3C4=02 o3C5=0F o3D4=09 i3D5=%x o3D4=09 o3D5=%*x o3D4=14 i3D5=%x",
                          &seq4, &gc5, &gc6, &crtc9, &crtc14),
              5)
        << t::log;
    char expected[256];
    // Rebuilds the whole log from the values read. If sequencer register 4 reads 0E, for example,
    // clearing 0x08 and setting 0x04 must store 06.
    std::snprintf(expected, sizeof expected,
                  "o3C4=04 i3C5=%02X o3C4=04 o3C5=%02X o3CE=05 i3CF=%02X o3CE=05 o3CF=%02X o3CE=06 i3CF=%02X "
                  "o3CE=06 o3CF=%02X o3C4=02 o3C5=0F o3D4=09 i3D5=%02X o3D4=09 o3D5=%02X o3D4=14 i3D5=%02X "
                  "o3D4=14 o3D5=%02X ",
                  seq4, (seq4 & ~0x08u) | 0x04u, gc5, gc5 & ~0x10u, gc6, gc6 & ~0x02u, crtc9, crtc9 & 0xE0u, crtc14,
                  crtc14 & ~0x40u);
    EXPECT_EQ(t::log, expected);
    EXPECT_TRUE(t::planes_cleared_but_last) << "the fill comes after the map mask and before the CRT controller, "
                                               "and clears every plane but for its last byte";
    // Mode 13h's own chain-4, scan doubling and double-word bits, which the
    // set-up must clear.
    EXPECT_NE(seq4 & 0x08, 0u);
    EXPECT_NE(crtc9 & 0x1F, 0u);
    EXPECT_NE(crtc14 & 0x40, 0u);
}

TEST_F(VideoTest, DacRamps) {
    video.display_mode = 2;
    ASSERT_EQ(set_display_mode(), nullptr);
    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    // Three ramps share the palette: red from 0 and blue from 96 have 32 steps of 2, green from 32
    // has 64 steps of 1. Index 127 is thus blue (127 - 96) * 2 = 62, and index 95 is green 63.
    const Entry entries[] = {{0, 0, 0, 0},   {1, 2, 0, 0},   {31, 62, 0, 0}, {32, 0, 0, 0},
                             {33, 0, 1, 0},  {95, 0, 63, 0}, {96, 0, 0, 0},  {127, 0, 0, 62}};
    for (const Entry& e : entries) {
        EXPECT_EQ(vga_state.dac[e.index][0], e.r) << e.index;
        EXPECT_EQ(vga_state.dac[e.index][1], e.g) << e.index;
        EXPECT_EQ(vga_state.dac[e.index][2], e.b) << e.index;
    }
}

TEST_F(VideoTest, TextModeSetUp) {
    video.display_mode = 4;
    ASSERT_EQ(set_display_mode(), nullptr);
    EXPECT_EQ(video_bios_state.rows, 50);
    EXPECT_EQ(video_bios_state.char_height, 8);
    ASSERT_NE(video.text_cell_table, nullptr);
    EXPECT_EQ(block_size(video.text_cell_table), 8192);
    // Built separately and compared, so the test covers the copy held by video rather than the
    // table's contents.
    std::vector<uint16_t> expected(text_cell_entries);
    build_text_cell_table(expected.data());
    EXPECT_EQ(std::memcmp(expected.data(), video.text_cell_table, 8192), 0);
    restore_display();
    // The table stays until the framework releases everything.
    EXPECT_EQ(block_size(video.text_cell_table), 8192);
}

TEST_F(VideoTest, HerculesOnAndOff) {
    uint8_t* memory = dos_pointer(hercules_memory_address);
    std::memset(memory, 0xAB, 0x8000);
    video.display_mode = 7;
    ASSERT_EQ(set_display_mode(), nullptr);
    const uint8_t graphics[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(hercules_state.crtc, graphics, 12), 0);
    EXPECT_EQ(hercules_state.config_switch, 0x03);
    EXPECT_EQ(hercules_state.mode_control, 0x0A);
    EXPECT_TRUE(hercules_graphics_shown());
    // The clear covers 0x7FFF bytes; the last of the 32 KB keeps its mark.
    for (int i = 0; i < 0x7FFF; ++i) ASSERT_EQ(memory[i], 0) << i;
    EXPECT_EQ(memory[0x7FFF], 0xAB);

    std::memset(memory, 0xCD, 0x8000);
    restore_display();
    const uint8_t text[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};
    EXPECT_EQ(std::memcmp(hercules_state.crtc, text, 12), 0);
    EXPECT_EQ(hercules_state.mode_control, 0x28);
    EXPECT_EQ(hercules_state.config_switch, 0x03);
    // Going back to text clears 4000 bytes, 80 x 25 cells of two bytes, and leaves the graphics
    // memory beyond them alone.
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(memory[i], 0) << i;
    EXPECT_EQ(memory[4000], 0xCD);
    EXPECT_FALSE(hercules_graphics_shown());
}

}  // namespace
