/*
 * Frees the blocks still held and puts the settings, table, keyboard, timer and music variables
 * back by plain assignment, without calling keyboard_remove or timer_remove.
 */
#include <cstdlib>
#include <cstring>

#include "framework/framework.h"
#include "framework/keyboard.h"
#include "framework/music.h"
#include "framework/music_clock.h"
#include "framework/timer.h"

void framework_reset() {
    framework_config = framework_config_defaults;
    // After framework_exit the slots still hold pointers already freed, so the flag must be tested
    // before it is cleared below.
    if (!block_table_released)
        for (BlockSlot& slot : block_table.slots)
            if (slot.raw) std::free(slot.raw);
    block_table = BlockTable{};
    block_table_released = 0;

    last_scan_code = 0;
    std::memset(key_down, 0, sizeof key_down);
    std::memset(key_released, 0, sizeof key_released);
    keyboard_installed = 0;

    tick_count = 0;
    shown_frames = 0;
    counting_active = 0;
    timer_installed = 0;

    music_loaded = 0;
    manual_sound_setup = 0;
    clock_offset = 0;
    music_order = 0;
    music_row = 0;
    clock_kit_timer = music_timer;
    clock_kit_position = music_position;
}
