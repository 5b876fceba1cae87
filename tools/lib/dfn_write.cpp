/*
 * Packs a DfnFont into one byte block. Author and glyph sizes are checked before the output is
 * touched; then the fixed part is laid down as zeros and filled in, and glyph pixels are appended
 * while their offsets are written back into the table.
 */
#include "tools/lib/dfn_write.h"

#include <cstring>

#include "formats/font.h"

namespace {
// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// four bytes must already exist in the vector.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}
}  // namespace

bool dfn_encode(const DfnFont& font, std::vector<uint8_t>* bytes, std::string* error) {
    if (font.author.size() > font_author_size) {
        *error = "author \"" + font.author + "\" is longer than 20 bytes";
        return false;
    }
    for (int code = 0; code < 256; ++code) {
        const DfnGlyph& glyph = font.glyphs[code];
        // A width of 0 means no glyph, so its pixels are not checked. Elsewhere a wrong count
        // would shift rows when the glyph is read back by width and height.
        if (glyph.width != 0 && glyph.pixels.size() != size_t(glyph.width) * font.height) {
            *error = "glyph " + std::to_string(code) + " has " +
                     std::to_string(glyph.pixels.size()) + " pixels, not " +
                     std::to_string(glyph.width) + " x " + std::to_string(font.height);
            return false;
        }
    }

    bytes->assign(font_glyphs_at + 1, 0);   // one byte of padding: glyphs start even
    std::memcpy(bytes->data(), font_signature, sizeof font_signature);
    // A shorter author is followed by the zeros laid down above; no terminator is written.
    std::memcpy(bytes->data() + font_author_at, font.author.data(), font.author.size());
    (*bytes)[font_header_at + 1] = font.height;
    (*bytes)[font_header_at + 3] = font.spacing;
    for (int code = 0; code < 256; ++code) {
        const DfnGlyph& glyph = font.glyphs[code];
        // The width and offset of an absent character stay 0.
        if (glyph.width == 0) continue;
        (*bytes)[font_widths_at + code] = glyph.width;
        // Must be stored before the pixels are appended, while the block's size is still the
        // glyph's start. Pixels take two bytes, so later offsets stay even.
        put_u32(*bytes, font_offsets_at + 4 * code, uint32_t(bytes->size()));
        for (uint16_t pixel : glyph.pixels) {
            bytes->push_back(uint8_t(pixel));
            bytes->push_back(uint8_t(pixel >> 8));
        }
    }
    return true;
}
