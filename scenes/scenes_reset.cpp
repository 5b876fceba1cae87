// The scenes' own state back to what it is before the first frame.
#include <cstring>

#include "scenes/random.h"
#include "scenes/scene1.h"
#include "scenes/scene3.h"
#include "scenes/scene4.h"
#include "scenes/scenes.h"

void scenes_reset() {
    random_restart();
    std::memset(jitter_x, 0, sizeof jitter_x);
    std::memset(jitter_y, 0, sizeof jitter_y);
    mago_rise = 0;
    dolphin_start = 0;
    lyric_index = 0;
    std::memset(lyric_line, 0, sizeof lyric_line);
    lyric_width = 0;
}
