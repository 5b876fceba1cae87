/*
 * Marks the transparent pixels of an RGBA image and has the rest reduced to RGB565, steered by
 * choices that are read from text. A choice is a name with a value, and the same three helpers
 * check the name, set the value and word the complaint, in that order.
 */
#include "tools/lib/png_565.h"

#include <sstream>

#include "tools/lib/text_values.h"

std::vector<uint16_t> png_to_565(const RgbaImage& png, const PngConversion& conversion) {
    FloatImage image;
    image.width = png.width;
    image.height = png.height;
    const size_t n = size_t(png.width) * png.height;
    image.rgb.resize(n * 3);
    image.transparent.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &png.pixels[i * 4];
        const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        // A cut of 0 keeps every alpha, and 256 drops every pixel, as alpha ends at 255. The key
        // must match all three channels exactly.
        if (p[3] < conversion.alpha_cut || (conversion.have_key && rgb == conversion.key)) image.transparent[i] = 1;
        for (int c = 0; c < 3; ++c) image.rgb[i * 3 + c] = float(p[c]);
    }
    return dither_to_565(image, conversion.dither);
}

bool png_choice_known(const std::string& name) {
    return name == "dither" || name == "alpha" || name == "transparent";
}

// False means an unknown name or a bad value, so check the name first to tell them apart.
bool png_choice_set(const std::string& name, const std::string& value, PngConversion* conversion) {
    long n = 0;
    if (name == "dither") return parse_dither(value, &conversion->dither);
    if (name == "alpha") {
        if (!parse_whole_number(value, 0, 256, &n)) return false;
        conversion->alpha_cut = int(n);
        return true;
    }
    if (name == "transparent") {
        if (!parse_rgb_hex(value, &conversion->key)) return false;
        conversion->have_key = true;
        return true;
    }
    return false;
}

// Any other name gets the colour wording, so call it only with a known name.
const char* png_choice_takes(const std::string& name) {
    if (name == "dither") return "diffusion, ordered or none";
    if (name == "alpha") return "a number from 0 to 256";
    return "a colour RRGGBB";
}

// Fields not named in the text keep the caller's values.
bool parse_png_conversion(const std::string& text, const std::string& source_name, PngConversion* conversion,
                          std::string* error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const size_t hash = line.find('#');
        // Cuts at any '#', so a colour cannot be written with one in front.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string command, value, extra;
        if (!(words >> command)) continue;
        const std::string at = source_name + ":" + std::to_string(number) + ": ";
        if (!(words >> value) || (words >> extra)) return *error = at + command + " takes one value", false;
        if (!png_choice_known(command))
            return *error = at + "unknown command '" + command + "' (dither, alpha or transparent)", false;
        if (!png_choice_set(command, value, conversion))
            return *error = at + command + " takes " + png_choice_takes(command), false;
    }
    return true;
}
