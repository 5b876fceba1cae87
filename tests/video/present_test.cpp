// present_frame on the emulated hardware: the blur sequences and each mode's
// display memory.
#include <cstring>

#include "machine/cpu.h"
#include "video/present.h"
#include "video/text_renderer.h"
#include "video_fixture.h"
#include "tests/lib/simd_forced.h"

namespace {

// Presents known frames through present_frame and checks what reaches the frame itself, the
// history in video.dbuf and the display memory. A test sets a mode first, since that allocates the
// history and sets display_memory, then chooses video.blur_passes and presents. Blur averages the
// frame with the history; previous_blur_passes decides whether that history is already running or
// has to start from the new frame. Memory that must stay untouched is filled with marker values
// beforehand.
class PresentTest : public VideoTest {
protected:
    // A failed ASSERT here leaves this helper but not the calling test, which goes on with the
    // mode not set.
    void set_mode(uint8_t mode) {
        video.display_mode = mode;
        ASSERT_EQ(set_display_mode(), nullptr);
    }
    // Meaningful after set_mode, in the modes with a linear 16-bit screen; the tests use it for
    // modes 0, 3 and 5.
    uint16_t* screen16() { return reinterpret_cast<uint16_t*>(video.display_memory); }
};

void expect_all(const uint16_t* p, int count, uint16_t value, const char* what) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(p[i], value) << what << " at " << i;
}

TEST_F(PresentTest, Mode0WithoutBlurCopiesAndLeavesHistory) {
    set_mode(0);
    std::vector<uint16_t> frame(64000);
    for (int i = 0; i < 64000; ++i) frame[i] = static_cast<uint16_t>(i * 40503u);
    // A mark in the history: without blur it must survive, so the frame is copied to the screen
    // without passing through dbuf.
    video.dbuf[5] = 0x1234;
    present_frame(frame.data());
    EXPECT_EQ(std::memcmp(screen16(), frame.data(), 128000), 0);
    EXPECT_EQ(video.dbuf[5], 0x1234);
    EXPECT_EQ(video.dbuf[6], 0);
    EXPECT_EQ(video.previous_blur_passes, 0);
}

TEST_F(PresentTest, BlurSwitchedOnStartsFromTheFrame) {
    for (uint8_t mode : {0, 5}) {
        SCOPED_TRACE(static_cast<int>(mode));
        set_geometry(320, 200, 16);
        video = VideoState{};
        set_mode(mode);
        // The black frame shown first must not be mixed in when blur starts; if it were, the next
        // picture would come out at half brightness.
        std::vector<uint16_t> old_frame = solid_frame(0x0000);
        present_frame(old_frame.data());
        std::vector<uint16_t> frame(64000);
        for (int i = 0; i < 64000; ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 11);
        video.blur_passes = 1;
        present_frame(frame.data());
        for (int i = 0; i < 64000; ++i) {
            // A frame averaged with itself loses the lowest bit of each 5-6-5 channel, because
            // both halves are shifted down before they are added: 0xFFFF becomes 0x7BEF + 0x7BEF =
            // 0xF7DE.
            ASSERT_EQ(screen16()[i], frame[i] & 0xF7DE) << i;
            ASSERT_EQ(video.dbuf[i], screen16()[i]) << i;
        }
        EXPECT_EQ(video.previous_blur_passes, 1);
        // From now on the screen is half the new frame plus half the old screen.
        std::vector<uint16_t> white = solid_frame(0xFFFF);
        present_frame(white.data());
        for (int i = 0; i < 64000; ++i) {
            uint16_t want = static_cast<uint16_t>(((0xFFFF >> 1) & 0x7BEF) + (((frame[i] & 0xF7DE) >> 1) & 0x7BEF));
            ASSERT_EQ(screen16()[i], want) << i;
        }
        restore_display();
    }
}

TEST_F(PresentTest, ThreePassesOverBlackHistory) {
    set_mode(0);
    video.blur_passes = 3;
    video.previous_blur_passes = 3;   // history already running, all black
    std::vector<uint16_t> frame = solid_frame(0xFFFF);
    present_frame(frame.data());
    // Two of the three passes land in the frame: 0xFFFF averaged with black gives 0x7BEF, then
    // 0x39E7. The last one goes to the history and the screen as 0x18E3.
    expect_all(frame.data(), 64000, 0x39E7, "frame");
    expect_all(screen16(), 64000, 0x18E3, "screen");
    expect_all(video.dbuf, 64000, 0x18E3, "dbuf");
}

