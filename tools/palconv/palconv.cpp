// palconv: makes .pal palettes (256 entries of 6-bit red, green, blue) from
// PNG pictures, GIMP palettes or palette recipes, and shows them as PNG swatches.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/output_file.h"
#include "tools/lib/palette_file.h"
#include "tools/lib/png_io.h"
#include "tools/lib/text_values.h"
#include "tools/lib/file_names.h"

namespace {

const char help_text[] =
    "Usage: palconv [options] IN OUT\n"
    "  IN.png    -> OUT.pal   a picture of 256 pixels (entries in row order) or a\n"
    "                         swatch of 16 x 16 equal cells\n"
    "  IN.gpl    -> OUT.pal   a GIMP palette (up to 256 colours; the rest black)\n"
    "  IN.recipe -> OUT.pal   a palette recipe: lines \"entry INDEX RRGGBB\", the\n"
    "                         entries between keys run linearly\n"
    "  IN.pal    -> OUT.png   a swatch: 16 x 16 cells, entry i at column i % 16, row i / 16\n"
    "Colours of 8 bits are rounded to the nearest 6-bit level.\n"
    "\n"
    "  --cell N  swatch cell size in pixels (1..64, default 16)\n"
    "  --help    this text\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "palconv: %s\n", message.c_str());
    return 1;
}


}  // namespace

int main(int argc, char** argv) {
    uint32_t cell = 16;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(help_text, stdout);
            return 0;
        } else if (arg == "--cell") {
            long n = 0;
            if (i + 1 >= argc || !parse_whole_number(argv[++i], 1, 64, &n)) return fail("--cell takes a number 1..64");
            cell = uint32_t(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fputs(help_text, stderr);
            return fail("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        std::fputs(help_text, stderr);
        return fail("give one input and one output file");
    }
    const std::string& in = files[0];
    const std::string& out = files[1];
    std::string error;
    std::vector<uint8_t> pal;

    if (has_suffix(in, ".pal") && has_suffix(out, ".png")) {
        if (!read_input_file(in, &pal, &error) || !palette_check(pal, in, &error)) return fail(error);
        if (!png_write(out, palette_swatch(pal, cell), &error)) return fail(error);
        return 0;
    }
    if (!has_suffix(out, ".pal")) return fail("the output must be a .pal file, or a .png for a .pal input");
    if (has_suffix(in, ".png")) {
        RgbaImage image;
        if (!png_read(in, &image, &error) || !palette_from_png(image, in, &pal, &error)) return fail(error);
    } else if (has_suffix(in, ".gpl") || has_suffix(in, ".recipe")) {
        std::vector<uint8_t> bytes;
        if (!read_input_file(in, &bytes, &error)) return fail(error);
        const std::string text(bytes.begin(), bytes.end());
        const bool ok = has_suffix(in, ".gpl") ? palette_from_gimp(text, in, &pal, &error)
                                               : palette_from_recipe(text, in, &pal, &error);
        if (!ok) return fail(error);
    } else {
        return fail("the input must be a .png, .gpl, .recipe or .pal file");
    }
    if (!write_output_file(out, pal, &error)) return fail(error);
    return 0;
}
