// PNG files in and out as 8-bit RGBA pixels, and the RGB565 conversions the
// content tools need around them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;   // width x height x 4 bytes: red, green, blue, alpha
};

// Pictures wider or taller than this are refused rather than allocated.
constexpr uint32_t png_max_side = 16384;

bool png_read(const std::string& path, RgbaImage* image, std::string* error);
bool png_write(const std::string& path, const RgbaImage& image, std::string* error);
bool png_encode(const RgbaImage& image, std::vector<uint8_t>* bytes, std::string* error);

// RGB565 to opaque RGBA, each channel widened by repeating its top bits.
RgbaImage rgba_from_565(const uint16_t* pixels, uint32_t width, uint32_t height);
// RGBA to RGB565 by truncation (alpha ignored), the rule of pack_rgb565.
std::vector<uint16_t> rgb565_from_rgba(const RgbaImage& image);
