// Step-by-step LZW and Huffman codecs, one bit at a time, with the linear
// dictionary search and the full re-sort after every tree merge.
#include "formats/codec_reference.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/codec_lzw_layout.h"
#include "formats/codecs.h"

namespace {

// Packs and unpacks members with LZW and Huffman through plain vectors of bits, codes and tree
// leaves. The packers take entry->packed_size as the room in destination and replace it with the
// packed length only on success; the unpackers take it as the input length. The LZW pair starts
// its dictionary afresh in each block, while the Huffman pair uses a new tree for each chunk but
// lets the bit stream run on without a gap. Failure returns one of the shared messages, success
// returns null.
struct Bits {
    std::vector<uint8_t> bytes;
    // Bits are only ever turned on, so the buffer must be zero before a block is filled.
    void set(uint64_t position, int bit)
    {
        if (bit) bytes[position >> 3] |= static_cast<uint8_t>(0x80 >> (position & 7));
    }
};

int get_bit(const uint8_t* in, uint64_t position) { return (in[position >> 3] >> (7 - (position & 7))) & 1; }

}  // namespace

const char* lzw_pack_reference(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry)
{
    const int64_t size = entry->unpacked_size;
    const int64_t capacity = entry->packed_size;
    std::vector<uint32_t> prefix(lzw_slot_count), byte(lzw_slot_count);
    Bits block;
    block.bytes.assign(8192, 0);
    int64_t copied = 0, pos = 0;
    int slot = 256;
    while (pos < size) {
        if (copied >= capacity - lzw_block_bytes) break;
        uint32_t w = source[pos++];
        // One upward pass is enough: an entry's prefix has a lower number than the entry itself,
        // so once w becomes e, a longer match can only lie above e.
        for (int e = 256; e <= slot - 2 && pos < size; ++e) {
            if (prefix[e] == w && byte[e] == source[pos]) {
                w = static_cast<uint32_t>(e);
                ++pos;
            }
        }
        // Entry slot - 1 ends with the first byte of the string now being coded, so here it fits
        // only a repeated single byte. The input aaaa gives the codes a, 256, a: at slot 257, w is
        // a, entry 256 has prefix a, and the next byte is a.
        if (slot != 256 && pos < size && prefix[slot - 1] == w && source[pos] == w) {
            w = static_cast<uint32_t>(slot - 1);
            ++pos;
        }
        if (pos < size) {
            prefix[slot] = w;
            byte[slot] = source[pos];
        }
        const int width = lzw_slot_width(slot);
        // The lowest bit goes first. Code 256 in slot 257 (offset 9) sets just its bit 8, at
        // position 17, which is mask 0x40 of byte 2.
        for (int b = 0; b < width; ++b) block.set(lzw_slot_offset(slot) + b, (w >> b) & 1);
        if (++slot == 4096) {
            if (copied + lzw_block_bytes > capacity) return msg_lzw_pack_full;
            std::memcpy(destination + copied, block.bytes.data(), lzw_block_bytes);
            copied += lzw_block_bytes;
            std::fill(block.bytes.begin(), block.bytes.end(), 0);
            slot = 256;
        }
    }
    // The offset of the next free slot is the number of bits used. Eight codes take 72 bits and
    // give 10 bytes, so a stream ending on a byte boundary still gets one more zero byte.
    const int64_t last = lzw_slot_offset(slot) / 8 + 1;
    if (copied + last >= capacity - lzw_block_bytes) return msg_lzw_pack_full;
    std::memcpy(destination + copied, block.bytes.data(), static_cast<size_t>(last));
    entry->packed_size = static_cast<uint32_t>(copied + last);
    return nullptr;
}

const char* lzw_unpack_reference(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry)
{
    const uint64_t size = entry->unpacked_size;
    const uint64_t packed_bits = static_cast<uint64_t>(entry->packed_size) * 8;
    std::vector<uint32_t> code_at(lzw_slot_count), added(lzw_slot_count);
    std::vector<uint8_t> stack;
    uint64_t out = 0;
    int64_t block = -lzw_block_bytes;
    // Starting one slot before the wrap, with block one block below zero, makes the first step
    // land on slot 256 of block 0.
    int slot = 4095;
    while (out < size) {
        if (++slot > 4095) {
            block += lzw_block_bytes;
            slot = 256;
        }
        const int width = lzw_slot_width(slot);
        const uint64_t start = static_cast<uint64_t>(block) * 8 + lzw_slot_offset(slot);
        if (start + width > packed_bits) return msg_lzw_corrupt;
        uint32_t code = 0;
        for (int b = 0; b < width; ++b) code |= static_cast<uint32_t>(get_bit(packed, start + b)) << b;
        // Each accepted code is below its own slot, so the chain through code_at keeps falling and
        // must end at a byte.
        if (code >= 256 && static_cast<int>(code) >= slot) return msg_lzw_corrupt;
        code_at[slot] = code;
        stack.clear();
        uint32_t v = code;
        while (v >= 256) {
            // The last byte of entry slot - 1 is the first byte of the very string being decoded,
            // so it isn't in added yet. It is found by following the prefixes down to a plain
            // byte.
            if (static_cast<int>(v) == slot - 1) {
                uint32_t f = code_at[v + 1];
                while (f >= 256) f = code_at[f];
                stack.push_back(static_cast<uint8_t>(f));
            } else {
                stack.push_back(static_cast<uint8_t>(added[v]));
            }
            v = code_at[v];
        }
        // This string's first byte completes the previous slot's entry; slot 256 has no
        // predecessor in its block.
        if (slot > 256) added[slot - 1] = v;
        destination[out++] = static_cast<uint8_t>(v);
        while (!stack.empty() && out < size) {
            destination[out++] = stack.back();
            stack.pop_back();
        }
    }
    return nullptr;
}

