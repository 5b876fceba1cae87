/*
 * Turns a content folder into the list of finished archive members, held in memory. The show's own
 * table fixes the names and their order, and each name selects its source file and its builder.
 * The words are checked against the members already made, so what that check needs must stand
 * earlier in the table. The first failure ends the build and leaves the members made so far in the
 * caller's list.
 */
#include "tools/forge/content_members.h"

#include "scenes/show_members.h"
#include "scenes/show_words.h"
#include "tools/forge/picture_members.h"
#include "tools/forge/words_check.h"
#include "tools/lib/file_names.h"
#include "tools/lib/font_recipe.h"
#include "tools/lib/output_file.h"
#include "tools/lib/palette_file.h"

namespace {

// A name without a dot comes back whole, because substr then gets npos as its length.
std::string stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

const std::vector<std::string>& content_member_names() {
    // Filled on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 0; i < show_member_count; ++i) list.emplace_back(show_members[i].name);
        return list;
    }();
    return names;
}

bool build_content_members(const std::string& content_dir, std::vector<ContentMember>* members,
                           std::string* error) {
    members->clear();
    for (const std::string& name : content_member_names()) {
        ContentMember member{name, {}};
        if (ends_with(name, ".dif")) {
            if (!build_picture_member(content_dir, name, &member.bytes, error)) return false;
        } else if (name == words_member_name) {
            // Optional: without a words file the show keeps its built-in words.
            const std::string source = content_dir + "/" + name;
            // Leaves the member out of the list altogether, instead of adding an empty one.
            if (!path_exists(source)) continue;
            if (!read_input_file(source, &member.bytes, error)) return false;
            if (!check_words(source, member.bytes, *members, error)) return false;
        } else if (ends_with(name, ".dfn")) {
            const std::string source = content_dir + "/fonts/" + stem(name) + ".recipe";
            if (!build_default_font(source, &member.bytes, error)) return false;
        } else {
            // Any name not matched above is treated as a palette, so a new kind of member needs
            // its own branch before this one.
            const std::string source = content_dir + "/palettes/" + stem(name) + ".recipe";
            std::vector<uint8_t> text;
            if (!read_input_file(source, &text, error)) return false;
            if (!palette_from_recipe(std::string(text.begin(), text.end()), source, &member.bytes, error))
                return false;
        }
        members->push_back(std::move(member));
    }
    return true;
}
