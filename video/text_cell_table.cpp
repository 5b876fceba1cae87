// Builds the mode 4 cell table: for every 12-bit colour, the character and
// attribute whose estimated cell colour is nearest.
#include "video/text_renderer.h"

#include <cmath>

// Components use the same 0 to 15 scale as the table's colour index, so they are compared without
// conversion.
const uint8_t TEXT_PALETTE[16][3] = {
    {0, 0, 0},   {0, 0, 10},  {0, 10, 0},  {0, 10, 10},
    {10, 0, 0},  {10, 0, 10}, {10, 5, 0},  {10, 10, 10},
    {5, 5, 5},   {5, 5, 15},  {5, 15, 5},  {5, 15, 15},
    {15, 5, 5},  {15, 5, 15}, {15, 15, 5}, {15, 15, 15},
};

namespace {

constexpr uint8_t full_block = 219;
constexpr uint8_t medium_shade = 177;
constexpr uint8_t dark_shade = 178;
constexpr uint8_t light_shade = 176;

// How a shade character mixes foreground f and background b in one channel.
int mix_medium(int f, int b) { return f + b / 2; }
int mix_dark(int f, int b) { return (3 * f + b) / 4; }
int mix_light(int f, int b) { return (f + 3 * b) / 4; }

struct Choice {
    uint32_t best;
    uint16_t cell;
};

// The distance is cut to a whole number before comparing: differences (1, 1, 0) give 1.41, hence
// 1, which ties with (1, 0, 0). A tie keeps the earlier candidate, so the order of calls affects
// the table.
void consider(Choice& choice, int r, int g, int b, int red, int green, int blue, uint8_t attribute,
              uint8_t character) {
    int dr = r - red, dg = g - green, db = b - blue;
    double length = std::sqrt(static_cast<double>(dr * dr + dg * dg + db * db));
    uint32_t distance = static_cast<uint32_t>(length);
    if (distance < choice.best) {
        choice.best = distance;
        choice.cell = static_cast<uint16_t>(attribute * 256 + character);
    }
}

void consider_shade(Choice& choice, int r, int g, int b, uint8_t character, int (*mix)(int, int)) {
    for (int k = 0; k < 16; ++k) {
        // Backgrounds stop at 7, which keeps attribute bit 7 clear: the largest is 7 * 16 + 15 =
        // 127.
        for (int l = 0; l < 8; ++l) {
            const uint8_t* f = TEXT_PALETTE[k];
            const uint8_t* bg = TEXT_PALETTE[l];
            consider(choice, r, g, b, mix(f[0], bg[0]), mix(f[1], bg[1]), mix(f[2], bg[2]),
                     static_cast<uint8_t>(l * 16 + k), character);
        }
    }
}

}  // namespace

// Writes 4096 entries, blue varying fastest, so colour (r, g, b) lands at index r * 256 + g * 16 +
// b; the caller provides the room.
void build_text_cell_table(uint16_t* table) {
    for (int r = 0; r < 16; ++r) {
        for (int g = 0; g < 16; ++g) {
            for (int b = 0; b < 16; ++b) {
                Choice choice{0xFFFFFFFFu, 0};
                // Solid blocks go first and therefore win ties against shades. Black matches k = 0
                // at distance 0 and stays cell 219.
                for (int k = 0; k < 16; ++k) {
                    const uint8_t* f = TEXT_PALETTE[k];
                    consider(choice, r, g, b, f[0], f[1], f[2], static_cast<uint8_t>(k), full_block);
                }
                consider_shade(choice, r, g, b, medium_shade, mix_medium);
                consider_shade(choice, r, g, b, dark_shade, mix_dark);
                consider_shade(choice, r, g, b, light_shade, mix_light);
                *table++ = choice.cell;
            }
        }
    }
}
