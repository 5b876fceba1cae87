/*
 * Runs the reset of each layer in a fixed order, the show's scenes first and the machine last, and
 * keeps no state of its own.
 */
#include "driver/intro_reset.h"

#include "formats/formats_reset.h"
#include "framework/framework.h"
#include "machine/machine.h"
#include "raster/raster_reset.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "sound/music_kit.h"
#include "video/display_modes.h"

void intro_reset() {
    scenes_reset();
    show_state_reset();
    video_reset();
    formats_reset();
    raster_reset();
    framework_reset();   // frees the blocks the show still holds
    music_kit_reset();
    machine_reset();
}
