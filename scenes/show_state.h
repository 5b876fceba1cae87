// The show's program-wide state: the option flags, the frames and maps, every
// loaded asset, the sine table and the one-shot cue flags. Start-up fills it;
// the scenes read it.
#pragma once
#include <cstdint>

#include "formats/archive.h"
#include "formats/font.h"
#include "formats/image.h"
#include "raster/frame.h"

extern uint8_t invert_colours;   // -r: red and blue exchanged

extern FrameBuffer work_frame;
extern FrameBuffer still_frame;
extern uint8_t* grid_map_a;      // 160 bytes into its 6720-byte block
extern uint8_t* grid_map_b;

extern ImageRecord* mago5_image;
extern ImageRecord* logo5_image;
extern ImageRecord* misojos3_image;
extern ImageRecord* iwant_images[4];
extern ImageRecord* what_images[4];
extern ImageRecord* delfin1_image;
extern ImageRecord* delfin2_image;
extern FontRecord* novela_font;
extern FontRecord* font22_font;
extern uint8_t* palette_member;

constexpr int sine_table_size = 1280;
extern int32_t sine_table[sine_table_size];

constexpr int cue_flag_count = 256;
extern uint8_t cue_flags[cue_flag_count];

extern ArchiveHandle intro_archive;

// All of the above as at program start: the switch off, no frame, picture,
// font or palette loaded (their blocks are the framework's), the tables
// clear, the archive's directory released.
void show_state_reset();
