// LZW method: blocks of 3840 codes in slots 256..4095, 9 to 12 bits wide,
// each code written least significant bit first into a most-significant-first
// bit stream.
#include <cstring>
#include <vector>

#include "formats/codec_lzw_layout.h"
#include "formats/codecs.h"

const char* const msg_lzw_pack_full = "LZW compression exceeds mem!!!";
const char* const msg_lzw_corrupt = "\xFE Error depacking (LZW)!!! (Corrupt?)\n";

namespace {

// Bit reversal of 12-bit values; a w-bit value reverses as reversed12 >> (12 - w).
struct Reverse12 {
    uint16_t table[4096];
    Reverse12()
    {
        for (int v = 0; v < 4096; ++v) {
            int r = 0;
            for (int b = 0; b < 12; ++b)
                if (v & (1 << b)) r |= 1 << (11 - b);
            table[v] = static_cast<uint16_t>(r);
        }
    }
};
const Reverse12 reverse12;

inline uint32_t reverse_bits(uint32_t value, int width) { return reverse12.table[value] >> (12 - width); }

// Encoder working areas: the block's bit buffer, the entries, and for each
// (prefix, byte) pair the lowest slot holding it, cleared through the list of
// pairs set in the block.
uint8_t bit_buffer[8192];
uint16_t entry_prefix[lzw_slot_count];
std::vector<uint16_t> lowest_slot;   // indexed by prefix * 256 + byte; 0 = none
uint32_t pairs_set[lzw_slot_count];
int pairs_set_count;

void write_code(int slot, uint32_t code)
{
    const int width = lzw_slot_width(slot);
    const int offset = lzw_slot_offset(slot);
    const uint32_t bits = reverse_bits(code, width) << (32 - width - (offset & 7));
    uint8_t* p = bit_buffer + (offset >> 3);
    p[0] |= static_cast<uint8_t>(bits >> 24);
    p[1] |= static_cast<uint8_t>(bits >> 16);
    p[2] |= static_cast<uint8_t>(bits >> 8);
}

void start_block()
{
    std::memset(bit_buffer, 0, sizeof bit_buffer);
    for (int i = 0; i < pairs_set_count; ++i) lowest_slot[pairs_set[i]] = 0;
    pairs_set_count = 0;
}

}  // namespace

const char* lzw_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry)
{
    const int64_t size = entry->unpacked_size;
    const int64_t limit = static_cast<int64_t>(entry->packed_size) - lzw_block_bytes;
    if (lowest_slot.empty()) lowest_slot.assign(lzw_slot_count * 256, 0);
    start_block();

    int64_t copied = 0;
    int64_t pos = 0;
    int slot = lzw_first_slot;
    while (pos < size) {
        if (copied >= limit) break;
        uint32_t w = source[pos++];
        // One increasing pass over entries 256..slot-2: the lowest slot holding
        // (w, next byte) is the one the pass meets first, and every entry with
        // prefix w lies above w, so following lowest slots is that pass.
        while (pos < size) {
            const int e = lowest_slot[w * 256 + source[pos]];
            if (e == 0 || e > slot - 2) break;
            w = static_cast<uint32_t>(e);
            ++pos;
        }
        // A run of one byte value may use the entry made just before.
        if (slot != lzw_first_slot && pos < size && entry_prefix[slot - 1] == w && source[pos] == w) {
            w = static_cast<uint32_t>(slot - 1);
            ++pos;
        }
        if (pos < size) {
            entry_prefix[slot] = static_cast<uint16_t>(w);
            const uint32_t pair = w * 256 + source[pos];
            if (lowest_slot[pair] == 0) {
                lowest_slot[pair] = static_cast<uint16_t>(slot);
                pairs_set[pairs_set_count++] = pair;
            }
        }
        write_code(slot, w);
        if (++slot == lzw_slot_count) {
            std::memcpy(destination + copied, bit_buffer, lzw_block_bytes);
            copied += lzw_block_bytes;
            start_block();
            slot = lzw_first_slot;
        }
    }
    const int64_t last = lzw_slot_offset(slot) / 8 + 1;
    if (copied + last < limit) {
        std::memcpy(destination + copied, bit_buffer, static_cast<size_t>(last));
        entry->packed_size = static_cast<uint32_t>(copied + last);
        return nullptr;
    }
    return msg_lzw_pack_full;
}

const char* lzw_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry)
{
    // The string of the code at slot s lies in the output at strings[s]; the
    // entry of slot v is that string plus the byte after it, which is the
    // first byte of the next code's string.
    struct Placed {
        uint32_t start;
        uint32_t length;
    };
    static Placed strings[lzw_slot_count];
    const uint32_t size = entry->unpacked_size;
    const uint64_t packed_bytes = entry->packed_size;
    const uint64_t packed_bits = packed_bytes * 8;
    uint32_t out = 0;
    uint64_t block_bit = 0;   // first bit of the current block
    uint64_t bit = 0;         // first bit of the current slot's code
    int width = 9;
    int slot = lzw_first_slot - 1;
    while (out < size) {
        if (++slot == lzw_slot_count) {
            block_bit += static_cast<uint64_t>(lzw_block_bytes) * 8;
            bit = block_bit;
            slot = lzw_first_slot;
            width = 9;
        } else if (slot != lzw_first_slot) {
            bit += width;
            if (slot == 512 || slot == 1024 || slot == 2048) ++width;
        }
        if (bit + width > packed_bits) return msg_lzw_corrupt;
        const uint64_t at = bit >> 3;
        uint32_t window;
        if (at + 4 <= packed_bytes) {
            std::memcpy(&window, packed + at, 4);
            window = __builtin_bswap32(window);
        } else {
            window = 0;
            for (uint64_t i = 0; i < 4; ++i)
                window |= (at + i < packed_bytes ? static_cast<uint32_t>(packed[at + i]) : 0u) << (24 - 8 * i);
        }
        const uint32_t code = reverse_bits((window << (bit & 7)) >> (32 - width), width);
        if (code < 256) {
            strings[slot] = {out, 1};
            destination[out++] = static_cast<uint8_t>(code);
            continue;
        }
        if (static_cast<int>(code) >= slot) return msg_lzw_corrupt;
        const uint32_t from = strings[code].start;
        uint32_t count = strings[code].length + 1;
        strings[slot] = {out, count};
        if (out - from >= 8 && static_cast<uint64_t>(out) + count + 8 <= size) {
            // Eight bytes at a time: every read lies before the write position,
            // and the few bytes written past the string are overwritten later.
            for (uint32_t i = 0; i < count; i += 8) std::memcpy(destination + out + i, destination + from + i, 8);
        } else {
            if (count > size - out) count = size - out;
            for (uint32_t i = 0; i < count; ++i) destination[out + i] = destination[from + i];
        }
        out += count;
    }
    return nullptr;
}
