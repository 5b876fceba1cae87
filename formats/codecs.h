// The four storage methods of archive members: stored, run-length, LZW and
// Huffman. Pack and unpack operations talk through the member's ArchiveEntry:
// unpacked_size is the plain size; on packing, packed_size holds the
// destination capacity on entry and the bytes produced on return.
#pragma once
#include <cstdint>
#include "formats/archive.h"

using PackFunction = const char* (*)(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry);
using UnpackFunction = const char* (*)(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry);

constexpr int method_count = 4;
extern const char* const method_long_names[5];    // row 4 is "Unknown"
extern const char* const method_short_names[5];   // row 4 is "Unk"
extern PackFunction pack_table[method_count];
extern UnpackFunction unpack_table[method_count];

// The most bytes that packed_size bytes of a method's data can unpack to (an
// unknown method has no bound): a member declaring more is corrupt.
uint64_t codec_max_unpacked(int method, uint32_t packed_size);

// Fills pack_table and unpack_table.
void codec_tables_init();
bool codec_tables_ready();

const char* store_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry);
const char* store_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry);
const char* rle_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry);
const char* rle_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry);
const char* lzw_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry);
const char* lzw_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry);
const char* huffman_pack(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry);
const char* huffman_unpack(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry);

extern const char* const msg_rle_pack_full;       // "RLE compression exceeds mem!!!"
extern const char* const msg_lzw_pack_full;       // "LZW compression exceeds mem!!!"
extern const char* const msg_huffman_pack_full;   // "Huffman compress exceeds temporal compression buffer!!!"
extern const char* const msg_store_corrupt;
extern const char* const msg_rle_corrupt;         // "Error depacking (RLE2)!!! (Corrupt?)\n"
extern const char* const msg_lzw_corrupt;         // 0xFE " Error depacking (LZW)!!! (Corrupt?)\n"
extern const char* const msg_huffman_corrupt;     // 0xFE " Error depacking (Huffman)!!! (Corrupt?)\n"
