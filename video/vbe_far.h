// Reading what a VBE far pointer points at, for the report and the mode
// searches. A pointer into the block that the last controller query borrowed
// is read from the 512-byte copy, since that block is already released.
// Every read is bounded by the memory it lies in.
#pragma once
#include <cstdint>
#include <string>

// The far pointer stored (offset first) at offset in the controller copy.
uint32_t vbe_far_pointer_at(const uint8_t* info, int offset);

// The text at a far pointer, at most 255 bytes; empty when unreadable.
std::string vbe_far_string(uint32_t far_pointer);

// Where the mode list at a far pointer lies and how many bytes of it are
// readable; null when it cannot be read at all.
const uint8_t* vbe_far_data(uint32_t far_pointer, uint32_t* available);

// Entry i of the mode list at a far pointer. A list that runs to the end of
// its memory without a terminator ends there: past it, 0xFFFF is read.
uint16_t vbe_far_mode_at(uint32_t far_pointer, uint32_t i);

inline uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
