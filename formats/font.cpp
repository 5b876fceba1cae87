// Binding of DFN font members into FontRecords.
#include "formats/font.h"

#include <cstring>

namespace {

// Checks a font member once and then only points the record into it, so the block must outlive the
// record. font_bind runs glyphs_fit before it sets the pointers, and the accessors read through
// them with no checks of their own.
uint32_t read_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Every glyph that text drawing can hand out must lie inside the member.
bool glyphs_fit(const uint8_t* block, size_t member_size) {
    const uint8_t* widths = block + font_widths_at;
    uint64_t column_bytes = uint64_t(block[font_header_at + 1]) * 2;   // height RGB565 pixels
    for (int code = 0; code < 256; ++code) {
        if (widths[code] == 0) continue;   // never drawn
        uint64_t offset = read_u32(block + font_offsets_at + 4 * code);
        // A glyph 10 wide in a font 12 high takes 10 * 24 = 240 bytes.
        uint64_t size = widths[code] * column_bytes;
        // Comparing the offset first keeps member_size - offset from wrapping below zero.
        if (offset > member_size || size > member_size - offset) return false;
    }
    return true;
}

}  // namespace

int font_bind(FontRecord* record, const uint8_t* block, size_t member_size) {
    if (block == nullptr) return 1;
    if (member_size < sizeof font_signature ||
        std::memcmp(block, font_signature, sizeof font_signature) != 0)
        return 1;
    // glyphs_fit reads both tables, so the member must be known to reach font_glyphs_at before it
    // runs.
    if (member_size < font_glyphs_at || !glyphs_fit(block, member_size)) return 1;

    record->base = block;
    record->author = reinterpret_cast<const char*>(block + font_author_at);
    record->header = block + font_header_at;
    record->widths = block + font_widths_at;
    record->glyph_offsets = block + font_offsets_at;
    return 0;
}

uint8_t font_height(const FontRecord* font) { return font->header[1]; }
uint8_t font_spacing(const FontRecord* font) { return font->header[3]; }

uint32_t font_glyph_offset(const FontRecord* font, uint8_t code) {
    return read_u32(font->glyph_offsets + 4 * code);
}
