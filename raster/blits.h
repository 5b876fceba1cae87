// Clipped blits: a w x h source block (row length w) placed with its top-left
// element at (x, y) on a W x H destination (row length W). Whatever falls
// outside the destination is cut away; sizes of 0 or less draw nothing.
#pragma once
#include <cstdint>

// The shape of a 16-bit blit, as handed to text drawing for its glyphs.
using Blit16Function = void (*)(uint16_t* destination, const uint16_t* source, int32_t x,
                                int32_t y, int32_t w, int32_t h, int32_t W, int32_t H);

void blit8(uint8_t* destination, const uint8_t* source, int32_t x, int32_t y, int32_t w,
           int32_t h, int32_t W, int32_t H);
// Source bytes of 0 are transparent.
void blit8_keyed(uint8_t* destination, const uint8_t* source, int32_t x, int32_t y,
                 int32_t w, int32_t h, int32_t W, int32_t H);

void blit16(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y, int32_t w,
            int32_t h, int32_t W, int32_t H);
// Source pixels of 0x0000 are transparent.
void blit16_keyed(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y,
                  int32_t w, int32_t h, int32_t W, int32_t H);
// Saturating sum of destination and source (add_rows).
void blit16_add(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y,
                int32_t w, int32_t h, int32_t W, int32_t H);
// Source minus colour, saturated at 0 per channel (subtract_colour_pairs). Works
// in pairs: with an odd clipped width the last column of each row is untouched.
void blit16_subtract_colour(uint16_t colour, uint16_t* destination, const uint16_t* source,
                            int32_t x, int32_t y, int32_t w, int32_t h, int32_t W, int32_t H);
// Source minus colour (subtract_colour_keyed_row); written only where the
// result is not black.
void blit16_subtract_colour_keyed(uint16_t colour, uint16_t* destination,
                                  const uint16_t* source, int32_t x, int32_t y, int32_t w,
                                  int32_t h, int32_t W, int32_t H);
// Halving average of destination and source (average_565). Works in pairs like
// blit16_subtract_colour.
void blit16_average(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y,
                    int32_t w, int32_t h, int32_t W, int32_t H);

void blit32(uint32_t* destination, const uint32_t* source, int32_t x, int32_t y, int32_t w,
            int32_t h, int32_t W, int32_t H);
// Source words of 0 are transparent.
void blit32_keyed(uint32_t* destination, const uint32_t* source, int32_t x, int32_t y,
                  int32_t w, int32_t h, int32_t W, int32_t H);

// Onto a frame of the current screen geometry's size; source pixels of 0x8596
// are transparent.
constexpr uint16_t screen_key_colour = 0x8596;
void blit16_screen_keyed(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y,
                         int32_t w, int32_t h);
