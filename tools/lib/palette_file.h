// .pal palettes: 256 entries of red, green, blue as 6-bit levels (0..63), 768
// bytes, no header. Made from a palette recipe, a GIMP palette or a PNG, and
// shown as a PNG swatch.
//
// Palette recipe: one key per line, "entry INDEX RRGGBB" (8-bit colour); the
// entries between two keys run linearly from one to the other, entries before
// the first key take its colour and entries after the last key take its colour.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/png_io.h"

constexpr size_t palette_bytes = 768;

// The 6-bit level nearest to an 8-bit level.
inline uint8_t level_6_of_8(int v) { return uint8_t((v * 63 + 127) / 255); }

bool palette_from_recipe(const std::string& text, const std::string& source_name,
                         std::vector<uint8_t>* pal, std::string* error);
bool palette_from_gimp(const std::string& text, const std::string& source_name,
                       std::vector<uint8_t>* pal, std::string* error);
// A picture of exactly 256 pixels gives the entries in row order; a swatch of
// 16 x 16 equal cells of one colour each (as palette_swatch makes) gives one
// entry per cell.
bool palette_from_png(const RgbaImage& image, const std::string& source_name,
                      std::vector<uint8_t>* pal, std::string* error);
// Checks a loaded .pal file: 768 bytes, every level 0..63.
bool palette_check(const std::vector<uint8_t>& pal, const std::string& source_name,
                   std::string* error);
// The 8-bit level of a 6-bit one (the top bits repeated below: 63 -> 255).
uint8_t level_8_of_6(uint8_t v);
// A GIMP palette of the 256 entries at 8 bits, 16 columns, named name.
std::string palette_to_gimp(const std::vector<uint8_t>& pal, const std::string& name);
// 16 x 16 cells of cell x cell pixels, entry i at column i % 16, row i / 16.
RgbaImage palette_swatch(const std::vector<uint8_t>& pal, uint32_t cell);
