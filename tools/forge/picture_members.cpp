/*
 * Makes a picture member's bytes from the content folder and holds its size to the place where the
 * show draws it. build_picture_member picks the one source present, a PNG or a recipe, loads it,
 * runs check_picture_size before the pixels are reduced to RGB565, and passes them to dif_encode.
 * check_picture_size takes its limit from fit_of, which knows the member by its stem.
 * stray_pictures stands apart and only lists folder entries that no member would use.
 */
#include "tools/forge/picture_members.h"

#include <algorithm>
#include <filesystem>

#include "scenes/scene3.h"
#include "scenes/show_members.h"
#include "tools/lib/dif_write.h"
#include "tools/lib/file_names.h"
#include "tools/lib/output_file.h"
#include "tools/lib/picture_recipe.h"
#include "tools/lib/png_565.h"

namespace {

constexpr uint32_t screen_width = 320;
constexpr uint32_t screen_height = 200;
constexpr uint32_t shake = 9;   // the logo's jitter offsets reach 0..9

struct Fit {
    uint32_t width = screen_width, height = screen_height;
    // Goes into the middle of the size message, just before " at most W x H", so any new text must
    // read on into those words.
    std::string why = "the screen holds";
};

// Where the scenes put each picture: the word pictures of the third scene at
// fixed places, the logo centred and shaking; the rest anywhere on screen.
Fit fit_of(const std::string& stem) {
    Fit fit;
    const char* const words[2] = {"iwant", "what"};
    for (int set = 0; set < 2; ++set) {
        const std::string prefix = words[set];
        // Exactly one character may follow the prefix, so "what12" keeps the whole-screen limit.
        if (stem.size() == prefix.size() + 1 && stem.compare(0, prefix.size(), prefix) == 0) {
            const int i = stem.back() - '1';
            if (i < 0 || i >= word_count) break;
            // The table holds word_count places for iwant, then those for what: "what2" gives set
            // 1 and i 1, so entry word_count + 1. A place must lie on the screen, as the unsigned
            // subtractions below would wrap.
            const Placement& at = placement_table[set * word_count + i];
            fit.width = screen_width - uint32_t(at.x);
            fit.height = screen_height - uint32_t(at.y);
            fit.why = "placed at (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ") the screen holds";
        }
    }
    if (stem == "logo5") {
        // Centred at 160 - width / 2 + shake, 100 - height / 2 + shake.
        fit.width = 2 * (screen_width / 2 - shake);
        fit.height = 2 * (screen_height / 2 - shake);
        fit.why = "centred and shaking by up to 9 pixels the screen holds";
    }
    return fit;
}

}  // namespace

bool check_picture_size(const std::string& member, uint32_t width, uint32_t height, std::string* error) {
    const Fit fit = fit_of(member.substr(0, member.rfind('.')));
    if (width <= fit.width && height <= fit.height) return true;
    *error = member + " is " + std::to_string(width) + " x " + std::to_string(height) + "; " + fit.why +
             " at most " + std::to_string(fit.width) + " x " + std::to_string(fit.height);
    return false;
}

bool build_picture_member(const std::string& content_dir, const std::string& member, std::vector<uint8_t>* bytes,
                          std::string* error) {
    const std::string stem = member.substr(0, member.rfind('.'));
    const std::string base = content_dir + "/pictures/" + stem;
    const std::string png_path = base + ".png", recipe_path = base + ".recipe", convert_path = base + ".convert";
    const bool from_png = path_exists(png_path);
    if (from_png && path_exists(recipe_path)) {
        *error = "both " + png_path + " and " + recipe_path + " would make " + member + "; keep one";
        return false;
    }
    // Refused even when a recipe exists: the recipe branch never reads a .convert file, so its
    // choices would be dropped without a word.
    if (!from_png && path_exists(convert_path)) {
        *error = convert_path + " belongs to a PNG picture, and there is no " + png_path;
        return false;
    }
    std::vector<uint16_t> pixels;
    uint32_t width = 0, height = 0;
    std::string source = recipe_path;
    if (from_png) {
        source = png_path;
        PngConversion conversion;
        if (path_exists(convert_path)) {
            std::vector<uint8_t> text;
            if (!read_input_file(convert_path, &text, error)) return false;
            if (!parse_png_conversion(std::string(text.begin(), text.end()), convert_path, &conversion, error))
                return false;
        }
        RgbaImage png;
        if (!png_read(png_path, &png, error)) return false;
        width = png.width;
        height = png.height;
        // The comma form puts the path in front of the message check_picture_size has just
        // written, then returns false.
        if (!check_picture_size(member, width, height, error)) return *error = png_path + ": " + *error, false;
        pixels = png_to_565(png, conversion);
    } else {
        Picture picture;
        if (!load_picture_recipe(recipe_path, &picture, error)) return false;
        width = uint32_t(picture.canvas.width);
        height = uint32_t(picture.canvas.height);
        if (!check_picture_size(member, width, height, error)) return *error = recipe_path + ": " + *error, false;
        pixels = picture_565(picture);
    }
    return dif_encode(pixels.data(), width, height, bytes, error);
}

std::vector<std::string> stray_pictures(const std::string& content_dir) {
    std::vector<std::string> strays;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(content_dir) / "pictures";
    // With ec given, a folder that cannot be opened makes the loop empty, so no strays are
    // reported.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string file = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        const std::string member = entry.path().stem().string() + ".dif";
        bool known = false;
        for (int i = 0; i < show_member_count; ++i) known |= member == show_members[i].name;
        // Letter case counts here, so NAME.PNG is listed as a stray.
        const bool source = extension == ".recipe" || extension == ".png" || extension == ".convert";
        if (!known || !source)
            strays.push_back(entry.path().string() + " makes no member of the show (pictures are " +
                             "NAME.recipe, NAME.png and NAME.convert for the pictures the show loads); left out");
    }
    // Directory order is unspecified; sorting keeps the warnings in a steady order.
    std::sort(strays.begin(), strays.end());
    return strays;
}
