// The mode 4 cell table and the pixel-to-cell conversion.
#include <gtest/gtest.h>

#include <vector>

#include "video/text_renderer.h"

namespace {

// Checks the table that maps a 12-bit colour to a text cell, and the conversion that looks pixels
// up in it. The table is built once, on first use, and shared by the tests. Chosen entries are
// compared with known cells, every entry is checked for its form, and the conversion is held to
// single look-ups through text_cell_index.
const std::vector<uint16_t>& table() {
    static std::vector<uint16_t> t = [] {
        // An entry the builder skipped would keep character 0xAD, which EveryEntryIsAValidCell
        // rejects.
        std::vector<uint16_t> v(text_cell_entries, 0xDEAD);
        build_text_cell_table(v.data());
        return v;
    }();
    return t;
}

struct CellCase {
    int r, g, b;
    uint8_t character, attribute;
};

TEST(TextCellTable, ChosenCells) {
    const CellCase cases[] = {
        {0, 0, 0, 219, 0x00},   {15, 15, 15, 219, 0x0F}, {8, 8, 8, 176, 0x78},
        {7, 7, 7, 178, 0x07},   {15, 0, 0, 177, 0x44},   {10, 5, 0, 219, 0x06},
        {0, 0, 10, 219, 0x01},  {5, 15, 15, 219, 0x0B},
    };
    for (const CellCase& c : cases) {
        // The index has four bits for each channel, red highest: (10, 5, 0) is entry 0xA50.
        uint16_t cell = table()[c.r * 256 + c.g * 16 + c.b];
        EXPECT_EQ(cell & 0xFF, c.character) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(cell >> 8, c.attribute) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(TextCellTable, EveryEntryIsAValidCell) {
    for (int i = 0; i < text_cell_entries; ++i) {
        uint16_t cell = table()[i];
        uint8_t character = cell & 0xFF, attribute = cell >> 8;
        ASSERT_TRUE(character == 219 || character == 176 || character == 177 || character == 178) << i;
        ASSERT_EQ(attribute & 0x80, 0) << "blink bit at " << i;
        if (character == 219) {
            // A full block covers its background, so only background 0 is accepted with it.
            ASSERT_EQ(attribute >> 4, 0) << "full block with a background at " << i;
        }
    }
}

TEST(TextCells, PixelIndex) {
    EXPECT_EQ(text_cell_index(0xFFFF), 0xFFFu);
    EXPECT_EQ(text_cell_index(0x0000), 0u);
    // Each channel keeps its top four bits: 10000, 100000 and 10000 all give 8.
    EXPECT_EQ(text_cell_index(0x8410), 0x888u);
    EXPECT_EQ(text_cell_index(0xF800), 0xF00u);
    EXPECT_EQ(text_cell_index(0x07E0), 0x0F0u);
    EXPECT_EQ(text_cell_index(0x001F), 0x00Fu);
}

TEST(TextCells, ConvertWritesExactlyCountCells) {
    std::vector<uint16_t> frame(4000);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    std::vector<uint16_t> cells(4100, 0x5A5A);
    text_cells_convert(frame.data(), table().data(), cells.data(), 4000);
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(cells[i], table()[text_cell_index(frame[i])]) << i;
    for (int i = 4000; i < 4100; ++i) ASSERT_EQ(cells[i], 0x5A5A) << i;

    std::vector<uint16_t> untouched(8, 0x5A5A);
    text_cells_convert(frame.data(), table().data(), untouched.data(), 0);
    // A negative count writes nothing, just like zero.
    text_cells_convert(frame.data(), table().data(), untouched.data(), -3);
    for (uint16_t c : untouched) EXPECT_EQ(c, 0x5A5A);
}

}  // namespace
