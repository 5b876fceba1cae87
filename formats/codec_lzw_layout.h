// Where the LZW code of a slot lies in its block, and how wide it is.
#pragma once
#include <cstdint>

constexpr int lzw_first_slot = 256;
constexpr int lzw_slot_count = 4096;
constexpr int lzw_block_bytes = 5409;   // 43264 bits of codes and one zero byte

constexpr int lzw_slot_width(int slot)
{
    return slot < 512 ? 9 : slot < 1024 ? 10 : slot < 2048 ? 11 : 12;
}

constexpr int lzw_slot_offset(int slot)
{
    return slot < 512    ? (slot - 256) * 9
           : slot < 1024 ? (slot - 512) * 10 + 2304
           : slot < 2048 ? (slot - 1024) * 11 + 7424
                         : (slot - 2048) * 12 + 18688;
}

static_assert(lzw_slot_offset(4096) == 43264);
