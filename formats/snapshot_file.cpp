// Writing a TGA snapshot from a palette of 6-bit levels and a screen of
// palette indices, under the first free numbered name.
#include <cstdio>
#include <string>
#include <vector>

#include "formats/snapshot.h"

namespace {

// ID length 0, colour map present, uncompressed colour-mapped, map entries
// 0..255 of 24 bits, origin 0,0, 320 x 200, 8 bits per pixel, top row first.
constexpr uint8_t tga_header[18] = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x18, 0x00,
                                    0x00, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x08, 0x20};

std::string snapshot_name(const char* prefix, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03i.tga", number);
    return std::string(prefix) + digits;
}

bool file_opens(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace

int save_snapshot_from(const char* prefix, const uint8_t* dac, const uint8_t* screen) {
    if (prefix == nullptr) return -1;
    int number = 0;
    while (number < snapshot_name_count && file_opens(snapshot_name(prefix, number))) ++number;
    if (number == snapshot_name_count) return -1;
    std::string name = snapshot_name(prefix, number);

    std::vector<uint8_t> bytes(tga_header, tga_header + sizeof tga_header);
    bytes.reserve(snapshot_file_size);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* entry = dac + 3 * i;
        bytes.push_back(uint8_t(entry[2] * 4));   // blue, green, red
        bytes.push_back(uint8_t(entry[1] * 4));
        bytes.push_back(uint8_t(entry[0] * 4));
    }
    bytes.insert(bytes.end(), screen, screen + snapshot_pixel_count);

    // Exclusive creation: a file that appeared since the search (or a link
    // left under the name) is never overwritten.
    std::FILE* file = std::fopen(name.c_str(), "wbx");
    if (file == nullptr) return -1;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(name.c_str());   // no half-written snapshot is left behind
        return -1;
    }
    return number;
}
