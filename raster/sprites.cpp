// Scaled sprites: placement, clipping and stepping of a picture drawn at a
// requested size; each destination row is one span kernel run.
#include "raster/sprites.h"

#include "framework/framework.h"
#include "raster/geometry.h"
#include "raster/kernels.h"

namespace {

// The largest source side whose 16.16 positions fit the kernels' 32-bit
// start and step.
constexpr int32_t max_source_side = 0xFFFF;

// The centred rule: x0 = cx - dw / 2, steps of sw / (dw + 1) and sh / (dh + 1),
// left and top clips advance the start by the clipped count times the step.
// span(destination_row, source_row, count, u, s) draws one row.
template <typename Element, typename Span>
void draw_centred(Element* destination, const Element* source, int32_t cx, int32_t cy,
                  int32_t dw, int32_t dh, int32_t sw, int32_t sh, int32_t width,
                  int32_t height, Span span) {
    if (dw <= 0 || dh <= 0) return;
    // A side of 0xFFFF becomes 0xFFFF0000 in 16.16, which still fits 32 bits; 0x10000 would not.
    if (sw <= 0 || sh <= 0 || sw > max_source_side || sh > max_source_side) return;
    // The sum is 64-bit, so a centre near the int32_t limits cannot overflow.
    int64_t x0 = static_cast<int64_t>(cx) - dw / 2;
    if (x0 >= width) return;
    int64_t y0 = static_cast<int64_t>(cy) - dh / 2;
    if (y0 >= height) return;
    // Dividing by dw + 1 keeps dw whole steps short of the source's far edge, so no sample needs
    // clamping.
    const int64_t us = (static_cast<int64_t>(sw) * 65536) / (static_cast<int64_t>(dw) + 1);
    const int64_t vs = (static_cast<int64_t>(sh) * 65536) / (static_cast<int64_t>(dh) + 1);
    int64_t u0 = 0, v = 0;
    int64_t columns = dw, rows = dh;
    if (x0 < 0) {
        // The start keeps its fraction, so a clipped sprite samples the same columns as an
        // unclipped one: x0 = -3 with a step of 32768 starts at 98304, or 1.5 columns.
        u0 = -x0 * us;
        columns += x0;
        // Exactly 0 columns passes here and is stopped by the check after the right and bottom
        // clips.
        if (columns < 0) return;
        x0 = 0;
    }
    if (y0 < 0) {
        v = -y0 * vs;
        rows += y0;
        if (rows < 0) return;
        y0 = 0;
    }
    if (x0 + columns >= width) columns = width - x0;
    if (y0 + rows >= height) rows = height - y0;
    // Rows are sampled one step in, after any top clip: sh = 4 and dh = 7 give vs = 32768, so the
    // rows read are 0, 1, 1, 2, 2, 3, 3.
    v += vs;
    if (rows <= 0 || columns <= 0) return;
    Element* row = destination + y0 * width + x0;
    for (int64_t r = 0; r < rows; ++r) {
        // Each row restarts at the same u0; only the source row changes. The casts lose nothing,
        // because with a column left to draw u0 is below sw * 65536.
        span(row, source + (v >> 16) * sw, static_cast<int32_t>(columns),
             static_cast<uint32_t>(u0), static_cast<uint32_t>(us));
        v += vs;
        row += width;
    }
}

// Reads the screen geometry on each call, so the destination must hold a frame of the size in
// force at that moment.
template <typename Element, typename Span>
void draw_on_screen(Element* destination, const Element* source, int32_t cx, int32_t cy,
                    int32_t dw, int32_t dh, int32_t sw, int32_t sh, Span span) {
    draw_centred(destination, source, cx, cy, dw, dh, sw, sh, geometry.width, geometry.height,
                 span);
}

}  // namespace

// Spans are called without a colour, so the lambda captures it and hands it to the kernel.
void sprite_add_colour(uint16_t* destination, const uint16_t* source, uint16_t colour,
                       int32_t cx, int32_t cy, int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
    draw_on_screen(destination, source, cx, cy, dw, dh, sw, sh,
                   [colour](uint16_t* d, const uint16_t* s, int32_t n, uint32_t u, uint32_t st) {
                       span_add_colour(d, s, n, u, st, colour);
                   });
}

