// The VBE bridge on the emulated card: queries, mode search and set, mapping,
// the driver report and the paged mode listing.
#include <cstdio>
#include <string>

#include "framework/keyboard.h"
#include "machine/keyboard_controller.h"
#include "video/vbe.h"
#include "video/vbe_far.h"
#include "video_fixture.h"

namespace {

// Clears vbe_pm_entries before each test, so CheckCodes can take a non-null entry as the work of
// its own vbe_check call.
class VbeTest : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        vbe_pm_entries = {};
    }
    // Starts from a fresh default card, so only the list, its length and its place differ, and
    // card settings a test made earlier are not carried over.
    void use_modes(const VbeModeEntry* modes, int count, bool in_rom = false) {
        VbeCardConfig card = vbe_default_card();
        card.modes = modes;
        card.mode_count = count;
        card.list_in_rom = in_rom;
        vbe_configure(card);
    }
};

// 0x121 and 0x122 are alike in size and depth, so a search for 320 x 200 x 16 shows which of two
// equals wins. 0x123 differs from them in height alone.
const VbeModeEntry twin_modes[] = {
    {0x120, 640, 480, 8}, {0x121, 320, 200, 16}, {0x122, 320, 200, 16}, {0x123, 320, 400, 16}};

TEST_F(VbeTest, ControllerInformation) {
    const uint8_t* info = vbe_controller_info();
    ASSERT_NE(info, nullptr);
    // The signature is four bytes with no terminator, so the string is built with an explicit
    // length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info), 4), "VESA");
    EXPECT_EQ(read_le16(info + vbe_field::version), 0x0200);
    EXPECT_EQ(vbe_far_string(vbe_far_pointer_at(info, vbe_field::oem_string)), vbe_card().oem_string);
    EXPECT_EQ(vbe_far_mode_at(vbe_far_pointer_at(info, vbe_field::video_modes), 0), 0x100);
    // The query has to give its DOS memory back before it returns; the caller has nothing to free.
    EXPECT_EQ(dpmi_dos_blocks_in_use(), 0);
    // Every call asks the BIOS again.
    VbeCardConfig card = vbe_default_card();
    card.version = 0x0300;
    vbe_configure(card);
    EXPECT_EQ(read_le16(vbe_controller_info() + vbe_field::version), 0x0300);
}

TEST_F(VbeTest, FailingServicesGiveNull) {
    dpmi_config.fail_dos_alloc = true;
    EXPECT_EQ(vbe_controller_info(), nullptr);
    EXPECT_EQ(vbe_mode_info(0x10E), nullptr);
    EXPECT_EQ(vbe_check(), 1);
    // Clears the injected allocation failure, so that the next query gets as far as the free and
    // fails there alone.
    dpmi_reset();
    dpmi_config.fail_dos_free = true;
    EXPECT_EQ(vbe_controller_info(), nullptr);
    dpmi_reset();
    VbeCardConfig card = vbe_default_card();
    card.present = false;
    vbe_configure(card);
    EXPECT_EQ(vbe_controller_info(), nullptr);
    EXPECT_EQ(vbe_check(), 1);
    EXPECT_EQ(dpmi_dos_blocks_in_use(), 0);
}

// With the test above this covers the four results: 0 for a usable driver, 1 for no controller
// information, 2 for a version below 2.0 and 3 for a missing protected mode interface.
TEST_F(VbeTest, CheckCodes) {
    EXPECT_EQ(vbe_check(), 0);
    EXPECT_NE(vbe_pm_entries.set_window, nullptr);
    EXPECT_NE(vbe_pm_entries.set_primary_palette, nullptr);

    VbeCardConfig card = vbe_default_card();
    card.pm_interface = false;
    vbe_configure(card);
    EXPECT_EQ(vbe_check(), 3);

    // The first check filled these entries. Unless they are cleared here, the null test below
    // could not tell old pointers from ones fetched for the 1.2 driver.
    vbe_pm_entries = {};
    card = vbe_default_card();
    card.version = 0x0102;
    vbe_configure(card);
    EXPECT_EQ(vbe_check(), 2);
    EXPECT_EQ(vbe_pm_entries.set_window, nullptr) << "4F0Ah was asked of a 1.2 driver";
}

TEST_F(VbeTest, ModeSearch) {
    // The built-in list lies in the caller's block, which later queries reuse.
    EXPECT_EQ(vbe_find_mode(320, 200, 16), 0x10E);
    EXPECT_EQ(vbe_find_mode(320, 200, 8), 0x130);
    // Width, height and depth must all match exactly: 201 lines find nothing although 200 exist,
    // and 0 is the answer for no mode.
    EXPECT_EQ(vbe_find_mode(320, 201, 16), 0);
    use_modes(twin_modes, 4);
    // Of the two equal modes the one earlier in the list is returned.
    EXPECT_EQ(vbe_find_mode(320, 200, 16), 0x121);
    use_modes(twin_modes, 4, true);
    EXPECT_EQ(vbe_find_mode(320, 400, 16), 0x123);
    use_modes(twin_modes, 0);
    EXPECT_EQ(vbe_find_mode(320, 200, 16), 0);
    EXPECT_EQ(dpmi_dos_blocks_in_use(), 0);
}

