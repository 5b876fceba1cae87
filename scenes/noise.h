// The television static shared by the first two scenes: a coarse field of
// noise levels, enlarged four times with bilinear steps into 160 rows of
// colour-table pixels, every second row dimmer like scan lines.
#pragma once
#include <cstdint>

constexpr int32_t noise_columns = 80;
constexpr int32_t noise_rows = 39;                              // rows that get new noise
constexpr int32_t noise_cells = noise_columns * noise_rows;     // 3120
constexpr int32_t noise_block_rows = 40;                        // 4 x 4 pixel blocks down
constexpr int32_t noise_top_row = 20;                           // first frame row of the static
constexpr int32_t noise_screen_rows = 4 * noise_block_rows;     // 160

// field[i] = source[i] + amplitude / 2 + random mod amplitude, at most 255, for
// the 3120 cells; amplitude 0 copies source into field.
void make_noise(uint8_t* field, const uint8_t* source, uint8_t amplitude);

// target: first pixel of a row of a 320-wide frame; field: 80 bytes before
// row 0 of the noise field (row -1, which must read 0). Draws 160 rows from
// palette_bright (even rows of each block) and palette_dim (odd rows).
void draw_noise_screen(uint16_t* target, const uint8_t* field);

// Black bars on the top and bottom 20 rows of a frame of the screen geometry.
constexpr int32_t letterbox_rows = 20;
void clear_letterbox(uint16_t* frame);

// The start of every static frame: bars, new noise in grid_map_a from
// grid_map_b at amplitude 64, and the static drawn into work_frame.
void draw_static_frame();
// The same frame, then lowered by colour as subtract_colour_pairs(colour)
// over the whole frame would, in one pass; and then brightened as
// add_colour_pairs(colour) would.
void draw_static_frame_faded(uint16_t colour);
void draw_static_frame_flashed(uint16_t colour);
