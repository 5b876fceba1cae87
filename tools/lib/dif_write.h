// Encoding RGB565 pictures as .dif members: the 42-byte header, then the
// pixels as little-endian words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

bool dif_encode(const uint16_t* pixels, uint32_t width, uint32_t height,
                std::vector<uint8_t>* bytes, std::string* error);
