// Encoding glyph bitmaps as .dfn members: signature and author, the 4-byte
// header, the width and offset tables, then each glyph's RGB565 pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DfnGlyph {
    uint8_t width = 0;               // 0: the character has no glyph
    std::vector<uint16_t> pixels;    // height rows of width pixels
};

struct DfnFont {
    std::string author;              // at most 20 bytes
    uint8_t height = 0;              // rows of every glyph
    uint8_t spacing = 0;             // pixels added after every character
    DfnGlyph glyphs[256];
};

// Glyphs follow the tables in code order, each at an even offset.
bool dfn_encode(const DfnFont& font, std::vector<uint8_t>* bytes, std::string* error);
