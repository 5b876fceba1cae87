/*
 * Turns recipe text into rasteriser settings one line at a time, and chains reading the file,
 * parsing it and rasterising the font. The parser fills a copy of the settings and hands it over
 * only after the whole text has passed, so a failed parse leaves the caller's settings as they
 * were. The first problem ends the work, and its message names the recipe and, for a bad line, the
 * line number.
 */
#include "tools/lib/font_recipe.h"

#include <cstdlib>
#include <sstream>

#include "tools/lib/output_file.h"
#include "tools/lib/text_values.h"

bool parse_font_recipe(const std::string& text, const std::string& source_name,
                       FontRasterSettings* settings, std::string* error) {
    FontRasterSettings parsed;
    // The default range goes first, so that range lines add to an empty list instead of to
    // 32..126.
    parsed.ranges.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A '#' cuts the line wherever it stands, so neither a face path nor an author can contain
        // one.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key, first, second, extra;
        if (!(words >> key)) continue;
        // Words that a line lacks leave their strings empty, and the checks below rely on that;
        // extra catches a third value.
        words >> first >> second >> extra;
        auto fail = [&](const std::string& what) {
            *error = source_name + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        long a = 0, b = 0;
        // Exactly one value. A face path with a space in it counts as two and is rejected.
        bool one_word = !first.empty() && second.empty();
        if (key == "face") {
            if (!one_word) return fail("face takes one path");
            parsed.face_path = first;
        } else if (key == "size") {
            if (!one_word || !parse_whole_number(first, 1, 255, &a))
                return fail("size takes a pixel size 1 to 255");
            parsed.pixel_size = uint32_t(a);
        } else if (key == "height") {
            if (!one_word || !parse_whole_number(first, 0, 255, &a))
                return fail("height takes a row count 0 to 255");
            parsed.height = uint8_t(a);
        } else if (key == "spacing") {
            if (!one_word || !parse_whole_number(first, 0, 255, &a))
                return fail("spacing takes a pixel count 0 to 255");
            parsed.spacing = uint8_t(a);
        } else if (key == "top" || key == "bottom") {
            uint32_t colour = 0;
            if (!one_word || !parse_rgb_hex(first, &colour))
                return fail(key + " takes a colour RRGGBB");
            (key == "top" ? parsed.top_colour : parsed.bottom_colour) = colour;
        } else if (key == "edges") {
            // The first level is parsed before the second because it sets the lower bound: after
            // 64 the second must be 65 to 255. The first stops at 254 to leave room for a higher
            // one.
            if (!extra.empty() || !parse_whole_number(first, 0, 254, &a) ||
                !parse_whole_number(second, a + 1, 255, &b))
                return fail("edges takes two coverage levels 0 to 255, the first below the second");
            parsed.edge_low = uint8_t(a);
            parsed.edge_high = uint8_t(b);
        } else if (key == "range") {
            // Equal codes are accepted, so "65 65" adds a single character.
            if (!extra.empty() || !parse_whole_number(first, 0, 255, &a) ||
                !parse_whole_number(second, a, 255, &b))
                return fail("range takes two codes 0 to 255, the first not above the second");
            parsed.ranges.emplace_back(int(a), int(b));
        } else if (key == "author") {
            // An author may contain spaces, so the line is read again past the key and only
            // trailing blanks are cut.
            std::istringstream after_key(line);
            std::string rest;
            after_key >> key >> std::ws;
            std::getline(after_key, rest);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
                rest.pop_back();
            if (rest.size() > 20) return fail("author is longer than 20 bytes");
            parsed.author = rest;
        } else {
            return fail("unknown setting \"" + key + "\"");
        }
    }
    if (parsed.face_path.empty()) {
        *error = source_name + ": no face given";
        return false;
    }
    // Without range lines the default range comes back.
    if (parsed.ranges.empty()) parsed.ranges.emplace_back(32, 126);
    *settings = parsed;
    return true;
}

bool build_default_font(const std::string& recipe_path, std::vector<uint8_t>* dfn,
                        std::string* error) {
    std::vector<uint8_t> text;
    if (!read_input_file(recipe_path, &text, error)) return false;
    FontRasterSettings settings;
    if (!parse_font_recipe(std::string(text.begin(), text.end()), recipe_path, &settings, error))
        return false;
    // Reading and parsing errors already carry the recipe path; the rasteriser is not given it, so
    // it is added here.
    if (!rasterise_font_dfn(settings, dfn, error)) {
        *error = recipe_path + ": " + *error;
        return false;
    }
    return true;
}
