/*
 * A row can last several frames; the first to find the flag armed acts and disarms it, so later
 * ones do nothing.
 */
#include "scenes/triggers.h"

#include "framework/music_clock.h"
#include "scenes/show_state.h"

void row_zero_trigger(uint8_t flag, TriggerAction action) {
    if (music_row == 0 && cue_flags[flag]) {
        if (action) action();
        clock_set(0);
        cue_flags[flag] = 0;
    }
    if (music_row == 1) cue_flags[flag] = 1;
}

bool take_cue(uint8_t flag) {
    if (!cue_flags[flag]) return false;
    cue_flags[flag] = 0;
    return true;
}
