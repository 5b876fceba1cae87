// PNG bytes of a scan-out enlarged by whole factors, made row by row: each
// source row is widened once into RGB and handed to the encoder f.y times,
// so no enlarged picture is ever held in memory. The repeated rows use the
// "up" filter, which makes them all zero bytes: cheap to compress and small.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/screenshot.h"

bool png_encode_scaled(const uint32_t* pixels, int width, int height, ScaleFactors f, std::vector<uint8_t>* bytes,
                       std::string* error);
