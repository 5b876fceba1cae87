// Scaled sprites: a whole picture stretched or shrunk to dw x dh, centred on
// (cx, cy), clipped to the destination. The centred family draws into a frame
// of the current screen geometry's size (also its row length); each row is one
// span kernel run with a 16.16 fixed-point source step.
#pragma once
#include <cstdint>

void sprite_add_colour(uint16_t* destination, const uint16_t* source, uint16_t colour,
                       int32_t cx, int32_t cy, int32_t dw, int32_t dh, int32_t sw, int32_t sh);
void sprite_subtract_colour(uint16_t* destination, const uint16_t* source, uint16_t colour,
                            int32_t cx, int32_t cy, int32_t dw, int32_t dh, int32_t sw,
                            int32_t sh);
// Centred on cx + 1.
void sprite_subtract_colour_add(uint16_t* destination, const uint16_t* source,
                                uint16_t colour, int32_t cx, int32_t cy, int32_t dw,
                                int32_t dh, int32_t sw, int32_t sh);
void sprite_copy(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                 int32_t dw, int32_t dh, int32_t sw, int32_t sh);
void sprite_average(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                    int32_t dw, int32_t dh, int32_t sw, int32_t sh);
void sprite_add(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                int32_t dw, int32_t dh, int32_t sw, int32_t sh);
// Byte elements: an 8-bit frame of the screen's width and height.
void sprite_copy8(uint8_t* destination, const uint8_t* source, int32_t cx, int32_t cy,
                  int32_t dw, int32_t dh, int32_t sw, int32_t sh);
// Keyed copy (0x0000 transparent) with steps of sw / dw and sh / dh.
void sprite_keyed(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                  int32_t dw, int32_t dh, int32_t sw, int32_t sh);

// Draws the square source of side 1 << s at d x d centred on (cx, cy) with a
// saturating add, into a W x H destination (W is its row length).
void sprite_square_add(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                       int32_t d, int32_t s, int32_t W, int32_t H);

constexpr int sprite_mip_levels = 9;
constexpr int sprite_mip_first = 3;
constexpr int sprite_mip_last = 8;

// level[L] is a square picture of side 1 << L for L = 3..8; level 8 is the
// caller's 256 x 256 picture, levels 3..7 are memory-table blocks.
struct SpriteMips {
    uint16_t* level[sprite_mip_levels];
};

// Sets level 8 to picture and reduces the picture into new blocks for levels
// 7 down to 3, each from the full picture. Returns false without a picture,
// or if a block could not be allocated; that level and the ones below it
// then stay null.
bool build_sprite_mips(SpriteMips* mips, uint16_t* picture);

// Draws at d x d from the level of smallest side greater than d (8..256),
// onto a frame of the screen geometry's size. A missing level draws nothing.
void sprite_mip_add(uint16_t* destination, const SpriteMips* mips, int32_t cx, int32_t cy,
                    int32_t d);

// Resamples a whole sw x sh picture to dw x dh with bilinear weights. Does
// nothing if dw or dh is 0 or less, or if the sizes are already equal.
void resize_bilinear(uint16_t* destination, const uint16_t* source, int32_t dw, int32_t dh,
                     int32_t sw, int32_t sh);
