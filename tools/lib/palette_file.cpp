/*
 * Converts palettes between text, pictures and a table of 6-bit levels in which entry i takes the
 * three bytes from 3 * i. The readers check their input and reduce 8-bit levels with level_6_of_8,
 * while the GIMP and swatch exporters widen them again with level_8_of_6. The exporters index the
 * table without looking at its size, so they need a full 768-byte palette, which palette_check
 * confirms for a loaded file.
 */
#include "tools/lib/palette_file.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/lib/text_values.h"

namespace {

bool parse_hex_colour(const std::string& text, int rgb[3]) {
    uint32_t v = 0;
    if (!parse_rgb_hex(text, &v)) return false;
    rgb[0] = int(v >> 16) & 255, rgb[1] = int(v >> 8) & 255, rgb[2] = int(v) & 255;
    return true;
}

// Takes plain digits only, with no sign or blank. The limit of six digits keeps atoi within int,
// and value is written even when the range check then fails.
bool parse_int(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = std::atoi(text.c_str());
    return *value >= low && *value <= high;
}

}  // namespace

bool palette_from_recipe(const std::string& text, const std::string& source_name,
                         std::vector<uint8_t>* pal, std::string* error) {
    // A colour fixed by the recipe, in 8-bit levels; the entries between two keys are computed
    // from them.
    struct Key {
        int index;
        int rgb[3];
    };
    std::vector<Key> keys;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string command, index, colour, extra;
        if (!(words >> command)) continue;
        Key key{};
        const std::string where = source_name + ":" + std::to_string(number) + ": ";
        if (command != "entry") {
            *error = where + "unknown command '" + command + "'";
            return false;
        }
        // A missing word, a surplus word and a bad number all end in the same message.
        if (!(words >> index >> colour) || (words >> extra) || !parse_int(index, 0, 255, &key.index) ||
            !parse_hex_colour(colour, key.rgb)) {
            *error = where + "expected: entry INDEX(0..255) RRGGBB";
            return false;
        }
        // Strictly rising indices rule out duplicates, and both the key search and the division
        // below depend on that order.
        if (!keys.empty() && key.index <= keys.back().index) {
            *error = where + "entries must be given in rising order";
            return false;
        }
        keys.push_back(key);
    }
    if (keys.empty()) {
        *error = source_name + ": no entries";
        return false;
    }
    // The caller's palette is first touched here, after the whole recipe has passed.
    pal->assign(palette_bytes, 0);
    for (int i = 0; i < 256; ++i) {
        // k ends at the last key at or before entry i, or stays at the first key when i lies
        // before it.
        size_t k = 0;
        while (k + 1 < keys.size() && keys[k + 1].index <= i) ++k;
        const Key& a = keys[k];
        // Past the last key b is the same key as a, which makes t 0 and keeps the colour flat.
        const Key& b = k + 1 < keys.size() ? keys[k + 1] : keys[k];
        // With keys at 0 and 10, entry 5 gets t = 0.5. A channel running from 0 to 100 is then 50,
        // which is stored as level 12.
        const double t = b.index > a.index && i > a.index ? double(i - a.index) / (b.index - a.index) : 0;
        for (int c = 0; c < 3; ++c) {
            const double level = a.rgb[c] + (b.rgb[c] - a.rgb[c]) * (i < a.index ? 0 : t);
            (*pal)[size_t(i) * 3 + c] = level_6_of_8(int(level + 0.5));
        }
    }
    return true;
}

