// Display-mode numbers for tests that need one the mode table does not list.
#pragma once
#include <cstdint>

#include "video/display_modes.h"

// The lowest number without an entry in the mode table (such numbers show nothing).
inline int unlisted_display_mode() {
    int number = 0;
    while (number < 255 && find_display_mode(static_cast<uint8_t>(number))) ++number;
    return number;
}
