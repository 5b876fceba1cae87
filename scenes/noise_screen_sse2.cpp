// The noise screen with SSE2, which has no byte shuffles: the levels of each
// block row computed in vectors (scenes/noise_levels_v128.h) into bytes in
// pixel order, then looked up two pixels at a time: the two level bytes are
// one 16-bit index into a table of pixel pairs. The pair table is built for
// the levels the field can reach (every level lies between its least and
// greatest cell) and kept while the colour tables stay the same; the part in
// use stays in the first-level cache.
#if defined(__x86_64__) || defined(__i386__)
#include <cstring>
#include <vector>

#include "scenes/noise_forms.h"
#include "scenes/noise_levels_v128.h"

namespace {

struct PairTable {
    uint16_t colours[256] = {};
    uint16_t odd_mask = 0;
    int32_t least = 1, greatest = 0;   // levels built: none yet
    std::vector<uint32_t> pairs;   // 65536 entries, made at the first use

    // pairs[first | second << 8] for first and second from least to greatest:
    // the two pixels, the first in the low half, the second ANDed with odd_mask.
    const uint32_t* of(const uint16_t* table, uint16_t mask, int32_t from, int32_t to) {
        if (pairs.empty()) pairs.resize(65536);
        if (odd_mask != mask || std::memcmp(colours, table, sizeof colours) != 0) {
            std::memcpy(colours, table, sizeof colours);
            odd_mask = mask;
            least = 1, greatest = 0;
        }
        if (least <= greatest && least <= from && to <= greatest) return pairs.data();
        if (least <= greatest) from = from < least ? from : least, to = to > greatest ? to : greatest;
        for (int32_t second = from; second <= to; ++second) {
            uint32_t* row = pairs.data() + (second << 8);
            const uint32_t high = uint32_t{static_cast<uint16_t>(table[second] & mask)} << 16;
            for (int32_t first = from; first <= to; ++first) row[first] = table[first] | high;
        }
        least = from, greatest = to;
        return pairs.data();
    }
};

PairTable pair_tables[2];   // bright, dim

}  // namespace

void noise_screen_sse2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim, uint16_t odd_mask) {
    uint8_t least, greatest;
    cell_range(field, (noise_block_rows + 1) * noise_columns + 1, &least, &greatest);
    const uint32_t* pairs[2] = {pair_tables[0].of(bright, odd_mask, least, greatest),
                                pair_tables[1].of(dim, odd_mask, least, greatest)};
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
                std::memcpy(row + x, table + (eight & 0xFFFF), 4);
                std::memcpy(row + x + 2, table + ((eight >> 16) & 0xFFFF), 4);
                std::memcpy(row + x + 4, table + ((eight >> 32) & 0xFFFF), 4);
                std::memcpy(row + x + 6, table + (eight >> 48), 4);
            }
        }
    }
}
#endif
