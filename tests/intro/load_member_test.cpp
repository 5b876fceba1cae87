// The -r exchange on the load path: pictures (".DIF") and the palette
// (".PAL") have red and blue exchanged whatever the case of the name; other
// members are left as they are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "driver/intro_load.h"
#include "formats/archive.h"
#include "framework/framework.h"
#include "scenes/show_state.h"

namespace {

const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";

// Walks the archive's directory list and compares names with case, so the caller must spell the
// name as stored. A name not found gives 0, which the test rules out before using the result as a
// length.
uint32_t unpacked_size(const char* name) {
    for (RecordNode* node = intro_archive.head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        if (std::strcmp(entry->name, name) == 0) return entry->unpacked_size;
    }
    return 0;
}

// The five red and five blue bits trade places and the six green bits stay: 0xF800 becomes 0x001F.
// Applying it twice gives the pixel back.
uint16_t exchanged(uint16_t p) { return static_cast<uint16_t>((p & 0x1F) << 11 | (p & 0x7E0) | p >> 11); }

}  // namespace

TEST(LoadMember, RedBlueExchangeFollowsTheNameInAnyCase) {
    if (!std::filesystem::exists(data_dir + "/zorbalux.rpk")) GTEST_SKIP() << "the default archive is not built";
    const std::string here = std::filesystem::current_path();
    ASSERT_EQ(chdir(data_dir.c_str()), 0);
    ASSERT_EQ(archive_open_or_create(intro_archive_name, &intro_archive, 0, 0), nullptr);

    // The reference copies are loaded with the exchange off, before the flag is turned on for the
    // same members.
    invert_colours = 0;
    ImageRecord* plain_picture = load_image("mago5.dif");
    const uint8_t* plain_palette = load_member("tv.pal");
    const uint8_t* plain_font = load_member("novela.dfn");
    const uint32_t pixel_count = plain_picture->width * plain_picture->height;
    ASSERT_GT(pixel_count, 0u);
    const uint32_t font_size = unpacked_size("novela.dfn");
    ASSERT_GT(font_size, 0u);

    invert_colours = 1;
    for (const char* name : {"MaGo5.DiF", "mago5.DIF"}) {
        SCOPED_TRACE(name);
        ImageRecord* picture = load_image(name);
        // The second load must be a block of its own; if the first came back, the picture would be
        // compared with itself.
        ASSERT_NE(picture, plain_picture);
        ASSERT_EQ(picture->width * picture->height, pixel_count);
        // A pixel with equal red and blue looks the same after the exchange, so at least one must
        // differ to show that it took place.
        uint32_t changed = 0;
        for (uint32_t i = 0; i < pixel_count; ++i) {
            ASSERT_EQ(picture->pixels[i], exchanged(plain_picture->pixels[i])) << "pixel " << i;
            changed += picture->pixels[i] != plain_picture->pixels[i];
        }
        EXPECT_GT(changed, 0u);
    }
    for (const char* name : {"Tv.PaL", "TV.pal"}) {
        SCOPED_TRACE(name);
        const uint8_t* palette = load_member(name);
        // An entry is three bytes: the outer two trade places and the middle one stays.
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(palette[3 * i], plain_palette[3 * i + 2]) << "entry " << i;
            ASSERT_EQ(palette[3 * i + 1], plain_palette[3 * i + 1]) << "entry " << i;
            ASSERT_EQ(palette[3 * i + 2], plain_palette[3 * i]) << "entry " << i;
        }
    }
    const uint8_t* font = load_member("NoVeLa.DfN");
    EXPECT_EQ(std::memcmp(font, plain_font, font_size), 0) << "a font is not a picture";

    archive_close(&intro_archive);
    invert_colours = 0;
    ASSERT_EQ(chdir(here.c_str()), 0);
}
