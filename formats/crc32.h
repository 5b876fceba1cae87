// CRC-32 (the reflected polynomial 0xEDB88320, initial and final value all
// ones): the check value that the packer stores for each member's unpacked bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// The CRC-32 of size bytes; crc32_of(nullptr, 0) is 0.
uint32_t crc32_of(const uint8_t* data, size_t size);
