// The members of the show's archive, each made from its source in a content
// folder: thirteen pictures from picture recipes or PNG files, two fonts from
// font recipes, the palette of the static from a palette recipe and, when the
// folder has a words file, the words (checked against the fonts).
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