TEST_F(PresentTest, Mode3WritesEvenLinesOnly) {
    set_mode(3);
    uint16_t* screen = screen16();
    for (int line = 1; line < 400; line += 2)
        for (int x = 0; x < 320; ++x) screen[line * 320 + x] = 0xABCD;
    std::vector<uint16_t> frame(64000);
    // The low bit is set so that no pixel is black, and a line that was never written cannot pass
    // for a copied one.
    for (int i = 0; i < 64000; ++i) frame[i] = static_cast<uint16_t>(i | 1);
    present_frame(frame.data());
    for (int line = 0; line < 400; ++line)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(screen[line * 320 + x], line % 2 ? 0xABCD : frame[(line / 2) * 320 + x]) << line << "," << x;
    // Nothing is written past the 400 lines.
    EXPECT_EQ(screen[400 * 320], 0);
}

TEST_F(PresentTest, Mode5FillsTheMiddleLines) {
    set_mode(5);
    std::vector<uint16_t> frame = solid_frame(0x5555);
    present_frame(frame.data());
    // Counted from the start of the mapped buffer, not from display_memory, so the 100 lines above
    // the picture are checked too.
    const uint16_t* base = reinterpret_cast<const uint16_t*>(vbe_state.frame_buffer);
    for (int line = 0; line < 400; ++line) {
        uint16_t want = (line >= 100 && line < 300) ? 0x5555 : 0;
        for (int x = 0; x < 320; ++x) ASSERT_EQ(base[line * 320 + x], want) << line << "," << x;
    }
}

TEST_F(PresentTest, Mode2PureRedPlanes) {
    set_mode(2);
    // Only the even addresses of lines 0..398 are written: the odd ones and
    // line 399 keep what they hold.
    for (int p = 0; p < 4; ++p) std::memset(vga_state.planes[p], 0x77, vga_plane_size);
    std::vector<uint16_t> frame = solid_frame(0xF800);
    present_frame(frame.data());
    // Lines repeat in threes, one for each palette ramp: full red is index 31, while green and
    // blue at zero are the ramp starts 32 and 96.
    const uint8_t expected[3] = {31, 32, 96};
    for (int p = 0; p < 4; ++p) {
        for (int j = 0; j < 399; ++j)
            for (int a = 0; a < 160; ++a)
                ASSERT_EQ(vga_state.planes[p][160 * j + a], a % 2 ? 0x77 : expected[j % 3]) << p << ":" << j << ":" << a;
        for (int a = 399 * 160; a < static_cast<int>(vga_plane_size); ++a) ASSERT_EQ(vga_state.planes[p][a], 0x77) << p;
    }
}

TEST_F(PresentTest, Mode1ShiftsOddPlanesOneLine) {
    std::vector<uint16_t> frame(64000);
    for (int i = 0; i < 64000; ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 9);
    set_mode(2);
    present_frame(frame.data());
    std::vector<uint8_t> mode2[4];
    // Copied out, because setting mode 1 clears the planes.
    for (int p = 0; p < 4; ++p) mode2[p].assign(vga_state.planes[p], vga_state.planes[p] + vga_plane_size);
    restore_display();
    video = VideoState{};
    set_mode(1);
    present_frame(frame.data());
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const uint8_t* plane = vga_state.planes[p];
        if (p % 2 == 0) {
            EXPECT_EQ(std::memcmp(plane, mode2[p].data(), 64000), 0);
        } else {
            // Line n of mode 2 is line n + 1 here, 160 bytes further on. That leaves room for 399
            // lines, and the first line stays black.
            EXPECT_EQ(std::memcmp(plane + 160, mode2[p].data(), 399 * 160), 0);
            for (int a = 0; a < 160; ++a) ASSERT_EQ(plane[a], 0) << a;
        }
    }
    // The plane selection ends on plane 3 alone.
    EXPECT_EQ(vga_state.sequencer[2] & 0x0F, 0x08);
}

TEST_F(PresentTest, Mode6Dots) {
    set_mode(6);
    // This grey has to come out as colour 0 and white as 15, so the single white pixel shows
    // exactly which dots belong to it: three of its 2 by 2 block.
    std::vector<uint16_t> frame = solid_frame(0x7BEF, 16000);
    frame[0] = 0xFFFF;
    uint8_t* screen = video.display_memory;
    screen[320 + 1] = 0x42;   // the dot that is never written
    present_frame(frame.data());
    EXPECT_EQ(screen[0], 15);
    EXPECT_EQ(screen[1], 15);
    EXPECT_EQ(screen[320], 15);
    EXPECT_EQ(screen[321], 0x42);
    for (int i = 2; i < 320; ++i) ASSERT_EQ(screen[i], 0) << i;
    for (int i = 322; i < 64000; ++i) ASSERT_EQ(screen[i], 0) << i;
}

