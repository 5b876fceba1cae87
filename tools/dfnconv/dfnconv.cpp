// dfnconv: builds .dfn fonts from TrueType/OpenType faces or recipes, and
// draws .dfn fonts as PNG glyph sheets for checking them by eye.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/font.h"
#include "tools/lib/font_raster.h"
#include "tools/lib/font_recipe.h"
#include "tools/lib/output_file.h"
#include "tools/lib/png_io.h"
#include "tools/lib/text_values.h"
#include "tools/lib/tool_cli.h"

namespace {

const char tool[] = "dfnconv";

const char usage_text[] =
    "Usage: dfnconv build FACE OUT.dfn [options]   rasterise a TrueType/OpenType face\n"
    "       dfnconv recipe RECIPE OUT.dfn          rasterise the font a recipe describes\n"
    "       dfnconv sheet FONT.dfn OUT.png [--columns N]\n"
    "                                              draw every glyph on a PNG sheet\n"
    "\n"
    "build options:\n"
    "  --size N          FreeType pixel size, 1 to 255 (default 16)\n"
    "  --height N        glyph rows, 0 to 255; 0 fits the glyphs (default 0)\n"
    "  --spacing N       pixels after every character, 0 to 255 (default 1)\n"
    "  --top RRGGBB      gradient colour of the top row (default FFFFFF)\n"
    "  --bottom RRGGBB   gradient colour of the bottom row (default FFFFFF)\n"
    "  --range A-B       byte codes to rasterise, taken as Latin-1; may repeat\n"
    "                    (default 32-126)\n"
    "  --author TEXT     author text, at most 20 bytes\n"
    "Every code asked must have a character in the face.\n"
    "\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Glyphs are drawn on black, so they can be added onto a picture.\n";

// Prints the message through the shared helper and hands back its exit status, so a caller can
// report and leave in one return statement.
int usage_error(const std::string& message) { return tool_usage_error(tool, message); }

int failure(const std::string& message) { return tool_failure(tool, message); }

// An option handled in run_build must be listed here as well, because a word missing from this
// table is refused before the chain of comparisons is reached.
const char* const build_options[] = {"--size", "--height", "--spacing", "--top", "--bottom", "--range", "--author"};

// The message for a word that is not one of the options a command takes.
std::string not_an_option(const std::string& word) {
    // A leading dash chooses the wording: "--sise" gives "unknown option '--sise'", while "extra"
    // gives "unexpected argument 'extra'".
    return (word.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + word + "'";
}

// The first two words are always the face and the output; options come after them in any order. A
// repeated option overrides its earlier value, except --range, which accumulates. The output is
// written only once the whole font has been rasterised in memory.
int run_build(int count, char** arguments) {
    if (count < 2) return usage_error("build needs a face and an output file");
    FontRasterSettings settings;
    settings.face_path = arguments[0];
    std::string output = arguments[1];
    bool ranges_given = false;
    for (int i = 2; i < count; ++i) {
        std::string option = arguments[i];
        // The name is checked before its value is looked for, so a misspelt last word is reported
        // as unknown and not as lacking a value.
        if (std::find(std::begin(build_options), std::end(build_options), option) == std::end(build_options))
            return usage_error(not_an_option(option));
        if (i + 1 >= count) return usage_error(option + " needs a value");
        // Stepping i here keeps the value from being read as the next option. Whatever follows is
        // taken as the value, even a word that begins with a dash.
        const char* value = arguments[++i];
        long number = 0;
        if (option == "--size") {
            if (!parse_whole_number(value, 1, 255, &number)) return usage_error("--size takes 1 to 255");
            settings.pixel_size = uint32_t(number);
        } else if (option == "--height") {
            if (!parse_whole_number(value, 0, 255, &number)) return usage_error("--height takes 0 to 255");
            settings.height = uint8_t(number);
        } else if (option == "--spacing") {
            if (!parse_whole_number(value, 0, 255, &number)) return usage_error("--spacing takes 0 to 255");
            settings.spacing = uint8_t(number);
        } else if (option == "--top" || option == "--bottom") {
            uint32_t colour = 0;
            if (!parse_rgb_hex(value, &colour)) return usage_error(option + " takes RRGGBB");
            (option == "--top" ? settings.top_colour : settings.bottom_colour) = colour;
        } else if (option == "--range") {
            std::string text = value;
            // "65-90" splits into "65" and "90". The order of the tests below matters: a missing
            // dash must stop them before dash + 1 is used, and first must be parsed before it
            // serves as the lower limit for last, which is how "90-65" is refused.
            size_t dash = text.find('-');
            long first = 0, last = 0;
            if (dash == std::string::npos ||
                !parse_whole_number(text.substr(0, dash).c_str(), 0, 255, &first) ||
                !parse_whole_number(text.substr(dash + 1).c_str(), first, 255, &last))
                return usage_error("--range takes A-B with 0 <= A <= B <= 255");
            // The first --range drops the default range and later ones add to the list, so
            // "--range 48-57 --range 65-90" leaves exactly those two pairs.
            if (!ranges_given) settings.ranges.clear();
            ranges_given = true;
            settings.ranges.emplace_back(int(first), int(last));
        } else if (option == "--author") {
            // The limit counts bytes and not characters: a letter that takes two bytes in UTF-8
            // uses two of the 20.
            if (std::strlen(value) > 20) return usage_error("--author takes at most 20 bytes");
            settings.author = value;
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!rasterise_font_dfn(settings, &bytes, &error)) return failure(error);
    if (!write_output_file(output, bytes, &error)) return failure(error);
    return 0;
}

int run_recipe(int count, char** arguments) {
    if (count != 2) return usage_error("recipe needs a recipe file and an output file");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!build_default_font(arguments[0], &bytes, &error)) return failure(error);
    if (!write_output_file(arguments[1], bytes, &error)) return failure(error);
    return 0;
}

// Glyph cells on a grey grid, so that each glyph's black background and
// exact width stay visible.
int run_sheet(int count, char** arguments) {
    // Two words, or four when --columns and its number follow; the option is accepted only after
    // both file names.
    if (count != 2 && count != 4) return usage_error("sheet needs a font and an output file");
    long columns = 16;
    if (count == 4) {
        if (std::strcmp(arguments[2], "--columns") != 0) return usage_error(not_an_option(arguments[2]));
        if (!parse_whole_number(arguments[3], 1, 256, &columns)) return usage_error("--columns takes 1 to 256");
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_input_file(arguments[0], &bytes, &error)) return failure(error);
    FontRecord font{};
    // The glyph loop further down reads two bytes for each pixel with no bounds check of its own,
    // so it depends on this bind having succeeded. bytes has to stay alive and unchanged while
    // font is in use.
    if (font_bind(&font, bytes.data(), bytes.size()) != 0)
        return failure(std::string(arguments[0]) + ": not a .dfn font, or its glyphs lie outside the file");

    int height = font_height(&font);
    int cell_width = 1;
    std::vector<int> codes;
    for (int code = 0; code < 256; ++code) {
        // Width 0 marks a code without a glyph. Such codes leave no gap on the sheet, so a glyph's
        // place follows its rank among the codes present and not its code.
        if (font.widths[code] == 0) continue;
        codes.push_back(code);
        cell_width = std::max(cell_width, int(font.widths[code]));
    }
    // Without this stop an empty font would give zero rows and a sheet one pixel high.
    if (codes.empty()) return failure(std::string(arguments[0]) + ": the font has no glyphs");
    // Division rounded up, so a part-filled last row still gets its space: 95 glyphs in 16 columns
    // give (95 + 15) / 16 = 6 rows.
    int rows = int((codes.size() + columns - 1) / columns);
    RgbaImage sheet;
    // Each cell brings one grid pixel on its left and top, and the final + 1 closes the right and
    // bottom edges. With 16 columns, 6 rows and cells of 8 x 16, the sheet is 16 * 9 + 1 = 145
    // wide and 6 * 17 + 1 = 103 high.
    sheet.width = uint32_t(columns * (cell_width + 1) + 1);
    sheet.height = uint32_t(rows * (height + 1) + 1);
    sheet.pixels.assign(size_t(sheet.width) * sheet.height * 4, 0);
    // The whole sheet starts as opaque grey; what the glyphs don't cover remains as the grid.
    for (size_t i = 0; i < sheet.pixels.size(); i += 4) {
        sheet.pixels[i] = sheet.pixels[i + 1] = sheet.pixels[i + 2] = 96;
        sheet.pixels[i + 3] = 255;
    }
    for (size_t n = 0; n < codes.size(); ++n) {
        int code = codes[n];
        int width = font.widths[code];
        const uint8_t* glyph = font.base + font_glyph_offset(&font, uint8_t(code));
        // Glyph pixels are stored low byte first, row by row. Joining them by hand works for any
        // alignment and host byte order: the bytes 0x00, 0xF8 become 0xF800.
        std::vector<uint16_t> pixels(size_t(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint16_t(glyph[2 * i] | glyph[2 * i + 1] << 8);
        RgbaImage cell = rgba_from_565(pixels.data(), uint32_t(width), uint32_t(height));
        // For n = 17 with 16 columns and cells of 8 x 16, column 1 and row 1 give left = 1 * 9 + 1
        // = 10 and top = 1 * 17 + 1 = 18.
        int left = int(n % columns) * (cell_width + 1) + 1;
        int top = int(n / columns) * (height + 1) + 1;
        // Just the glyph's own width is copied, so a glyph narrower than the widest one leaves
        // grey to its right.
        for (int y = 0; y < height; ++y)
            std::memcpy(&sheet.pixels[(size_t(top + y) * sheet.width + left) * 4],
                        &cell.pixels[size_t(y) * width * 4], size_t(width) * 4);
    }
    if (!png_write(arguments[1], sheet, &error)) return failure(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage_error("no command given");
    std::string command = argv[1];
    // Tested ahead of the commands, so an information option in first place needs no command and
    // ends with status 0.
    if (tool_info_option(tool, command, usage_text)) return 0;
    if (command == "help") {
        std::fputs(usage_text, stdout);
        return 0;
    }
    // Skipping the program name and the command makes arguments[0] the first word after the
    // command in each function.
    if (command == "build") return run_build(argc - 2, argv + 2);
    if (command == "recipe") return run_recipe(argc - 2, argv + 2);
    if (command == "sheet") return run_sheet(argc - 2, argv + 2);
    return usage_error(command.rfind("-", 0) == 0 ? not_an_option(command) : "unknown command '" + command + "'");
}
