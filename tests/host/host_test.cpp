// The headless host (virtual time, scripted keys, kept picture) and the key
// translations of the window and terminal hosts.
#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>

#include <cstdlib>
#include <vector>

#include "machine/cpu.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "host/scan_codes.h"
#include "machine/keyboard_controller.h"

namespace {

// Tests the headless host on virtual time and the translation of keys to set 1 scan codes. Time
// moves at service points; a scripted key that has come due reaches the keyboard controller, and
// the interrupt 9 handler collects its byte in received. The translation tests call their
// functions directly and need no host. The environment variable is set during static
// initialisation, so it is in place before any test opens the host; the comma expression merely
// gives the constant a value.
const int headless_env = (setenv("ZL_HOST", "headless", 1), 0);

std::vector<uint8_t> received;
// Reading port 0x60 takes the byte, and 0x20 written to port 0x20 signals end of interrupt,
// without which the interrupt controller would hold back the next key.
void recording_handler() {
    received.push_back(port_in(0x60));
    port_out(0x20, 0x20);
}

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(host_open(), HostKind::headless);
        headless_reset();
        kbc_reset();
        received.clear();
        // The old vector must be fetched before it is replaced, since TearDown puts it back for
        // later tests.
        saved = get_interrupt_vector(9);
        set_interrupt_vector(9, {recording_handler, 0x167});
    }
    void TearDown() override { set_interrupt_vector(9, saved); }
    InterruptVector saved{};
};

TEST_F(Headless, TimeStepsAtFrameAndWaitPoints) {
    EXPECT_EQ(host_time_seconds(), 0.0);
    // 70 frames make one second, so a frame is 1/70 s; the 250 waits below add 0.25 s, or 1 ms
    // each.
    for (int i = 0; i < 70; ++i) service_point(ServicePoint::frame);
    EXPECT_NEAR(host_time_seconds(), 1.0, 1e-9);
    for (int i = 0; i < 250; ++i) service_point(ServicePoint::wait);
    EXPECT_NEAR(host_time_seconds(), 1.25, 1e-9);
    service_point(ServicePoint::timer_query);
    EXPECT_NEAR(host_time_seconds(), 1.25, 1e-9) << "a single time query does not move time";
    headless_set_frame_step(0.5);
    service_point(ServicePoint::frame);
    EXPECT_NEAR(host_time_seconds(), 1.75, 1e-9);
}

// The counterpart of the single query above, which leaves time alone: only a long run of queries
// moves it, and by how much is left open.
TEST_F(Headless, EndlessTimeQueriesStillLetTimeMove) {
    // A loop that only reads the clock must not wait forever.
    for (int i = 0; i < 5000; ++i) service_point(ServicePoint::timer_query);
    EXPECT_GT(host_time_seconds(), 0.0);
}

TEST_F(Headless, ScriptedKeysArriveAtTheirTimeInOrder) {
    // Scripted out of order on purpose: delivery goes by time, and by script order where times are
    // equal.
    headless_script_key(0.1, 0x01);
    headless_script_key(0.05, 0x1E);
    headless_script_key(0.1, 0x81);   // same moment: after the 0x01
    int frames_to_a = 0;
    // The limit of 100 frames turns a key that never arrives into a failure instead of an endless
    // loop.
    while (received.empty() && frames_to_a < 100) {
        service_point(ServicePoint::frame);
        ++frames_to_a;
    }
    // 0.05 s is reached at frame 4 (4/70 s); the byte is handed over at the
    // next service point.
    EXPECT_EQ(frames_to_a, 5);
    ASSERT_EQ(received, std::vector<uint8_t>({0x1E}));
    // Brings the total to 15 frames, about 0.21 s, well past the two keys at 0.1 s.
    for (int i = 0; i < 10; ++i) service_point(ServicePoint::frame);
    EXPECT_EQ(received, std::vector<uint8_t>({0x1E, 0x01, 0x81}));
    EXPECT_EQ(headless_pending_keys(), 0u);
}

