// The pictures of the content: each from a PNG (pictures/NAME.png, converted
// as difconv does, with the choices of pictures/NAME.convert where given) or
// from a picture recipe (pictures/NAME.recipe), and checked against where the
// show draws it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The .dif bytes of member NAME.dif.
bool build_picture_member(const std::string& content_dir, const std::string& member, std::vector<uint8_t>* bytes,
                          std::string* error);

// The largest size of a picture the show can place whole: the screen, less
// what its place or its shaking takes. False with a message naming the
// member, its size and the size that fits.
bool check_picture_size(const std::string& member, uint32_t width, uint32_t height, std::string* error);

// Files in DIR/pictures that make no member (a misspelt name, say): one
// sentence each, for warnings.
std::vector<std::string> stray_pictures(const std::string& content_dir);
