// Which scene draws the frame: the music order decides.
#include "framework/music_clock.h"
#include "scenes/scenes.h"

void scene_frame() {
    const uint32_t order = music_order;
    if (order <= 5)
        scene1_frame();
    else if (order <= 8)
        scene2_frame();
    else if (order <= 11)
        scene3_frame();
    else
        scene4_frame();
}
