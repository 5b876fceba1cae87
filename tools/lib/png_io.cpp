/*
 * Moves pictures between PNG and memory with libpng's simplified API, and between RGBA and RGB565.
 * Encoding fills a byte buffer first, and png_write passes that buffer to write_output_file only
 * when it is complete, so a picture that fails to encode never gets as far as the output. png_read
 * likewise fills its image only after the whole decode has succeeded.
 */
#include "tools/lib/png_io.h"

#include <png.h>

#include <cstring>

#include "raster/pixels.h"
#include "tools/lib/output_file.h"

bool png_read(const std::string& path, RgbaImage* image, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = path + ": " + png.message;
        return false;
    }
    // Only the header has been read here, so an oversized picture is refused before its pixels are
    // allocated; a side of exactly 16384 passes.
    if (png.width > png_max_side || png.height > png_max_side) {
        *error = path + ": picture of " + std::to_string(png.width) + " x " +
                 std::to_string(png.height) + " is larger than " +
                 std::to_string(png_max_side) + " x " + std::to_string(png_max_side);
        // A read that was begun but not finished still holds libpng's state, which must be
        // released here.
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        *error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image->width = png.width;
    image->height = png.height;
    image->pixels = std::move(pixels);
    return true;
}

bool png_encode(const RgbaImage& image, std::vector<uint8_t>* bytes, std::string* error) {
    // libpng gets a bare pointer and cannot check its length, so the byte count must match
    // exactly: 2 x 3 pixels need 24.
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != size_t(image.width) * image.height * 4) {
        *error = "picture of " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " has " + std::to_string(image.pixels.size()) +
                 " bytes of pixels";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A first pass without an output buffer sets size to the room the second one needs.
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) {
        *error = std::string("PNG encoding failed: ") + png.message;
        return false;
    }
    bytes->resize(size);
    if (!png_image_write_to_memory(&png, bytes->data(), &size, 0, image.pixels.data(), 0,
                                   nullptr)) {
        *error = std::string("PNG encoding failed: ") + png.message;
        return false;
    }
    bytes->resize(size);
    return true;
}

bool png_write(const std::string& path, const RgbaImage& image, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!png_encode(image, &bytes, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return write_output_file(path, bytes, error);
}

RgbaImage rgba_from_565(const uint16_t* pixels, uint32_t width, uint32_t height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        uint32_t r = pixels[i] >> 11, g = (pixels[i] >> 5) & 63, b = pixels[i] & 31;
        // Repeating the top bits makes full scale reach 255: red 31 gives 248 | 7 = 255, and 16
        // gives 128 | 4 = 132.
        image.pixels[4 * i] = uint8_t(r << 3 | r >> 2);
        image.pixels[4 * i + 1] = uint8_t(g << 2 | g >> 4);
        image.pixels[4 * i + 2] = uint8_t(b << 3 | b >> 2);
        image.pixels[4 * i + 3] = 255;
    }
    return image;
}

std::vector<uint16_t> rgb565_from_rgba(const RgbaImage& image) {
    // The image must hold four bytes for each pixel.
    std::vector<uint16_t> pixels(size_t(image.width) * image.height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = pack_rgb565(image.pixels[4 * i], image.pixels[4 * i + 1],
                                image.pixels[4 * i + 2]);
    return pixels;
}
