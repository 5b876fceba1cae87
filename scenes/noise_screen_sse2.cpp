// The noise screen with SSE2, which has no byte shuffles: the levels of each
// block row computed in vectors (scenes/noise_levels_v128.h) into bytes in
// pixel order, then looked up two pixels at a time: the two level bytes are
// one 16-bit index into a table of pixel pairs. The pair table is built for
// the levels the field can reach (every level lies between its least and
// greatest cell) and kept while what it is built from stays the same; the
// part in use stays in the first-level cache. A pair kernel of the frame
// (a fade or a flash) is applied to the table's pairs instead of the frame.
#include "framework/simd_forms.h"
#if ZL_SIMD_128
#include <cstring>
#include <vector>

#include "scenes/noise_forms.h"
#include "scenes/noise_levels_v128.h"

namespace {

struct PairTable {
    uint16_t colours[256] = {};
    uint16_t odd_mask = 0;
    NoisePairKernel kernel = nullptr;
    uint16_t colour = 0;
    int32_t least = 1, greatest = 0;   // levels built: none yet
    std::vector<uint32_t> pairs;   // 65536 entries, made at the first use

    // pairs[first | second << 8] for first and second from least to greatest:
    // the pixels of the two levels, the first in the low half, after the pair
    // kernel and with the second ANDed with odd_mask. The kernel's second
    // pixel has bit 0 clear but for the first's carry (see noise_forms.h),
    // so a pair's pixels come from each level's own.
    const uint32_t* of(const uint16_t* table, uint16_t mask, NoisePairKernel pair_kernel, uint16_t pair_colour,
                       int32_t from, int32_t to) {
        if (pairs.empty()) pairs.resize(65536);
        if (odd_mask != mask || kernel != pair_kernel || colour != pair_colour ||
            std::memcmp(colours, table, sizeof colours) != 0) {
            std::memcpy(colours, table, sizeof colours);
            odd_mask = mask, kernel = pair_kernel, colour = pair_colour;
            least = 1, greatest = 0;
        }
        if (least <= greatest && least <= from && to <= greatest) return pairs.data();
        if (least <= greatest) from = from < least ? from : least, to = to > greatest ? to : greatest;
        // Each level's pixel as a pair's first (with its carry into the
        // second's bit 0 at bit 16) and as a pair's second, from the kernel
        // run once over the pairs (level, level).
        uint32_t first_of[256];
        uint16_t second_of[256];
        uint16_t both[2 * 256];
        const int32_t n = to - from + 1;
        for (int32_t i = 0; i < n; ++i) both[2 * i] = both[2 * i + 1] = table[from + i];
        if (kernel != nullptr) kernel(colour, 2 * n, both, both);
        for (int32_t i = 0; i < n; ++i) {
            const uint16_t carry = kernel != nullptr ? both[2 * i + 1] & 1 : 0;
            first_of[i] = both[2 * i] | uint32_t{carry} << 16;
            second_of[i] = static_cast<uint16_t>(both[2 * i + 1] & ~carry);
        }
        const uint32_t keep = 0xFFFFu | uint32_t{mask} << 16;
        for (int32_t s = 0; s < n; ++s) {
            uint32_t* row = pairs.data() + ((from + s) << 8) + from;
            const uint32_t high = uint32_t{second_of[s]} << 16;
            for (int32_t i = 0; i < n; ++i) row[i] = (first_of[i] | high) & keep;
        }
        least = from, greatest = to;
        return pairs.data();
    }
};

PairTable pair_tables[2];   // bright, dim

}  // namespace

void noise_screen_sse2_pairs(uint16_t* target, const uint8_t* field, const uint16_t* bright, const uint16_t* dim,
                             uint16_t odd_mask, NoisePairKernel kernel, uint16_t colour) {
    uint8_t least, greatest;
    cell_range(field, (noise_block_rows + 1) * noise_columns + 1, &least, &greatest);
    const uint32_t* pairs[2] = {pair_tables[0].of(bright, odd_mask, kernel, colour, least, greatest),
                                pair_tables[1].of(dim, odd_mask, kernel, colour, least, greatest)};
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

void noise_screen_sse2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim, uint16_t odd_mask) {
    noise_screen_sse2_pairs(target, field, bright, dim, odd_mask, nullptr, 0);
}
#endif
