// The fourth scene: the lyric table's shape, the words revealed at rows 0,
// 8, 16 and 24 of each 32, the end marker, and where the line is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene_fixture.h"
#include "scenes/lyrics.h"
#include "scenes/scene4.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"

namespace {

// Checks the lyric table and the way the fourth scene builds a line from it, one field at each of
// rows 0, 8, 16 and 24 of a 32-row block. The expected text comes from joining a record's fields,
// either all four or the first few. The index, the line and its width carry over from frame to
// frame, so the tests play rows in order and set lyric_index first when they need a certain
// record.
std::string joined(int index) {
    std::string s;
    for (int w = 0; w < lyric_field_count; ++w) s += lyric_table[index].field[w];
    return s;
}

std::string words(int index, int count) {
    std::string s;
    for (int w = 0; w < count; ++w) s += lyric_table[index].field[w];
    return s;
}

TEST(LyricTable, FortyTwoLinesOfFourWordsThenTheEndMarker) {
    EXPECT_EQ(lyric_table[lyric_line_count].field[0][0], lyric_end_marker);
    for (int i = 0; i < lyric_line_count; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const std::string line = joined(i);
        EXPECT_NE(lyric_table[i].field[0][0], lyric_end_marker);
        // These three records are blank and must leave here, because back() and the last-character
        // test below need at least one character.
        if (i == 0 || i == 2 || i == 4) {
            EXPECT_TRUE(line.empty());
            continue;
        }
        EXPECT_LE(line.size(), 27u) << line;
        EXPECT_EQ(line.find('%'), std::string::npos) << line;
        EXPECT_NE(line.back(), ' ') << line;
        for (int w = 0; w < lyric_field_count; ++w) {
            const char* field = lyric_table[i].field[w];
            EXPECT_LT(std::strlen(field), 100u);
            // An empty field fails this as well as one made of spaces, since both give npos.
            EXPECT_NE(std::string(field).find_first_not_of(' '), std::string::npos) << "word " << w;
            // Fields are joined with nothing between them, so the first three must bring their own
            // space.
            if (w < 3) {
                EXPECT_EQ(field[std::strlen(field) - 1], ' ') << "word " << w;
            }
        }
    }
}

class LyricTest : public SceneTest {
protected:
    static void frame(uint32_t row) {
        set_position(12, row);
        scene4_frame();
    }
    // Every row of one 32-row block, two frames a row.
    static void block(uint32_t first_row) {
        // The second frame of a row must not add the same word again.
        for (uint32_t r = first_row; r < first_row + 32; ++r) {
            frame(r);
            frame(r);
        }
    }
};

TEST_F(LyricTest, FirstBlockShowsTheEmptyRecordThenWordsComeEveryEightRows) {
    frame(0);
    EXPECT_EQ(lyric_index, 0);
    EXPECT_STREQ(lyric_line, "");
    // The eyes (black here) stand alone: nothing over them.
    EXPECT_TRUE(find_box(work_frame, [](uint16_t p) { return p != 0; }).empty());
    // Row 24 lies in this run, so the index has already moved to 1 although the block is not over.
    for (uint32_t r = 1; r < 32; ++r) frame(r);
    EXPECT_EQ(lyric_index, 1);

    const struct {
        uint32_t row;
        int words;
    } steps[] = {{32, 1}, {33, 1}, {40, 2}, {47, 2}, {48, 3}, {56, 4}, {63, 4}};
    for (const auto& s : steps) {
        frame(s.row);
        EXPECT_EQ(std::string(lyric_line), words(1, s.words)) << "row " << s.row;
    }
    EXPECT_EQ(lyric_index, 2) << "the index moves on at row 24";
    EXPECT_EQ(lyric_width, text_width(&font, joined(1).c_str()));
}

TEST_F(LyricTest, LineIsDrawnWhereTheWholeLineWillBeCentred) {
    lyric_index = 1;
    frame(0);
    for (uint32_t r = 1; r <= 8; ++r) frame(r);
    ASSERT_EQ(std::string(lyric_line), words(1, 2));
    // The left edge comes from the width of the full line, not of the words shown so far, so the
    // text does not shift as words arrive.
    const int32_t x = 160 - (lyric_width >> 1) - 13;
    const uint16_t glyph = added_pixel(0, test_glyph_colour);
    const Box box = find_box(work_frame, [glyph](uint16_t p) { return p == glyph; });
    EXPECT_EQ(box.left, x);
    EXPECT_EQ(box.right, x + text_width(&font, lyric_line) - 1);
    EXPECT_EQ(box.bottom, 99);
    EXPECT_EQ(box.top, 100 - test_font_height);
}

TEST_F(LyricTest, SecondFrameOfRowZeroKeepsTheLine) {
    lyric_index = 3;
    frame(0);
    EXPECT_EQ(std::string(lyric_line), words(3, 1));
    // A marker text shows whether the line is rebuilt: a second start would put the first word
    // back.
    std::strcpy(lyric_line, "kept");
    frame(0);
    EXPECT_STREQ(lyric_line, "kept");
}

TEST_F(LyricTest, AWordWhoseRowNoFrameSawIsMissingUntilTheNextRecord) {
    lyric_index = 5;
    for (uint32_t r : {0u, 1u, 7u, 9u, 15u, 16u, 17u, 24u}) frame(r);   // row 8 skipped
    // Row 9 does not make up for the missed row 8, so field 1 stays out, yet row 24 still moves
    // the index on.
    EXPECT_EQ(std::string(lyric_line), std::string(lyric_table[5].field[0]) + lyric_table[5].field[2] +
                                           lyric_table[5].field[3]);
    EXPECT_EQ(lyric_index, 6);
}

TEST_F(LyricTest, EndMarkerHoldsTheLastLine) {
    lyric_index = lyric_line_count - 1;
    block(0);
    EXPECT_EQ(lyric_index, lyric_line_count - 1);
    EXPECT_EQ(std::string(lyric_line), joined(lyric_line_count - 1));
    // A new block starts the same record over with its first word, since the index could not pass
    // the marker.
    frame(32);
    EXPECT_EQ(std::string(lyric_line), words(lyric_line_count - 1, 1));
}

TEST_F(LyricTest, WholeTableThenTheLastLineRepeats) {
    // The two extra blocks run past the table's end and must show the last record again.
    for (int i = 0; i < lyric_line_count + 2; ++i) block(0);
    EXPECT_EQ(lyric_index, lyric_line_count - 1);
    EXPECT_EQ(std::string(lyric_line), joined(lyric_line_count - 1));
}

}  // namespace
