// Font recipes: small text files that say how a default font is rasterised.
//
//   # comment
//   face     /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
//   size     17          FreeType pixel size
//   height   22          glyph rows (0 or absent: what the glyphs need)
//   spacing  1           pixels after every character
//   top      FFE080      gradient colour of the top row, RRGGBB
//   bottom   E04010      gradient colour of the bottom row
//   edges    64 160      anti-aliasing levels: coverage up to the first is
//                        left out, from the second on solid (default 0 255)
//   range    32 126      inclusive byte codes; may repeat
//   author   zorbalux    at most 20 bytes
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/font_raster.h"

bool parse_font_recipe(const std::string& text, const std::string& source_name,
                       FontRasterSettings* settings, std::string* error);

// Reads the recipe file and rasterises its font into DFN bytes; the same
// recipe and face give the same bytes on every run.
bool build_default_font(const std::string& recipe_path, std::vector<uint8_t>* dfn,
                        std::string* error);
