/*
 * Defines the state the scenes share and the reset that returns it to its starting values. The
 * image, font, frame and map pointers own nothing: resetting them only forgets the addresses. The
 * archive directory is different, being released both by the reset and at program end.
 */
#include "scenes/show_state.h"

#include <cstring>

uint8_t invert_colours = 0;

FrameBuffer work_frame = nullptr;
FrameBuffer still_frame = nullptr;
uint8_t* grid_map_a = nullptr;
uint8_t* grid_map_b = nullptr;

ImageRecord* mago5_image = nullptr;
ImageRecord* logo5_image = nullptr;
ImageRecord* misojos3_image = nullptr;
ImageRecord* iwant_images[4] = {};
ImageRecord* what_images[4] = {};
ImageRecord* delfin1_image = nullptr;
ImageRecord* delfin2_image = nullptr;
FontRecord* novela_font = nullptr;
FontRecord* font22_font = nullptr;
uint8_t* palette_member = nullptr;

int32_t sine_table[sine_table_size];
uint8_t cue_flags[cue_flag_count];

// Constructed empty before the program starts; whatever directory entries it
// still holds at program end are released with it.
struct IntroArchiveOwner {
    ~IntroArchiveOwner() { list_clear(&intro_archive); }
};
ArchiveHandle intro_archive;
// Defined after intro_archive, so it is destroyed before it and its destructor still finds the
// handle alive.
static IntroArchiveOwner intro_archive_owner;

void show_state_reset() {
    invert_colours = 0;
    work_frame = still_frame = nullptr;
    grid_map_a = grid_map_b = nullptr;
    mago5_image = logo5_image = misojos3_image = nullptr;
    // The loop variable is a reference to the pointer, so the array's own element is cleared.
    for (ImageRecord*& image : iwant_images) image = nullptr;
    for (ImageRecord*& image : what_images) image = nullptr;
    delfin1_image = delfin2_image = nullptr;
    novela_font = font22_font = nullptr;
    palette_member = nullptr;
    std::memset(sine_table, 0, sizeof sine_table);
    std::memset(cue_flags, 0, sizeof cue_flags);
    list_clear(&intro_archive);
}
