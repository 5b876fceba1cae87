// PNG pictures to RGB565 as difconv converts them: a dithering, an alpha cut
// below which pixels are transparent, and optionally one colour that is
// transparent too. forge reads the same choices from a picture's side recipe
// (pictures/NAME.convert), one per line:
//
//   dither diffusion|ordered|none    (default diffusion)
//   alpha N                          0 to 256 (default 128)
//   transparent RRGGBB
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/dither565.h"
#include "tools/lib/png_io.h"

struct PngConversion {
    Dither dither = Dither::diffusion;
    int alpha_cut = 128;       // alpha below this: transparent
    bool have_key = false;
    uint32_t key = 0;          // RRGGBB: transparent too
};

std::vector<uint16_t> png_to_565(const RgbaImage& png, const PngConversion& conversion);

// Whether name is one of the conversion's choices: dither, alpha, transparent.
bool png_choice_known(const std::string& name);
// Sets that choice from value; false when the value is not one it takes.
bool png_choice_set(const std::string& name, const std::string& value, PngConversion* conversion);
// What the choice takes, for a message ("diffusion, ordered or none").
const char* png_choice_takes(const std::string& name);

// A side recipe; a bad line is "FILE:LINE: what is wrong".
bool parse_png_conversion(const std::string& text, const std::string& source_name, PngConversion* conversion,
                          std::string* error);