TEST_F(PresentTest, Mode4WritesExactly8000BytesOfText) {
    set_mode(4);
    uint8_t* text = dos_pointer(text_memory_address);
    std::memset(text, 0xEE, 0x8000);
    std::vector<uint16_t> frame(4000);
    for (int i = 0; i < 4000; ++i) frame[i] = static_cast<uint16_t>(i * 97);
    present_frame(frame.data());
    for (int i = 0; i < 4000; ++i) {
        // A text cell is stored low byte first, so the two bytes are joined before the comparison
        // with the table's 16-bit entry.
        uint16_t cell = static_cast<uint16_t>(text[2 * i] | text[2 * i + 1] << 8);
        ASSERT_EQ(cell, video.text_cell_table[text_cell_index(frame[i])]) << i;
    }
    for (int i = 8000; i < 0x8000; ++i) ASSERT_EQ(text[i], 0xEE) << i;
}

TEST_F(PresentTest, Mode7WhiteFrame) {
    set_mode(7);
    std::vector<uint16_t> frame = solid_frame(0xFFFF, 62640);
    present_frame(frame.data());
    const uint8_t* memory = dos_pointer(hercules_memory_address);
    // A pixel takes 2 by 2 dots, and white lights three of them: 0x55 sets every other dot in the
    // even banks, 0xFF all dots in the odd ones. The picture fills 7830 bytes of a bank, 62640
    // pixels * 4 dots / 8 bits / 4 banks; the rest stays 0.
    for (int bank = 0; bank < 4; ++bank)
        for (int i = 0; i < 8192; ++i)
            ASSERT_EQ(memory[bank * 8192 + i], i < 7830 ? (bank % 2 ? 0xFF : 0x55) : 0) << bank << ":" << i;
}

TEST_F(PresentTest, Mode8WritesNoDisplayMemory) {
    set_mode(8);
    // 64 KB from 0xB0000 takes in both the Hercules memory and the colour text memory at 0xB8000.
    std::vector<uint8_t> text_before(dos_pointer(0xB0000), dos_pointer(0xB0000) + 0x10000);
    VgaState vga_before = vga_state;
    video.blur_passes = 2;
    std::vector<uint16_t> frame = solid_frame(0xFFFF);
    present_frame(frame.data());
    // History start, one pass into the frame, the last pass into dbuf.
    expect_all(frame.data(), 64000, 0xF7DE, "frame");
    expect_all(video.dbuf, 64000, 0xF7DE, "dbuf");
    EXPECT_EQ(video.previous_blur_passes, 2);
    EXPECT_EQ(std::memcmp(text_before.data(), dos_pointer(0xB0000), 0x10000), 0);
    EXPECT_EQ(std::memcmp(&vga_before, &vga_state, sizeof vga_state), 0);
    EXPECT_EQ(vbe_state.mode, 0);
}

TEST_F(PresentTest, OtherModesConvertTheFrameBeforeTheLastPass) {
    // One pass: dbuf takes the average, the conversion shows the frame itself.
    set_mode(3);
    video.blur_passes = 1;
    video.previous_blur_passes = 1;
    std::vector<uint16_t> frame = solid_frame(0xFFFF);
    present_frame(frame.data());
    expect_all(video.dbuf, 64000, 0x7BEF, "dbuf");
    // Shows the difference from modes 0 and 5, where the screen receives the averaged history:
    // here it would read 0x7BEF if the conversion used dbuf.
    expect_all(screen16(), 320, 0xFFFF, "screen line 0");
}

int frame_points = 0;
void count_frame_points(ServicePoint where) {
    if (where == ServicePoint::frame) ++frame_points;
}

TEST_F(PresentTest, EveryPresentationIsAFrameServicePoint) {
    add_service_hook(count_frame_points);
    set_mode(8);
    std::vector<uint16_t> frame = solid_frame(0);
    // Read after set_mode and compared as a difference, so frame points counted earlier do not
    // matter.
    int before = frame_points;
    present_frame(frame.data());
    present_frame(frame.data());
    EXPECT_EQ(frame_points, before + 2);
}

}  // namespace
