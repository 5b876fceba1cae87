// Music clock and position poll.
#include "framework/music_clock.h"

#include "framework/framework.h"
#include "framework/music.h"

int32_t clock_offset = 0;
uint32_t music_order = 0;
uint32_t music_row = 0;
KitTimerFunction clock_kit_timer = music_timer;
KitPositionFunction clock_kit_position = music_position;

namespace {

// Whole seventieths of a second in t units of 1/65536 s. The product is taken
// in 64 bits: in 32 it would wrap after about 468 s, and the show runs on.
int32_t seventieths(uint32_t t) {
    return static_cast<int32_t>((static_cast<int64_t>(t) * 70) >> 16);
}

}  // namespace

int32_t clock_read() {
    if (framework_config.player != 1) return 0;
    uint32_t ticks = static_cast<uint32_t>(seventieths(clock_kit_timer()));
    return static_cast<int32_t>(static_cast<uint32_t>(clock_offset) + ticks);
}

void clock_set(int32_t value) {
    if (framework_config.player != 1) return;
    uint32_t ticks = static_cast<uint32_t>(seventieths(clock_kit_timer()));
    clock_offset = static_cast<int32_t>(static_cast<uint32_t>(value) - ticks);
}

void music_poll() {
    if (framework_config.player != 1) return;
    uint32_t order = 0, row = 0;
    clock_kit_position(&order, &row);
    music_row = row;
    music_order = order;
}
