// The console listing of every VBE mode, a page of 26 at a time, each page
// held until Escape is pressed.
#include <cstdio>

#include "framework/keyboard.h"
#include "machine/cpu.h"
#include "video/vbe.h"
#include "video/vbe_far.h"

namespace {

constexpr int page_entries = 26;
constexpr uint8_t escape_make = 1;

void wait_for_escape() {
    std::printf("\xFE Press ESC to continue...\n");
    std::fflush(stdout);
    last_scan_code = 0;
    while (last_scan_code != escape_make) service_point(ServicePoint::wait);
    last_scan_code = 0;
}

}  // namespace

void vbe_list_modes() {
    const uint8_t* info = vbe_controller_info();
    if (!info) return;
    // The list is read in place between the mode queries: from the controller
    // copy when it lay in the released block, else from real-mode memory.
    uint32_t list = vbe_far_pointer_at(info, vbe_field::video_modes);
    uint32_t i = 0;
    while (vbe_far_mode_at(list, i) != 0xFFFF) {
        for (int shown = 0; shown < page_entries; ++shown) {
            uint16_t mode = vbe_far_mode_at(list, i);
            if (mode == 0xFFFF) break;
            const uint8_t* m = vbe_mode_info(mode);
            if (m)
                std::printf(". Video mode %Xh: %dx%d,%d bits depth\n", mode, read_le16(m + vbe_field::x_resolution),
                            read_le16(m + vbe_field::y_resolution), m[vbe_field::bits_per_pixel]);
            else
                std::printf(". Video mode %Xh does not work properly!!!\n", mode);
            ++i;
        }
        wait_for_escape();
    }
}
