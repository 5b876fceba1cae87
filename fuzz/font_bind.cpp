// Binds arbitrary bytes as a font member and, when it binds, measures and
// draws every character through a glyph operation that reads every pixel.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/font.h"

namespace {
uint32_t checksum;

// Reads the glyph as the blits do, word by word (UBSan checks the alignment).
void read_glyph(uint16_t*, const uint16_t* glyph, int32_t, int32_t, int32_t w, int32_t h,
                int32_t, int32_t) {
    for (int32_t i = 0; i < w * h; ++i) checksum += glyph[i];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(block, data, size);
    FontRecord font{};
    if (font_bind(&font, block, size) == 0) {
        char text[256];
        for (int i = 0; i < 255; ++i) text[i] = char(i + 1);
        text[255] = 0;
        checksum += uint32_t(text_width(&font, text));
        draw_text(&font, align_centre, nullptr, 160, 100, 320, 200, read_glyph, "%s", text);
    }
    std::free(block);
    return 0;
}
