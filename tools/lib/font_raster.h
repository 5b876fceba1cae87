// Rasterising a TrueType/OpenType face with FreeType into DFN glyphs: one
// glyph per byte code of the chosen ranges (codes taken as Latin-1 code
// points), anti-aliased, coloured with a vertical gradient on black.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/dfn_write.h"

struct FontRasterSettings {
    std::string face_path;
    uint32_t pixel_size = 16;          // FreeType pixel size (em height)
    uint8_t height = 0;                // glyph rows; 0 fits the rows the glyphs need
    uint8_t spacing = 1;
    uint32_t top_colour = 0xFFFFFF;    // 0xRRGGBB of the top row
    uint32_t bottom_colour = 0xFFFFFF; // 0xRRGGBB of the bottom row
    // Edge levels of the anti-aliasing: coverage at or below edge_low is left
    // out, at or above edge_high is solid, and stretched in between; 0 and 255
    // keep the edges as rendered. Narrow levels give crisp glyphs that still
    // show where they are added onto a bright picture.
    uint8_t edge_low = 0;
    uint8_t edge_high = 255;
    std::vector<std::pair<int, int>> ranges{{32, 126}};   // inclusive byte codes
    std::string author;
};

// A code of the ranges that the face has no character for is an error (the
// message lists them). A character that
// has no ink (the space) still gets a black glyph of its advance width.
bool rasterise_font(const FontRasterSettings& settings, DfnFont* font, std::string* error);

// rasterise_font followed by dfn_encode.
bool rasterise_font_dfn(const FontRasterSettings& settings, std::vector<uint8_t>* bytes,
                        std::string* error);
