// Plain, step-by-step forms of the LZW and Huffman codecs. They are slow and
// exist to check the fast codecs, which must give identical bytes and errors.
#pragma once
#include "formats/archive.h"

const char* lzw_pack_reference(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry);
const char* lzw_unpack_reference(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry);
const char* huffman_pack_reference(const uint8_t* source, uint8_t* destination, ArchiveEntry* entry);
const char* huffman_unpack_reference(const uint8_t* packed, uint8_t* destination, ArchiveEntry* entry);
