// Shared helpers of the archive tests: input shapes, packing through the
// ArchiveEntry protocol, temporary directories and crafted archive files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/archive.h"

using Bytes = std::vector<uint8_t>;

// Packs with fn into a buffer of the packer's usual capacity; returns the message.
const char* pack_with(const char* (*fn)(const uint8_t*, uint8_t*, ArchiveEntry*), const Bytes& input, Bytes* packed,
                      uint8_t* escape = nullptr);
// Unpacks packed into size bytes; returns the message.
const char* unpack_with(const char* (*fn)(const uint8_t*, uint8_t*, ArchiveEntry*), const Bytes& packed,
                        uint32_t size, Bytes* output, uint8_t escape = 0);

Bytes noise(size_t size, uint32_t seed);
Bytes picture_like(size_t size, uint32_t seed);   // gradients, flat areas, a little noise

// A fresh empty directory under the test temp directory; removed by the caller's fixture.
std::string make_temp_dir(const std::string& tag);
void remove_tree(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);
Bytes read_file(const std::string& path);

// One member as the format stores it; crc 0 is no check value, as other packers write.
Bytes member_bytes(const std::string& name, const std::string& path, uint8_t method, uint8_t escape,
                   uint32_t unpacked_size, const Bytes& data, uint32_t crc = 0);
Bytes signature_bytes();
