#include "driver/intro.h"

#include <cstdio>
#include <cstring>

#include "driver/intro_load.h"
#include "driver/intro_options.h"
#include "driver/sine_table.h"
#include "framework/framework.h"
#include "framework/keyboard.h"
#include "framework/music.h"
#include "framework/music_clock.h"
#include "raster/geometry.h"
#include "raster/palette.h"
#include "scenes/scenes.h"
#include "scenes/show_members.h"
#include "scenes/show_state.h"
#include "scenes/show_words.h"
#include "video/display_modes.h"

namespace {

// Each frame block holds 200 rows at the widest geometry a display mode sets
// (360 pixels, the Hercules mode): the scenes draw fixed row ranges (the static
// window from row 20, the eyes from row 20 for the clip height) at the
// geometry's width, which at 360 wide reaches past 320 x 200 x 2 bytes.
constexpr int32_t frame_bytes = 360 * 200 * 2;
constexpr int32_t grid_map_bytes = 6720;
constexpr int32_t grid_map_lead = 160;

void apply_framework_settings() {
    framework_config.keyboard_mode = 2;
    framework_config.use_timer = 0;
    framework_config.verbose = 0;
    framework_config.exit_text_mode = 2;
    framework_config.player = 1;
    invert_colours = 0;
    video.display_mode = 3;
    manual_sound_setup = 0;
}

void load_assets() {
    std::printf("\xFE WaiTiNg foR thE liTTle lOaDer: ");
    std::fflush(stdout);
    std::memset(cue_flags, 1, sizeof cue_flags);

    work_frame = static_cast<FrameBuffer>(alloc_or_die(frame_bytes));
    still_frame = static_cast<FrameBuffer>(alloc_or_die(frame_bytes));
    for (int i = 0; i < show_member_count; ++i) {
        const ShowMember& member = show_members[i];
        if (member.image) *member.image = load_image(member.name);
        if (member.font) *member.font = load_font(member.name);
        if (member.bytes) *member.bytes = load_member(member.name);
        if (member.words) load_words(member.name);
        // The colour tables and the byte maps come right after the palette.
        if (member.bytes == &palette_member) {
            build_palette_tables(palette_member);
            grid_map_a = static_cast<uint8_t*>(alloc_or_die(grid_map_bytes)) + grid_map_lead;
            grid_map_b = static_cast<uint8_t*>(alloc_or_die(grid_map_bytes)) + grid_map_lead;
        }
    }
    std::printf("\n");
}

void run_show() {
    while (last_scan_code != 1) {
        music_poll();
        scene_frame();
    }
}

}  // namespace

int intro_main(int argc, char** argv) {
    apply_framework_settings();
    if (!intro_parse_options(argc, argv)) return 1;
    std::printf("\xFE Try /? at commandline for extended ops!\n");

    if (!file_exists(intro_module_name)) framework_exit("zorbalux.xm not found!");
    if (!file_exists(intro_archive_name)) framework_exit("zorbalux.rpk not found!");
    music_start(intro_module_name);
    framework_init();
    set_geometry(320, 200, 16);
    build_sine_table(sine_table, 1024, 16, 1.0f);

    if (const char* message = archive_open_or_create(intro_archive_name, &intro_archive, 0, 0)) {
        archive_close(&intro_archive);   // the headers read before the damage
        framework_exit(message);
    }
    load_assets();
    archive_close(&intro_archive);

    if (const char* message = set_display_mode()) {
        music_stop();
        framework_exit(message);
    }
    music_play();
    video.blur_passes = 0;
    clock_set(0);
    last_scan_code = 0;

    run_show();

    music_stop();
    video.blur_passes = 1;
    closing_scene();
    restore_display();
    exit_with_code(0);
    std::printf("%s\n", show_farewell);
    std::fflush(stdout);
    return 0;
}