const char* huffman_pack_reference(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry)
{
    const int64_t size = entry->unpacked_size;
    const int64_t capacity = entry->packed_size;
    std::vector<int> bits;   // the whole stream, one bit per element
    auto put = [&bits](uint32_t value, int count) {
        for (int b = count - 1; b >= 0; --b) bits.push_back((value >> b) & 1);
    };
    for (int64_t chunk = 0; chunk < size && static_cast<int64_t>(bits.size() / 8) < capacity - 16000; chunk += 16000) {
        const int64_t end = std::min<int64_t>(chunk + 16000, size);
        struct Record { uint32_t count; uint32_t value; std::vector<int> leaves; };
        std::vector<Record> records(256);
        for (int v = 0; v < 256; ++v) records[v] = {0, static_cast<uint32_t>(256 + v), {v}};
        for (int64_t i = chunk; i < end; ++i) ++records[source[i]].count;
        auto by_count = [](const Record& a, const Record& b) { return a.count > b.count; };
        std::stable_sort(records.begin(), records.end(), by_count);
        int m = 0;
        while (m < 256 && records[m].count > 0) ++m;
        std::vector<std::vector<int>> code(256);
        std::vector<std::pair<uint32_t, uint32_t>> nodes;
        // A lone value still needs a node, as the unpacker rejects a count of 0. Both children are
        // the same leaf, and each byte costs one 0 bit.
        if (m == 1) {
            nodes.push_back({records[0].value, records[0].value});
            code[records[0].value - 256] = {0};
        } else {
            nodes.resize(m - 1);
            while (m > 1) {
                Record a = records[m - 2], b = records[m - 1];
                // Nodes are filled from the highest index down, so the last merge leaves the root
                // at 0. Counts a 5, b 2, c 1 give node 1 = {c, b} and node 0 = {1, a}, hence the
                // codes a 0, b 10, c 11.
                nodes[m - 2] = {b.value, a.value};
                for (int leaf : b.leaves) code[leaf].insert(code[leaf].begin(), 1);
                for (int leaf : a.leaves) code[leaf].insert(code[leaf].begin(), 0);
                Record merged{a.count + b.count, static_cast<uint32_t>(m - 2), a.leaves};
                merged.leaves.insert(merged.leaves.end(), b.leaves.begin(), b.leaves.end());
                records[m - 2] = merged;
                --m;
                std::stable_sort(records.begin(), records.begin() + m, by_count);
            }
        }
        put(static_cast<uint32_t>(nodes.size()), 8);
        for (auto& n : nodes) {
            put(n.first, 9);
            put(n.second, 9);
        }
        for (int64_t i = chunk; i < end; ++i)
            for (int bit : code[source[i]]) bits.push_back(bit);
    }
    // At least one bit is always added, so 16 bits of codes become 3 bytes. The unpacker reads one
    // byte ahead and expects that byte to exist.
    do bits.push_back(0); while (bits.size() % 8 != 0);
    const int64_t bytes = static_cast<int64_t>(bits.size() / 8);
    if (bytes >= capacity - 16000) return msg_huffman_pack_full;
    std::memset(destination, 0, static_cast<size_t>(bytes));
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) destination[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
    entry->packed_size = static_cast<uint32_t>(bytes);
    return nullptr;
}

const char* huffman_unpack_reference(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry)
{
    const uint64_t packed_size = entry->packed_size;
    uint64_t fetched = 0;   // index of the byte read ahead
    int bit_in_byte = 7;
    if (packed_size == 0) return msg_huffman_corrupt;
    uint8_t current = packed[0];
    bool exhausted = false;
    auto read_bit = [&](int* bit) {
        if (exhausted) return false;
        *bit = (current >> bit_in_byte) & 1;
        if (--bit_in_byte < 0) {
            bit_in_byte = 7;
            // The next byte is fetched as soon as the current one is used up; running out fails
            // the next read, not this one.
            if (++fetched < packed_size) current = packed[fetched];
            else exhausted = true;
        }
        return true;
    };
    auto read_bits = [&](int count, uint32_t* value) {
        *value = 0;
        for (int i = 0; i < count; ++i) {
            int bit;
            if (!read_bit(&bit)) return false;
            *value = (*value << 1) | static_cast<uint32_t>(bit);
        }
        return true;
    };
    uint32_t one[256], zero[256];
    uint64_t out = 0;
    while (out < entry->unpacked_size) {
        const uint64_t chunk = std::min<uint64_t>(16000, entry->unpacked_size - out);
        uint32_t n;
        if (!read_bits(8, &n) || n == 0) return msg_huffman_corrupt;
        for (uint32_t i = 0; i < n; ++i) {
            if (!read_bits(9, &one[i]) || !read_bits(9, &zero[i])) return msg_huffman_corrupt;
            // Child indexes must stay inside the nodes just read. A loop among them still ends,
            // because every step uses up a bit.
            if ((one[i] < 256 && one[i] >= n) || (zero[i] < 256 && zero[i] >= n)) return msg_huffman_corrupt;
        }
        for (uint64_t i = 0; i < chunk; ++i) {
            uint32_t v = 0;
            while (v < 256) {
                int bit;
                if (!read_bit(&bit)) return msg_huffman_corrupt;
                v = bit ? one[v] : zero[v];
            }
            destination[out++] = static_cast<uint8_t>(v);
        }
    }
    if (exhausted || fetched != packed_size - 1) return msg_huffman_corrupt;
    return nullptr;
}