void sprite_subtract_colour(uint16_t* destination, const uint16_t* source, uint16_t colour,
                            int32_t cx, int32_t cy, int32_t dw, int32_t dh, int32_t sw,
                            int32_t sh) {
    draw_on_screen(destination, source, cx, cy, dw, dh, sw, sh,
                   [colour](uint16_t* d, const uint16_t* s, int32_t n, uint32_t u, uint32_t st) {
                       span_subtract_colour(d, s, n, u, st, colour);
                   });
}

void sprite_subtract_colour_add(uint16_t* destination, const uint16_t* source,
                                uint16_t colour, int32_t cx, int32_t cy, int32_t dw,
                                int32_t dh, int32_t sw, int32_t sh) {
    // Adding 1 to INT32_MAX would be signed overflow, so that one value is left as it is.
    const int32_t centre = cx == INT32_MAX ? cx : cx + 1;
    draw_on_screen(destination, source, centre, cy, dw, dh, sw, sh,
                   [colour](uint16_t* d, const uint16_t* s, int32_t n, uint32_t u, uint32_t st) {
                       span_subtract_colour_add(d, s, n, u, st, colour);
                   });
}

void sprite_copy(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                 int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
    draw_on_screen(destination, source, cx, cy, dw, dh, sw, sh, span_copy);
}

void sprite_average(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                    int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
    draw_on_screen(destination, source, cx, cy, dw, dh, sw, sh, span_average);
}

void sprite_add(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
    draw_on_screen(destination, source, cx, cy, dw, dh, sw, sh, span_add);
}

void sprite_copy8(uint8_t* destination, const uint8_t* source, int32_t cx, int32_t cy,
                  int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
    // Element becomes uint8_t here; widths and offsets count elements, so the same stepping serves
    // byte frames.
    draw_on_screen(destination, source, cx, cy, dw, dh, sw, sh, span_copy8);
}

void sprite_square_add(uint16_t* destination, const uint16_t* source, int32_t cx, int32_t cy,
                       int32_t d, int32_t s, int32_t W, int32_t H) {
    // Side 1 << 15 = 32768 is the largest power of two that draw_centred accepts, and the check
    // also keeps the shift valid.
    if (s < 0 || s > 15) return;
    const int32_t side = int32_t{1} << s;
    draw_centred(destination, source, cx, cy, d, d, side, side, W, H, span_add);
}

namespace {

// Number of bits needed for d, and 0 for zero or negative d: 100 gives 7, 128 gives 8.
int32_t bit_length(int32_t d) {
    int32_t n = 0;
    for (uint32_t v = d > 0 ? static_cast<uint32_t>(d) : 0; v != 0; v >>= 1) ++n;
    return n;
}

}  // namespace

void sprite_mip_add(uint16_t* destination, const SpriteMips* mips, int32_t cx, int32_t cy,
                    int32_t d) {
    // The bit length gives the first power of two above d: 100 picks level 7 (side 128), but 128
    // picks level 8. The clamps send 5 to level 3 and 300 to level 8, which is then stretched.
    int32_t level = bit_length(d);
    if (level < sprite_mip_first) level = sprite_mip_first;
    if (level > sprite_mip_last) level = sprite_mip_last;
    if (mips == nullptr) return;
    const uint16_t* picture = mips->level[level];
    if (picture == nullptr) return;
    // A zero or negative d gets this far with level 3, and draw_centred then returns without
    // drawing.
    sprite_square_add(destination, picture, cx, cy, d, level, geometry.width, geometry.height);
}

bool build_sprite_mips(SpriteMips* mips, uint16_t* picture) {
    if (mips == nullptr) return false;
    // Cleared before anything can fail, so sprite_mip_add finds null, not a stale pointer, in a
    // level that was not built.
    for (auto& level : mips->level) level = nullptr;
    if (picture == nullptr) return false;
    mips->level[sprite_mip_last] = picture;
    for (int32_t level = sprite_mip_last - 1; level >= sprite_mip_first; --level) {
        const int32_t side = int32_t{1} << level;
        // Two bytes per pixel: level 7 takes 128 * 128 * 2 = 32768 bytes.
        auto* block = static_cast<uint16_t*>(block_alloc(side * side * 2, 0));
        if (block == nullptr) return false;
        mips->level[level] = block;
        // A centre of side / 2 with size side puts the corner at 0, so the sprite covers the block
        // exactly. Level 7 steps by 256 * 65536 / 129 = 130055, just under two source pixels.
        sprite_square_add(block, picture, side / 2, side / 2, side, sprite_mip_last, side, side);
    }
    return true;
}
