// The blit family: one clipping rule, then a row operation per clipped row.
// The kernel of the level in use is looked up once per blit, not per row.
#include "raster/blits.h"

#include <cstring>

#include "raster/blit_clip.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "raster/kernels_table.h"
#include "raster/keyed_rows.h"

namespace {

// pairs marks row operations that leave an odd last pixel alone, so merging rows could change
// their result. Two rows of 5 columns merged would be 10 pixels: the third pair would join column
// 4 of one row to column 0 of the next, and a column that should stay untouched would be written.
enum class Rows { any, pairs };

// Runs row(destination_row, source_row, columns) over every clipped row.
// Where the rows are packed on both sides (full-width blits) they form one
// run and go in a single call; pair-wise rows only when the width is even,
// so that pairs never straddle two rows.
template <Rows kind = Rows::any, typename Element, typename SourceElement, typename Row>
void for_each_row(Element* destination, const SourceElement* source, int32_t x, int32_t y,
                  int32_t w, int32_t h, int32_t W, int32_t H, Row row) {
    BlitClip clip;
    if (!clip_blit(x, y, w, h, W, H, &clip)) return;
    Element* d = destination + clip.destination_start;
    const SourceElement* s = source + clip.source_start;
    // The product is taken in 64 bits because two int32_t factors can exceed the int32_t count a
    // row operation accepts; a run that large goes row by row instead.
    const int64_t run = int64_t(clip.columns) * clip.rows;
    // Both strides must equal the clipped width, or the run would cross elements that were cut
    // away. A source 400 wide at x = -40 on a 320-wide destination fills all 320 columns, yet its
    // rows lie 400 apart, so it takes the loop below.
    if (clip.columns == clip.destination_row && clip.columns == clip.source_row &&
        (kind == Rows::any || clip.columns % 2 == 0) && run <= INT32_MAX) {
        row(d, s, static_cast<int32_t>(run));
        return;
    }
    for (int32_t r = 0; r < clip.rows; ++r) {
        row(d, s, clip.columns);
        // The steps are the full row lengths, not the clipped width, so the cut columns on either
        // side are skipped.
        d += clip.destination_row;
        s += clip.source_row;
    }
}

template <typename Element>
void copy_rows(Element* destination, const Element* source, int32_t x, int32_t y, int32_t w,
               int32_t h, int32_t W, int32_t H) {
    for_each_row(destination, source, x, y, w, h, W, H,
                 [](Element* d, const Element* s, int32_t n) {
                     // memmove counts bytes, hence the element size, and allows d and s to overlap
                     // within this one call; the rows themselves always run from top to bottom.
                     std::memmove(d, s, static_cast<size_t>(n) * sizeof(Element));
                 });
}

}  // namespace

void blit8(uint8_t* destination, const uint8_t* source, int32_t x, int32_t y, int32_t w,
           int32_t h, int32_t W, int32_t H) {
    copy_rows(destination, source, x, y, w, h, W, H);
}

void blit8_keyed(uint8_t* destination, const uint8_t* source, int32_t x, int32_t y, int32_t w,
                 int32_t h, int32_t W, int32_t H) {
    // keyed_row8 already takes destination, source and count in the order for_each_row passes
    // them, so it needs no wrapper.
    for_each_row(destination, source, x, y, w, h, W, H, keyed_row8);
}

void blit16(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y, int32_t w,
            int32_t h, int32_t W, int32_t H) {
    copy_rows(destination, source, x, y, w, h, W, H);
}

void blit16_keyed(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y,
                  int32_t w, int32_t h, int32_t W, int32_t H) {
    const KeyedRow16 keyed = keyed_row16_form();
    // The row form takes its transparent value as a fourth argument; the wrapper fixes it at
    // 0x0000.
    for_each_row(destination, source, x, y, w, h, W, H,
                 [keyed](uint16_t* d, const uint16_t* s, int32_t n) { keyed(d, s, n, 0x0000); });
}

void blit16_add(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y, int32_t w,
                int32_t h, int32_t W, int32_t H) {
    const auto add = kernel_table().add_rows;
    // The destination is both first addend and result, which add_rows permits because the two are
    // exactly the same run.
    for_each_row(destination, source, x, y, w, h, W, H,
                 [add](uint16_t* d, const uint16_t* s, int32_t n) { add(d, d, s, n); });
}

void blit16_subtract_colour(uint16_t colour, uint16_t* destination, const uint16_t* source,
                            int32_t x, int32_t y, int32_t w, int32_t h, int32_t W, int32_t H) {
    const auto subtract = kernel_table().subtract_colour_pairs;
    // The kernel wants colour, count, source, destination, so the wrapper reorders the arguments.
    // With a clipped width of 7 the rows stay separate and each gets 6 pixels written.
    for_each_row<Rows::pairs>(destination, source, x, y, w, h, W, H,
                 [colour, subtract](uint16_t* d, const uint16_t* s, int32_t n) { subtract(colour, n, s, d); });
}

void blit16_subtract_colour_keyed(uint16_t colour, uint16_t* destination,
                                  const uint16_t* source, int32_t x, int32_t y, int32_t w,
                                  int32_t h, int32_t W, int32_t H) {
    const auto subtract = kernel_table().subtract_colour_keyed_row;
    // This row kernel is not pair-wise, so the default Rows::any applies and full-width rows merge
    // at odd widths too.
    for_each_row(destination, source, x, y, w, h, W, H,
                 [colour, subtract](uint16_t* d, const uint16_t* s, int32_t n) { subtract(colour, n, s, d); });
}

void blit16_average(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y,
                    int32_t w, int32_t h, int32_t W, int32_t H) {
    const auto average = kernel_table().average_565;
    // d is passed as first source and as result, so the average replaces the destination in place.
    for_each_row<Rows::pairs>(destination, source, x, y, w, h, W, H,
                 [average](uint16_t* d, const uint16_t* s, int32_t n) { average(d, s, d, n); });
}

void blit32(uint32_t* destination, const uint32_t* source, int32_t x, int32_t y, int32_t w,
            int32_t h, int32_t W, int32_t H) {
    copy_rows(destination, source, x, y, w, h, W, H);
}

void blit32_keyed(uint32_t* destination, const uint32_t* source, int32_t x, int32_t y,
                  int32_t w, int32_t h, int32_t W, int32_t H) {
    for_each_row(destination, source, x, y, w, h, W, H, keyed_row32);
}

void blit16_screen_keyed(uint16_t* destination, const uint16_t* source, int32_t x, int32_t y,
                         int32_t w, int32_t h) {
    const KeyedRow16 keyed = keyed_row16_form();
    // The size is read from the global geometry at the time of the call, so destination must have
    // that shape. While geometry is still all zero, clipping leaves nothing and no pixel is
    // written.
    for_each_row(destination, source, x, y, w, h, geometry.width, geometry.height,
                 [keyed](uint16_t* d, const uint16_t* s, int32_t n) {
                     // With this key, source pixels of 0x0000 are drawn as black, unlike in
                     // blit16_keyed.
                     keyed(d, s, n, screen_key_colour);
                 });
}
