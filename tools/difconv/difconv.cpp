// difconv: converts pictures between PNG and the .dif format of the show.
//   difconv [options] IN.png OUT.dif   PNG to RGB565 with dithering
//   difconv [options] IN.dif OUT.png   RGB565 to PNG
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/image.h"
#include "tools/lib/dif_write.h"
#include "tools/lib/dither565.h"
#include "tools/lib/output_file.h"
#include "tools/lib/png_565.h"
#include "tools/lib/png_io.h"
#include "tools/lib/text_values.h"
#include "tools/lib/tool_cli.h"
#include "tools/lib/file_names.h"

namespace {

const char tool[] = "difconv";

const char help_text[] =
    "Usage: difconv [options] IN.png OUT.dif\n"
    "       difconv [options] IN.dif OUT.png\n"
    "Converts a PNG picture to a .dif picture (RGB565, 0x0000 = transparent) or back;\n"
    "the direction follows the file names' endings.\n"
    "\n"
    "PNG to DIF:\n"
    "  --dither diffusion|ordered|none   how colours are reduced (default diffusion)\n"
    "  --alpha N          pixels with alpha below N (0 to 256, default 128) are transparent\n"
    "  --transparent RRGGBB   pixels of this colour are transparent too\n"
    "  Transparent pixels become 0x0000; an opaque pixel that would come out as\n"
    "  0x0000 becomes 0x0020, the nearest other colour.\n"
    "DIF to PNG:\n"
    "  --keep-black       write 0x0000 as opaque black instead of transparent\n"
    "\n"
    "  --help             this text\n"
    "  --version          the version\n";

// For failures while reading, converting or writing; mistakes on the command line go through
// tool_usage_error instead.
int fail(const std::string& message) { return tool_failure(tool, message); }

}  // namespace

// Works in three stages: it collects options and file names in any order, settles the direction
// from the endings, and then runs one of the two conversions. No file is opened until the command
// line has passed all its checks.
int main(int argc, char** argv) {
    PngConversion conversion;
    bool keep_black = false;
    std::vector<std::string> files;
    std::string png_option;   // the first option given that belongs to PNG to DIF
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // see it again. It is taken whatever it looks like, even with leading dashes; false means
        // the line ended.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        std::string v;
        if (tool_info_option(tool, arg, help_text)) return 0;
        if (arg.rfind("--", 0) == 0 && png_choice_known(arg.substr(2))) {
            if (!value(&v) || !png_choice_set(arg.substr(2), v, &conversion))
                return tool_usage_error(tool, arg + " takes " + png_choice_takes(arg.substr(2)));
        } else if (arg == "--keep-black") {
            keep_black = true;
            // Skips the end of the loop body, where png_option is set. File names do the same, so
            // only the PNG to DIF choices get there.
            continue;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and counts as a file name, which the check
            // of the endings then turns down.
            return tool_usage_error(tool, "unknown option '" + arg + "'");
        } else {
            files.push_back(arg);
            continue;
        }
        if (png_option.empty()) png_option = arg;
    }
    if (files.size() != 2) return tool_usage_error(tool, "give one input and one output file");
    const std::string& in = files[0];
    const std::string& out = files[1];
    const bool to_dif = has_suffix(in, ".png") && has_suffix(out, ".dif");
    const bool to_png = has_suffix(in, ".dif") && has_suffix(out, ".png");
    if (!to_dif && !to_png)
        return tool_usage_error(tool, "convert IN.png to OUT.dif, or IN.dif to OUT.png (by the file names' endings)");
    // The direction is known only after the whole line is read, so options that do not fit it are
    // refused here and not in the loop.
    if (to_png && !png_option.empty()) return tool_usage_error(tool, png_option + " applies only to PNG to DIF");
    if (to_dif && keep_black) return tool_usage_error(tool, "--keep-black applies only to DIF to PNG");
    std::string error;

    if (to_dif) {
        RgbaImage png;
        if (!png_read(in, &png, &error)) return fail(error);
        const std::vector<uint16_t> pixels = png_to_565(png, conversion);
        std::vector<uint8_t> bytes;
        // The picture is encoded in memory first, so a failure here leaves the output file
        // untouched.
        if (!dif_encode(pixels.data(), png.width, png.height, &bytes, &error)) return fail(error);
        if (!write_output_file(out, bytes, &error)) return fail(error);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!read_input_file(in, &bytes, &error)) return fail(error);
    // Has to come before the next check, which reads a byte at a fixed place in the header.
    if (bytes.size() < image_fields_end) return fail(in + ": too short for a .dif picture");
    if (bytes[image_bytes_per_pixel_at] != 2)
        return fail(in + ": " + std::to_string(bytes[image_bytes_per_pixel_at]) +
                    " bytes per pixel; only RGB565 pictures (2) are converted");
    // The record is tied to the address of this buffer until image_release, so bytes must not be
    // resized or destroyed in between.
    const ImageRecord* record = image_bind(bytes.data(), bytes.size());
    if (record == nullptr) return fail(in + ": not a .dif picture, or its pixels lie outside the file");
    if (record->width == 0 || record->height == 0) return fail(in + ": the picture is empty");
    // Both sides are limited before the RGBA picture is made, so its size stays bounded whatever
    // the header says.
    if (record->width > png_max_side || record->height > png_max_side)
        return fail(in + ": picture of " + std::to_string(record->width) + " x " +
                    std::to_string(record->height) + " is too large");
    RgbaImage png = rgba_from_565(record->pixels, record->width, record->height);
    // Each pixel takes four bytes with alpha last: for pixel 5 the alpha is byte 23. Zero pixels
    // become transparent here unless --keep-black was given.
    if (!keep_black)
        for (size_t i = 0; i < size_t(record->width) * record->height; ++i)
            if (record->pixels[i] == 0) png.pixels[i * 4 + 3] = 0;
    // Comes after the last use of record->pixels; from here on only the RGBA copy is needed.
    image_release(bytes.data());
    if (!png_write(out, png, &error)) return fail(error);
    return 0;
}