TEST_F(Headless, ScriptTextIsParsedOrRejectedWhole) {
    // Entries are seconds, a colon and a hexadecimal byte in either letter case, separated by
    // commas.
    EXPECT_TRUE(headless_script_parse("0.5:1e,1:9E"));
    EXPECT_EQ(headless_pending_keys(), 2u);
    // Some of these begin with a valid entry, such as "1:01,2". The count staying at 2 shows that
    // the valid part is not kept.
    const char* bad[] = {"x", "1:", "1:100", "-1:01", "1:01,", "1:01;2:02", ":01", "1:01,2"};
    for (const char* text : bad) {
        EXPECT_FALSE(headless_script_parse(text)) << text;
        EXPECT_EQ(headless_pending_keys(), 2u) << text;
    }
    // Time alone delivers nothing: pumping collects the keys now due, including the one at exactly
    // 1.0 s, and the service point hands them over.
    headless_advance(1.0);
    host_pump_events();
    service_point(ServicePoint::frame);
    EXPECT_EQ(received, std::vector<uint8_t>({0x1E, 0x9E}));
}

TEST_F(Headless, KeepsTheLastPicture) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_FALSE(headless_last_picture(&pixels, &w, &h));
    std::vector<uint32_t> first(4 * 3, 0x00112233);
    std::vector<uint32_t> second(2 * 2, 0x00FF0000);
    host_show(first.data(), 4, 3);
    host_show(second.data(), 2, 2);
    // The null picture must neither replace the kept one nor be counted, hence two pictures below.
    host_show(nullptr, 2, 2);   // ignored
    ASSERT_TRUE(headless_last_picture(&pixels, &w, &h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pixels, second);
    EXPECT_EQ(headless_pictures_shown(), 2u);
}

// Six bytes are enough for the longest sequence, that of Pause. A key without a code gives an
// empty vector.
std::vector<uint8_t> bytes_of(int sdl_scancode, bool make) {
    uint8_t out[6];
    int n = set1_bytes_of_sdl_scancode(sdl_scancode, make, out);
    return std::vector<uint8_t>(out, out + n);
}

TEST(ScanCodes, SdlKeysBecomeSetOneMakeAndBreak) {
    using V = std::vector<uint8_t>;
    struct Case {
        int key;
        V make, brk;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
        {SDL_SCANCODE_A, {0x1E}, {0x9E}},
        {SDL_SCANCODE_BACKSPACE, {0x0E}, {0x8E}},
        {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
        {SDL_SCANCODE_F10, {0x44}, {0xC4}},
        {SDL_SCANCODE_F12, {0x58}, {0xD8}},
        {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
        {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
        {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        {SDL_SCANCODE_LEFT, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
        {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
        {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        {SDL_SCANCODE_F13, {}, {}},   // no such key on a PC keyboard
    };
    // A release is the make code with bit 7 set, 0x1E to 0x9E, while an 0xE0 prefix stays as it
    // is. Pause sends everything on the press and nothing on release.
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(c.key, true), c.make) << SDL_GetScancodeName(static_cast<SDL_Scancode>(c.key));
        EXPECT_EQ(bytes_of(c.key, false), c.brk) << SDL_GetScancodeName(static_cast<SDL_Scancode>(c.key));
    }
}

TEST(ScanCodes, EveryMappedKeyHasItsOwnCode) {
    // Indexed by the whole 16-bit code, because keypad 8 and the up arrow share 0x48 and differ
    // only in the prefix.
    std::vector<int> owner(0x10000, -1);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        uint16_t code = set1_code_of_sdl_scancode(sc);
        if (!code) continue;
        // Bit 7 must be free, as it marks the release.
        EXPECT_LT(code & 0xFF, 0x80) << sc;
        EXPECT_EQ(owner[code], -1) << "codes of " << owner[code] << " and " << sc << " clash";
        owner[code] = sc;
    }
}

TEST(ScanCodes, TerminalCharacters) {
    struct Case {
        uint8_t ch;
        uint16_t code;
        bool shift;
    };
    const Case cases[] = {{0x1B, 0x01, false}, {'a', 0x1E, false}, {'A', 0x1E, true},
                          {'1', 0x02, false}, {'!', 0x02, true}, {'\r', 0x1C, false},
                          {0x7F, 0x0E, false}, {' ', 0x39, false}, {'/', 0x35, false},
                          {'?', 0x35, true}, {0x01, 0x1E, false}, {0xC3, 0, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a match means the function really set
        // it.
        bool shift = !c.shift;
        EXPECT_EQ(set1_code_of_terminal_char(c.ch, &shift), c.code) << int(c.ch);
        // For a character without a key, such as 0xC3, the shift result is left unchecked.
        if (c.code) {
            EXPECT_EQ(shift, c.shift) << int(c.ch);
        }
    }
}

}  // namespace
