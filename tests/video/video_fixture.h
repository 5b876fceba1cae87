// Power-on emulated PC for the video tests: video hardware, DPMI, memory,
// framework memory table and the video layer's state all fresh per test.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "framework/framework.h"
#include "machine/bios_video.h"
#include "machine/dpmi.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/scanout.h"
#include "machine/vesa.h"
#include "machine/vga.h"
#include "raster/geometry.h"
#include "video/display_modes.h"

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        framework_config.keyboard_mode = 0;
        framework_config.use_timer = 0;
        framework_init();
        machine_reset();
        video = VideoState{};
        set_geometry(320, 200, 16);
    }
    void TearDown() override {
        restore_display();
        for (BlockSlot& slot : block_table.slots)
            if (slot.raw) block_free(slot.aligned);
        vbe_configure(vbe_default_card());
        dpmi_reset();
    }

    // Size of the table block holding address, or -1.
    static int32_t block_size(const void* address) {
        for (const BlockSlot& slot : block_table.slots)
            if (slot.raw && slot.aligned == address) return slot.size;
        return -1;
    }
    static int blocks_held() {
        int n = 0;
        for (const BlockSlot& slot : block_table.slots) n += slot.raw != nullptr;
        return n;
    }
};

// A frame of 320 x 200 pixels filled with one value.
inline std::vector<uint16_t> solid_frame(uint16_t value, int pixels = 64000) {
    return std::vector<uint16_t>(pixels, value);
}
