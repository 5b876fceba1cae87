// Method tables and the stored method.
#include "formats/codecs.h"

#include <cstring>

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