TEST_F(VbeTest, ModeWhoseInformationFailsIsSkipped) {
    VbeCardConfig card = vbe_default_card();
    card.modes = twin_modes;
    card.mode_count = 4;
    // The failing mode is the first of the twins, so the search has to go on past a null
    // vbe_mode_info to reach 0x122 instead of giving up.
    card.failing_info_modes[0] = 0x121;
    vbe_configure(card);
    EXPECT_EQ(vbe_mode_info(0x121), nullptr);
    EXPECT_EQ(vbe_find_mode(320, 200, 16), 0x122);
}

TEST_F(VbeTest, LinearModeSetAndUnmap) {
    uint8_t* fb = vbe_set_linear_mode(0x10E);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb, vbe_state.frame_buffer);
    // The mask keeps the low nine bits, so the comparison holds whether or not the stored mode
    // carries the linear flag: 0x410E & 0x1FF is 0x10E.
    EXPECT_EQ(vbe_state.mode & 0x1FF, 0x10E);
    EXPECT_EQ(vbe_state.width, 320);
    EXPECT_EQ(vbe_state.bits, 16);
    // BX of the mode set call is the mode with bit 14 added, which asks VBE for the linear frame
    // buffer: 0x10E | 0x4000 = 0x410E.
    EXPECT_EQ(RealModeCall.ebx & 0xFFFF, 0x410Eu);
    EXPECT_EQ(dpmi_mappings_in_use(), 1);
    // 320 x 200 pixels of two bytes make 128000 bytes, and the whole visible picture must read as
    // zero after the mode set.
    for (int i = 0; i < 128000; ++i) ASSERT_EQ(fb[i], 0) << i;
    vbe_unmap(fb);
    EXPECT_EQ(dpmi_mappings_in_use(), 0);

    EXPECT_EQ(vbe_set_linear_mode(0x1FF), nullptr);   // no such mode
    VbeCardConfig card = vbe_default_card();
    card.fail_mode_set = true;
    vbe_configure(card);
    EXPECT_EQ(vbe_set_linear_mode(0x10E), nullptr);
    // Puts a working card back, so that the mapping is the only step left to fail.
    vbe_configure(vbe_default_card());
    dpmi_config.fail_mapping = true;
    EXPECT_EQ(vbe_set_linear_mode(0x10E), nullptr);
    EXPECT_EQ(dpmi_mappings_in_use(), 0);
}

// Configures the card before the capture starts, and ends the capture before returning, so reports
// can be taken one after another in a test.
std::string report_of(const VbeCardConfig& card, int* code) {
    vbe_configure(card);
    testing::internal::CaptureStdout();
    *code = vbe_report();
    return testing::internal::GetCapturedStdout();
}

TEST_F(VbeTest, ReportOfAFullDriver) {
    VbeCardConfig card = vbe_default_card();
    // VBE counts memory in blocks of 64K, so 64 blocks are reported as 4096K.
    card.total_memory = 64;
    int code = -1;
    std::string out = report_of(card, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, std::string("\xFE Initializing VESA interface... \n") + "\xFE VBE driver  : " + card.oem_string +
                       ", revision 1.3\n" + "\xFE VBE version : 2.0\n" + "\xFE Vendor name : " + card.vendor_name +
                       "\n" + "\xFE Product     : " + card.product_name + ", revision " + card.product_revision +
                       "\n" + "\xFE Total Mem   : 4096K\n");
}

TEST_F(VbeTest, ReportFailures) {
    VbeCardConfig old = vbe_default_card();
    old.version = 0x0102;
    int code = -1;
    std::string out = report_of(old, &code);
    EXPECT_EQ(code, 2);
    // A 1.2 block has no driver revision field; it is printed as the card left it.
    uint16_t revision = read_le16(vbe_controller_info() + vbe_field::oem_software_revision);
    EXPECT_EQ(out, std::string("\xFE Initializing VESA interface... \n") + "\xFE VBE driver  : " + old.oem_string +
                       ", revision " + std::to_string(revision >> 8) + "." + std::to_string(revision & 0xFF) + "\n" + "\xFE VBE version : 1.2\n" +
                       "\xFE Sorry, Folk, need Vesa 2.0 or higher (try univbe) !!!\n");

    VbeCardConfig none = vbe_default_card();
    none.present = false;
    out = report_of(none, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "\xFE Initializing VESA interface... \n\xFE Unable to initialize Vesa!!!\n");

    VbeCardConfig no_pm = vbe_default_card();
    no_pm.pm_interface = false;
    out = report_of(no_pm, &code);
    EXPECT_EQ(code, 3);
    const std::string last = "\xFE Unable to initialize protected mode VBE interface!!!\n";
    // Guards the subtraction below, which is unsigned and would wrap if the output were shorter
    // than the expected line.
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    // The memory line is present although the code is 3: the driver's details are printed before
    // the protected mode failure ends the report.
    EXPECT_NE(out.find("\xFE Total Mem   : 2048K\n"), std::string::npos);
}

