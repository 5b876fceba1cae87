// Keyed row copies: each source element that is not the key replaces the
// destination element under it.
#pragma once
#include <cstdint>

void keyed_row8(uint8_t* destination, const uint8_t* source, int32_t count);
void keyed_row16(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key);
void keyed_row32(uint32_t* destination, const uint32_t* source, int32_t count);