bool palette_from_gimp(const std::string& text, const std::string& source_name,
                       std::vector<uint8_t>* pal, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    // Only the start of the line is compared, so a trailing carriage return does no harm.
    if (!std::getline(lines, line) || line.rfind("GIMP Palette", 0) != 0) {
        *error = source_name + ": not a GIMP palette (no 'GIMP Palette' line)";
        return false;
    }
    // Entries the file does not list stay black.
    pal->assign(palette_bytes, 0);
    int count = 0, number = 1;
    while (std::getline(lines, line)) {
        ++number;
        // Header lines, comments and blank lines are skipped wherever they stand, but a '#' counts
        // only in the first column.
        if (line.empty() || line[0] == '#' || line.rfind("Name:", 0) == 0 ||
            line.rfind("Columns:", 0) == 0 || line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string r, g, b;
        int rgb[3];
        // Whatever follows the three numbers is the colour's name and is ignored.
        if (!(words >> r >> g >> b) || !parse_int(r, 0, 255, &rgb[0]) ||
            !parse_int(g, 0, 255, &rgb[1]) || !parse_int(b, 0, 255, &rgb[2])) {
            *error = source_name + ":" + std::to_string(number) + ": expected red green blue (0..255)";
            return false;
        }
        if (count == 256) {
            *error = source_name + ": more than 256 colours";
            return false;
        }
        for (int c = 0; c < 3; ++c) (*pal)[size_t(count) * 3 + c] = level_6_of_8(rgb[c]);
        ++count;
    }
    if (count == 0) {
        *error = source_name + ": no colours";
        return false;
    }
    return true;
}

bool palette_from_png(const RgbaImage& image, const std::string& source_name,
                      std::vector<uint8_t>* pal, std::string* error) {
    pal->assign(palette_bytes, 0);
    const uint8_t* p = image.pixels.data();
    // Any shape with 256 pixels passes, such as 256 x 1 or 32 x 8. A 16 x 16 picture ends here
    // too, with the same result as a swatch of one-pixel cells.
    if (size_t(image.width) * image.height == 256) {
        for (size_t i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) (*pal)[i * 3 + c] = level_6_of_8(p[i * 4 + c]);
        return true;
    }
    if (image.width == 0 || image.width % 16 != 0 || image.width != image.height) {
        *error = source_name + ": a palette picture must have 256 pixels, or be a square swatch "
                               "of 16 x 16 equal cells";
        return false;
    }
    const uint32_t cell = image.width / 16;
    for (uint32_t i = 0; i < 256; ++i) {
        // In a 128 x 128 swatch a cell is 8 pixels wide, so entry 37 is column 5, row 2 and starts
        // at pixel (40, 16).
        const uint32_t x0 = (i % 16) * cell, y0 = (i / 16) * cell;
        const uint8_t* first = p + (size_t(y0) * image.width + x0) * 4;
        for (uint32_t y = y0; y < y0 + cell; ++y)
            for (uint32_t x = x0; x < x0 + cell; ++x) {
                const uint8_t* q = p + (size_t(y) * image.width + x) * 4;
                // Alpha is left out of the comparison; only red, green and blue must agree with
                // the cell's first pixel.
                if (q[0] != first[0] || q[1] != first[1] || q[2] != first[2]) {
                    *error = source_name + ": swatch cell " + std::to_string(i) +
                             " holds more than one colour";
                    return false;
                }
            }
        for (int c = 0; c < 3; ++c) (*pal)[i * 3 + c] = level_6_of_8(first[c]);
    }
    return true;
}

bool palette_check(const std::vector<uint8_t>& pal, const std::string& source_name,
                   std::string* error) {
    if (pal.size() != palette_bytes) {
        *error = source_name + ": a palette has 768 bytes, this file " + std::to_string(pal.size());
        return false;
    }
    // The entry number in the message is the byte offset divided by three, so byte 7 belongs to
    // entry 2.
    for (size_t i = 0; i < pal.size(); ++i)
        if (pal[i] > 63) {
            *error = source_name + ": entry " + std::to_string(i / 3) +
                     " has a level above 63 (not a 6-bit palette)";
            return false;
        }
    return true;
}

// Bits above the lower six are dropped. Level 32 becomes 128 + 2 = 130, and level_6_of_8 brings
// each result back to the level it came from.
uint8_t level_8_of_6(uint8_t v) { return uint8_t((v & 63) << 2 | (v & 63) >> 4); }

std::string palette_to_gimp(const std::vector<uint8_t>& pal, const std::string& name) {
    std::string text = "GIMP Palette\nName: " + name + "\nColumns: 16\n#\n";
    char line[32];
    for (size_t entry = 0; entry < palette_bytes / 3; ++entry) {
        // The longest line, with three-digit values throughout, is 22 characters and fits the
        // buffer.
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", level_8_of_6(pal[entry * 3]),
                      level_8_of_6(pal[entry * 3 + 1]), level_8_of_6(pal[entry * 3 + 2]), entry);
        text += line;
    }
    return text;
}

// With a cell of at least 1, palette_from_png reads the picture back to the same 6-bit levels.
RgbaImage palette_swatch(const std::vector<uint8_t>& pal, uint32_t cell) {
    RgbaImage image;
    image.width = image.height = 16 * cell;
    image.pixels.resize(size_t(image.width) * image.height * 4);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const size_t entry = size_t(y / cell) * 16 + x / cell;
            uint8_t* q = &image.pixels[(size_t(y) * image.width + x) * 4];
            for (int c = 0; c < 3; ++c) q[c] = level_8_of_6(pal[entry * 3 + c]);
            q[3] = 255;
        }
    return image;
}
