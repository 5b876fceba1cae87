// Pictures of the screen as files. A scan-out is enlarged by whole factors to
// about 4:3, the shape of the tube every mode filled (320 x 200 by 5 x 6 and
// 320 x 400 by 5 x 3 to 1600 x 1200), and written as an RGB PNG. Used by the
// window's screenshot key and by the capture tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScaleFactors {
    int x;
    int y;
};

// The whole factors (each 1 to 8) that bring a width x height picture nearest
// to 4:3 while staying within 2560 x 1920; of equally near ones the largest.
ScaleFactors screen_scale_factors(int width, int height);

// Repeats every pixel f.x times across and f.y times down into dest, which
// holds (width * f.x) x (height * f.y) pixels.
void scale_picture(const uint32_t* pixels, int width, int height, ScaleFactors f, uint32_t* dest);

// PNG bytes of 0x00RRGGBB pixels (8-bit RGB). fast trades size for speed.
bool png_encode_rgb(const uint32_t* pixels, int width, int height, bool fast,
                    std::vector<uint8_t>* bytes, std::string* error);

// Writes bytes to path whole: a temporary file in the same directory is
// renamed over path once complete, so no partial file is ever left under it.
bool write_file_whole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// The same through a temporary file of the caller's naming, which must not
// exist yet (a crash handler that knows the name can then remove it).
bool write_file_whole_as(const std::string& path, const std::string& temp, const std::vector<uint8_t>& bytes,
                         std::string* error);

// Writes the picture, scaled to 4:3, as directory/zorbalux_NNN.png with the
// first free number (three digits or more). Never replaces an existing file.
// Returns the path written, or "" with the reason in error.
std::string screenshot_save(const std::string& directory, const uint32_t* pixels, int width, int height,
                            std::string* error);

// The window's screenshot key: the picture last shown is remembered, and the
// key writes it into the screenshot directory (the current directory unless
// set), with a note on standard error.
void screenshot_set_directory(const std::string& directory);
void screenshot_remember(const uint32_t* pixels, int width, int height);
void screenshot_write_remembered();
