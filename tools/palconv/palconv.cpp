// palconv: makes .pal palettes (256 entries of 6-bit red, green, blue) from
// PNG pictures, GIMP palettes or palette recipes, and turns them back into PNG
// swatches or GIMP palettes.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/file_names.h"
#include "tools/lib/output_file.h"
#include "tools/lib/palette_file.h"
#include "tools/lib/png_io.h"
#include "tools/lib/text_values.h"
#include "tools/lib/tool_cli.h"

namespace {

const char tool[] = "palconv";

const char help_text[] =
    "Usage: palconv [--cell N] IN OUT\n"
    "Converts palettes; the direction follows the file names' endings.\n"
    "\n"
    "  IN.png    -> OUT.pal   a picture of 256 pixels (entries in row order) or a\n"
    "                         swatch of 16 x 16 equal cells\n"
    "  IN.gpl    -> OUT.pal   a GIMP palette (up to 256 colours; the rest black)\n"
    "  IN.recipe -> OUT.pal   a palette recipe: lines \"entry INDEX RRGGBB\", the\n"
    "                         entries between keys run linearly\n"
    "  IN.pal    -> OUT.png   a swatch: 16 x 16 cells, entry i at column i % 16, row i / 16\n"
    "  IN.pal    -> OUT.gpl   a GIMP palette of the 256 entries\n"
    "Colours of 8 bits are rounded to the nearest 6-bit level; 6-bit levels are\n"
    "widened to 8 bits by repeating their top bits (63 gives 255).\n"
    "\n"
    "  --cell N   swatch cell size in pixels, 1 to 64 (default 16); .pal to .png only\n"
    "  --help     this text\n"
    "  --version  the version\n";

int fail(const std::string& message) { return tool_failure(tool, message); }

// The name a GIMP palette carries: the output's file name without folder and ending.
std::string palette_name(const std::string& path) {
    // Without a slash, find_last_of gives npos, and adding 1 wraps it to 0, so the whole path is
    // kept. "out/sky.gpl" becomes "sky.gpl" here and "sky" below.
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.substr(0, name.find_last_of('.'));
}

}  // namespace

// Reads all arguments, settles the direction from the two endings, and only then touches a file,
// so a usage error leaves the disk alone. Each conversion runs wholly in memory and writes OUT as
// its last step.
int main(int argc, char** argv) {
    uint32_t cell = 16;
    bool cell_given = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Arguments are handled from left to right, so this ends the run at once even when files
        // are missing, but a bad option before it is reported first.
        if (tool_info_option(tool, arg, help_text)) return 0;
        if (arg == "--cell") {
            long n = 0;
            // The bounds test must come first, as ++i steps onto the value. The value is consumed
            // here, so "--cell -5" gets this message and not the one for an unknown option.
            if (i + 1 >= argc || !parse_whole_number(argv[++i], 1, 64, &n))
                return tool_usage_error(tool, "--cell takes a number from 1 to 64");
            cell = uint32_t(n);
            // Needed because "--cell 16" equals the default, and the check below must still notice
            // it.
            cell_given = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return tool_usage_error(tool, "unknown option '" + arg + "'");
        } else {
            // A lone "-" also lands here as a file name and is turned down later for its ending.
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return tool_usage_error(tool, "give one input and one output file");
    const std::string& in = files[0];
    const std::string& out = files[1];
    // At most one of the two directions can hold, since IN must end in .pal for the first and in
    // something else for the second. From .pal to .pal fits neither and is refused.
    const bool from_pal = has_suffix(in, ".pal") && (has_suffix(out, ".png") || has_suffix(out, ".gpl"));
    const bool to_pal = has_suffix(out, ".pal") &&
                        (has_suffix(in, ".png") || has_suffix(in, ".gpl") || has_suffix(in, ".recipe"));
    if (!from_pal && !to_pal)
        return tool_usage_error(tool, "convert .png, .gpl or .recipe to .pal, or .pal to .png or .gpl");
    if (cell_given && !(from_pal && has_suffix(out, ".png")))
        return tool_usage_error(tool, "--cell applies only to a .pal to .png swatch");

    std::string error;
    std::vector<uint8_t> pal;
    if (from_pal) {
        // The || chain stops at the first step that fails, so the palette is checked only once it
        // has been read, and error belongs to that step.
        if (!read_input_file(in, &pal, &error) || !palette_check(pal, in, &error)) return fail(error);
        if (has_suffix(out, ".png")) {
            if (!png_write(out, palette_swatch(pal, cell), &error)) return fail(error);
        } else {
            // The palette is named after OUT, not IN: writing "out/sky.gpl" gives "sky".
            const std::string text = palette_to_gimp(pal, palette_name(out));
            if (!write_output_file(out, std::vector<uint8_t>(text.begin(), text.end()), &error)) return fail(error);
        }
        return 0;
    }
    // Only to_pal can be true from here on, so IN is .png, .gpl or .recipe.
    if (has_suffix(in, ".png")) {
        RgbaImage image;
        if (!png_read(in, &image, &error) || !palette_from_png(image, in, &pal, &error)) return fail(error);
    } else {
        std::vector<uint8_t> bytes;
        if (!read_input_file(in, &bytes, &error)) return fail(error);
        const std::string text(bytes.begin(), bytes.end());
        // The other case must be .recipe; a new input ending added to to_pal needs its own branch
        // here, or it would be parsed as a recipe.
        const bool ok = has_suffix(in, ".gpl") ? palette_from_gimp(text, in, &pal, &error)
                                               : palette_from_recipe(text, in, &pal, &error);
        if (!ok) return fail(error);
    }
    // Reached only with a finished palette, so input that cannot be read or parsed leaves an
    // existing OUT as it was.
    if (!write_output_file(out, pal, &error)) return fail(error);
    return 0;
}
