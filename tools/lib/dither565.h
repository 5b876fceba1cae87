// Reducing 24-bit (or finer) pictures to RGB565 with deterministic dithering.
// 0x0000 is the transparent key of the system's keyed drawing: transparent
// pixels become exactly 0x0000, and an opaque pixel that would come out as
// 0x0000 becomes 0x0020, the nearest non-zero colour (one step of green).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class Dither { none, ordered, diffusion };

// Parses "none", "ordered" or "diffusion".
bool parse_dither(const std::string& text, Dither* dither);

struct FloatImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<float> rgb;            // width x height x 3, levels 0..255
    std::vector<uint8_t> transparent;  // width x height; 1 marks a transparent pixel
};

constexpr uint16_t opaque_black_565 = 0x0020;

// none rounds each channel to the nearest level; ordered adds an 8 x 8 Bayer
// threshold; diffusion spreads the error Floyd-Steinberg style along
// serpentine rows (never into or out of transparent pixels).
std::vector<uint16_t> dither_to_565(const FloatImage& image, Dither dither);

// The 8-bit level that a 5- or 6-bit channel value stands for (top bits repeated).
inline int widen_5(int v) { return v << 3 | v >> 2; }
inline int widen_6(int v) { return v << 2 | v >> 4; }
