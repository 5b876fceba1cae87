// Measuring and drawing text with a bound font.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/font.h"

namespace {

constexpr int text_buffer_size = 512;   // at most 511 characters are drawn

// A glyph's pixels as 16-bit words. The file may place a glyph at an odd
// offset, where words may not be read in place: such a glyph is copied
// byte by byte into scratch, which is aligned, and drawn from there.
const uint16_t* glyph_words(const uint8_t* pixels, size_t count, std::vector<uint16_t>& scratch) {
    if (count == 0 || reinterpret_cast<uintptr_t>(pixels) % alignof(uint16_t) == 0)
        return reinterpret_cast<const uint16_t*>(pixels);
    scratch.resize(count);
    std::memcpy(scratch.data(), pixels, count * sizeof(uint16_t));
    return scratch.data();
}

}  // namespace

int32_t text_width(const FontRecord* font, const char* text) {
    int32_t spacing = font_spacing(font);
    int32_t width = -spacing;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
        width += font->widths[*c] + spacing;
    return width;
}

void draw_text(const FontRecord* font, uint8_t alignment, uint16_t* target, int32_t x,
               int32_t y, int32_t W, int32_t H, GlyphOperation glyph_operation,
               const char* format, ...) {
    char text[text_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;   // the text could not be formatted: nothing to draw

    int32_t height = font_height(font);
    y -= height;
    if (alignment == align_right)
        x -= text_width(font, text);
    else if (alignment == align_centre)
        x -= text_width(font, text) / 2;

    int32_t spacing = font_spacing(font);
    std::vector<uint16_t> scratch;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        int32_t width = font->widths[*c];
        if (width != 0 && height > 0) {   // a glyph of no rows has no pixels to read
            const uint8_t* pixels = font->base + font_glyph_offset(font, *c);
            glyph_operation(target, glyph_words(pixels, size_t(width) * size_t(height), scratch), x, y,
                            width, height, W, H);
        }
        x += width + spacing;
    }
}
