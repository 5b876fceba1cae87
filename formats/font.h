// DFN fonts and text drawing. A font member carries a signature, the author,
// a 4-byte header (line height, letter spacing), one width per character code,
// one offset per character code and the RGB565 glyph pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "raster/blits.h"

constexpr char font_signature[] = "Kelta Glyphoria!! Font by ";   // compared with its 0x00
constexpr size_t font_author_at = 27;
constexpr size_t font_author_size = 20;
constexpr size_t font_header_at = 47;
constexpr size_t font_widths_at = 51;
constexpr size_t font_offsets_at = 307;
constexpr size_t font_glyphs_at = 1331;   // first byte after the tables

// Five addresses into the bound font member.
struct FontRecord {
    const uint8_t* header;          // byte 1: height in rows; byte 3: spacing in pixels
    const uint8_t* widths;          // 256 glyph widths; 0 means no glyph
    const uint8_t* base;            // member start; glyph offsets count from here
    const uint8_t* glyph_offsets;   // 256 little-endian 32-bit offsets (not aligned)
    const char* author;             // 20 bytes, not necessarily terminated
};

// The glyph operation draws a w x h block of glyph pixels at (x, y) on a
// W x H target, clipping as needed: any 16-bit blit.
using GlyphOperation = Blit16Function;

constexpr uint8_t align_left = 0;
constexpr uint8_t align_right = 1;    // x is the right edge
constexpr uint8_t align_centre = 2;   // x is the centre

// Binds the member block of member_size bytes into record. Returns 0 when
// bound; 1 for no block, a wrong signature, or tables or glyph pixels that do
// not lie inside the member (every glyph of non-zero width must fit; a glyph
// may start at any offset, odd ones included). On 1 the record is left as it was.
int font_bind(FontRecord* record, const uint8_t* block, size_t member_size);

uint8_t font_height(const FontRecord* font);
uint8_t font_spacing(const FontRecord* font);
uint32_t font_glyph_offset(const FontRecord* font, uint8_t code);

// Sum of width + spacing over the text's characters (unsigned codes), minus
// one spacing: from the first glyph's left edge to the last one's right edge.
int32_t text_width(const FontRecord* font, const char* text);

// Formats the text printf-style (cut at 511 characters) and hands each glyph
// to the glyph operation, always at an aligned address (a glyph at an odd
// offset of the member is handed over as a copy). y is the bottom edge of the line; alignment 1 makes
// x the right edge, 2 the centre, anything else the left edge.
void draw_text(const FontRecord* font, uint8_t alignment, uint16_t* target, int32_t x,
               int32_t y, int32_t W, int32_t H, GlyphOperation glyph_operation,
               const char* format, ...) __attribute__((format(printf, 9, 10)));
