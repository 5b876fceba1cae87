// One-shot actions at the first row of a pattern order, kept by cue_flags.
#pragma once
#include <cstdint>

using TriggerAction = void (*)();

// On row 0 with the flag armed: runs action (if any), restarts the music
// clock at 0 and disarms the flag. On row 1 the flag is armed again.
void row_zero_trigger(uint8_t flag, TriggerAction action);

// Returns true, and disarms the flag, if the flag was armed.
bool take_cue(uint8_t flag);
