// The members of the show's archive, each made from its source in content/:
// thirteen pictures from picture recipes, two fonts from font recipes and the
// palette of the static from a palette recipe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ContentMember {
    std::string name;             // archive member name, lower case
    std::vector<uint8_t> bytes;
};

// The member names in archive order: the show's own list (scenes/show_members.h).
const std::vector<std::string>& content_member_names();

bool build_content_members(const std::string& content_dir, std::vector<ContentMember>* members,
                           std::string* error);
