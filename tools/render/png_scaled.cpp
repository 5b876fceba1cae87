/*
 * Runs one libpng encode whose output is collected in a byte vector instead of a file.
 * png_encode_scaled checks the input and owns the libpng structures and the row buffer, while
 * encode holds the calls that libpng may abandon by longjmp and turns that into false. The
 * callbacks carry the bytes and the failure message back out.
 */
#include "tools/render/png_scaled.h"

#include <png.h>

#include <csetjmp>

namespace {

// The fastest deflate level: the enlarged rows are mostly repeats, and
// level 3 made the frames only 7% smaller at two thirds of the speed.
constexpr int compression_level = 1;

struct Output {
    std::vector<uint8_t>* bytes;
};

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->bytes->insert(out->bytes->end(), data, data + size);
}

// Must be given although it does nothing: libpng's default flush would treat the Output pointer as
// a FILE.
void flush(png_structp) {}

// libpng reports errors by longjmp; the message is kept for the caller.
void on_error(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    // libpng requires that an error handler does not return.
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Everything that lives across setjmp is set up before it and not changed
// after, so the longjmp leaves nothing indeterminate.
bool encode(png_structp png, png_infop info, const uint32_t* pixels, int width, int height, ScaleFactors f,
            uint8_t* row) {
    // An error in a call below returns here with a non-zero value. The row buffer and the message
    // belong to the caller, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(png))) return false;
    const int out_width = width * f.x;
    png_set_IHDR(png, info, static_cast<png_uint_32>(out_width), static_cast<png_uint_32>(height * f.y), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, compression_level);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = pixels + static_cast<size_t>(y) * width;
        uint8_t* out = row;
        for (int x = 0; x < width; ++x) {
            // A pixel holds red, green and blue from bit 16 down, and its top byte is dropped:
            // 0x00FF8040 with f.x 2 becomes FF 80 40 FF 80 40.
            const uint8_t r = static_cast<uint8_t>(in[x] >> 16);
            const uint8_t g = static_cast<uint8_t>(in[x] >> 8);
            const uint8_t b = static_cast<uint8_t>(in[x]);
            for (int k = 0; k < f.x; ++k) {
                out[0] = r;
                out[1] = g;
                out[2] = b;
                out += 3;
            }
        }
        for (int k = 0; k < f.y; ++k) png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool png_encode_scaled(const uint32_t* pixels, int width, int height, ScaleFactors f, std::vector<uint8_t>* bytes,
                       std::string* error) {
    if (!pixels || width <= 0 || height <= 0 || f.x < 1 || f.y < 1) {
        *error = "no picture to write";
        return false;
    }
    // Stands as the reason when libpng returns null without calling on_error.
    std::string message = "out of memory";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Serves both failures, as libpng accepts a png that is itself null.
        png_destroy_write_struct(&png, nullptr);
        *error = "PNG encoding failed: " + message;
        return false;
    }
    // Clearing keeps the capacity, so a worker passing the same vector again seldom has to grow
    // it.
    bytes->clear();
    Output output{bytes};
    png_set_write_fn(png, &output, append, flush);
    std::vector<uint8_t> row(static_cast<size_t>(width) * f.x * 3);
    const bool ok = encode(png, info, pixels, width, height, f, row.data());
    png_destroy_write_struct(&png, &info);
    // bytes may now hold the beginning of a PNG, so callers must go by the result.
    if (!ok) *error = "PNG encoding failed: " + message;
    return ok;
}
