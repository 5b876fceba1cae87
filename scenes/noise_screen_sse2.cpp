// The noise screen with SSE2, which has no byte shuffles: the levels of each
// block row computed in vectors (scenes/noise_levels_v128.h) into bytes in
// pixel order, then looked up two pixels at a time: the two level bytes are
// one 16-bit index into a table of pixel pairs, built from the colour table
// whenever that changes (in the show, at the start and once more when the
// static reddens). A block row's levels span a small range, so the part of
// the pair table in use stays in the first-level cache.
#if defined(__x86_64__) || defined(__i386__)
#include <cstring>
#include <vector>

#include "scenes/noise_forms.h"
#include "scenes/noise_levels_v128.h"

namespace {

struct PairTable {
    uint16_t colours[256] = {};
    bool built = false;
    std::vector<uint32_t> pairs = std::vector<uint32_t>(65536);

    // pairs[first | second << 8]: the two pixels, the first in the low half.
    const uint32_t* of(const uint16_t* table) {
        if (built && std::memcmp(colours, table, sizeof colours) == 0) return pairs.data();
        std::memcpy(colours, table, sizeof colours);
        for (uint32_t second = 0; second < 256; ++second)
            for (uint32_t first = 0; first < 256; ++first)
                pairs[first | second << 8] = uint32_t{table[first]} | uint32_t{table[second]} << 16;
        built = true;
        return pairs.data();
    }
};

PairTable pair_tables[2];   // bright, dim

}  // namespace

void noise_screen_sse2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim) {
    const uint32_t* pairs[2] = {pair_tables[0].of(bright), pair_tables[1].of(dim)};
    BlockLevels levels;
    for (int32_t i = 0; i < noise_block_rows; ++i) {
        block_levels(&levels, field + i * noise_columns);
        for (int32_t k = 0; k < 4; ++k) {
            const uint32_t* table = pairs[k & 1];
            const uint8_t* level = levels.row[k];
            uint16_t* row = target + (4 * i + k) * frame_width;
            for (int32_t x = 0; x < frame_width; x += 8) {
                uint64_t eight;
                std::memcpy(&eight, level + x, 8);
                const uint64_t first = uint64_t{table[eight & 0xFFFF]} | uint64_t{table[(eight >> 16) & 0xFFFF]} << 32;
                const uint64_t second = uint64_t{table[(eight >> 32) & 0xFFFF]} | uint64_t{table[eight >> 48]} << 32;
                std::memcpy(row + x, &first, 8);
                std::memcpy(row + x + 4, &second, 8);
            }
        }
    }
}
#endif