// Presses Escape through the keyboard controller on every fifth wait of the
// listing and releases it on the next, noting which mode was queried last at
// each press.
int pump_calls = 0;
std::vector<uint16_t> escape_after_mode;
// Calls 5, 10, 15 and so on press the key, and calls 6, 11, 16 release it. Call 1 also leaves
// remainder 1, but nothing is pressed yet, hence the extra test on pump_calls.
void escape_pump() {
    ++pump_calls;
    if (pump_calls % 5 == 0) {
        // The VBE mode information call takes the mode number in CX, so the low word of ecx still
        // names the last mode asked for.
        escape_after_mode.push_back(static_cast<uint16_t>(RealModeCall.ecx));
        // 0x01 is the scan code for Escape going down; the release is the same code with bit 7
        // set, 0x81.
        kbc_receive(0x01);
    } else if (pump_calls % 5 == 1 && pump_calls > 1) {
        kbc_receive(0x81);
    }
}

class VbeListingTest : public VbeTest {
protected:
    void SetUp() override {
        VbeTest::SetUp();
        // Must follow the base SetUp, which puts keyboard_mode back to 0, and come before
        // keyboard_install.
        framework_config.keyboard_mode = 2;
        keyboard_install();
        kbc_reset();
        saved_pump_ = kbc_pump;
        kbc_pump = escape_pump;
        pump_calls = 0;
        escape_after_mode.clear();
    }
    void TearDown() override {
        // The pump is a global, so the saved one has to return, or later tests would receive
        // Escapes from this listing.
        kbc_pump = saved_pump_;
        keyboard_remove();
        framework_config.keyboard_mode = 0;
        VbeTest::TearDown();
    }
    KbcPump saved_pump_ = nullptr;
};

TEST_F(VbeListingTest, TwentySevenModesTakeTwoPages) {
    std::vector<VbeModeEntry> modes;
    for (int i = 0; i < 27; ++i)
        modes.push_back({static_cast<uint16_t>(0x140 + i), static_cast<uint16_t>(320 + i), 200, 16});
    VbeCardConfig card = vbe_default_card();
    card.modes = modes.data();
    card.mode_count = 27;
    // 0x145 is the sixth mode. Its error line takes a place on the page like any other, so the
    // first page still ends after 26 lines, at i = 25.
    card.failing_info_modes[0] = 0x145;
    vbe_configure(card);

    testing::internal::CaptureStdout();
    vbe_list_modes();
    std::string out = testing::internal::GetCapturedStdout();

    std::string expected;
    const std::string prompt = "\xFE Press ESC to continue...\n";
    for (int i = 0; i < 27; ++i) {
        char line[80];
        if (0x140 + i == 0x145)
            std::snprintf(line, sizeof line, ". Video mode %Xh does not work properly!!!\n", 0x140 + i);
        else
            std::snprintf(line, sizeof line, ". Video mode %Xh: %dx200,16 bits depth\n", 0x140 + i, 320 + i);
        expected += line;
        if (i == 25) expected += prompt;
    }
    // The second page holds a single line and still gets its own prompt.
    expected += prompt;
    EXPECT_EQ(out, expected);
    // Each page waited for its own Escape: the first after mode 26, the
    // second after mode 27, and the listing returned after the second.
    ASSERT_EQ(escape_after_mode.size(), 2u);
    EXPECT_EQ(escape_after_mode[0], 0x140 + 25);
    EXPECT_EQ(escape_after_mode[1], 0x140 + 26);
    // The second Escape must not linger as a pending scan code once the listing has returned.
    EXPECT_EQ(last_scan_code, 0);
}

TEST_F(VbeListingTest, EmptyListPrintsNothing) {
    use_modes(twin_modes, 0);
    testing::internal::CaptureStdout();
    vbe_list_modes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // No Escape was pressed, so the listing made fewer than five waits: without modes there is no
    // prompt to answer.
    EXPECT_TRUE(escape_after_mode.empty());
}

}  // namespace
