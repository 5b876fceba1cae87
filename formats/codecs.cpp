// Method tables and the stored method.
#include "formats/codecs.h"

#include <cstring>

#include "formats/codec_lzw_layout.h"

const char* const method_long_names[5] = {"No compress", "Run Length", "L-Ziv-Welch", "Huffman", "Unknown"};
const char* const method_short_names[5] = {"No ", "RLE", "LZW", "Huf", "Unk"};

PackFunction pack_table[method_count];
UnpackFunction unpack_table[method_count];

const char* const msg_store_corrupt = "Error depacking (Stored)!!! (Corrupt?)\n";

void codec_tables_init()
{
    pack_table[0] = store_pack;
    pack_table[1] = rle_pack;
    pack_table[2] = lzw_pack;
    pack_table[3] = huffman_pack;
    unpack_table[0] = store_unpack;
    unpack_table[1] = rle_unpack;
    unpack_table[2] = lzw_unpack;
    unpack_table[3] = huffman_unpack;
}

bool codec_tables_ready() { return unpack_table[0] != nullptr; }

const char* store_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry)
{
    if (entry->unpacked_size != 0) std::memcpy(destination, source, entry->unpacked_size);
    entry->packed_size = entry->unpacked_size;
    return nullptr;
}

const char* store_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry)
{
    // Fewer stored bytes than the member's size: never read past them.
    if (entry->packed_size < entry->unpacked_size) return msg_store_corrupt;
    if (entry->unpacked_size != 0) std::memcpy(destination, packed, entry->unpacked_size);
    return nullptr;
}

uint64_t codec_max_unpacked(int method, uint32_t packed_size)
{
    switch (method) {
    case 0:
        return packed_size;
    case 1:   // three bytes give a run of at most 255; any other byte gives at most one
        return static_cast<uint64_t>(packed_size / 3) * 255 + packed_size % 3;
    case 2: {
        // The code of the k-th slot of a block (k from 1) stands for at most k
        // bytes, so a block of n codes gives at most n (n + 1) / 2.
        constexpr uint64_t codes = lzw_slot_count - lzw_first_slot;
        const uint64_t full_blocks = packed_size / lzw_block_bytes;
        const uint64_t rest_bits = static_cast<uint64_t>(packed_size % lzw_block_bytes) * 8;
        uint64_t rest_codes = 0;
        while (rest_codes < codes &&
               static_cast<uint64_t>(lzw_slot_offset(lzw_first_slot + static_cast<int>(rest_codes)) +
                                     lzw_slot_width(lzw_first_slot + static_cast<int>(rest_codes))) <= rest_bits)
            ++rest_codes;
        return full_blocks * (codes * (codes + 1) / 2) + rest_codes * (rest_codes + 1) / 2;
    }
    case 3:   // every byte costs at least one bit
        return static_cast<uint64_t>(packed_size) * 8;
    default:
        return UINT64_MAX;
    }
}
