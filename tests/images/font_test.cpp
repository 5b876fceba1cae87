/*
 * Builds small DFN members in memory and checks which ones font_bind accepts and where draw_text
 * puts their glyphs. make_dfn lays out the member, font_bind points a FontRecord into it, and the
 * member must then stay alive and unmoved while the record is used. The layout tests hand
 * draw_text a recorder instead of a real blit and inspect the calls it saved, while one binding
 * test draws real pixels. The recorded calls are global, so the fixture clears them before each
 * test, and a test that draws several times must clear them itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/font.h"

namespace {

// Stores the value low byte first, so 0x10000 becomes 00 00 01 00. The four bytes must already
// exist, as the vector is not grown.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// A DFN member whose glyphs follow the tables in code order, each pixel of
// glyph c holding the value c.
std::vector<uint8_t> make_dfn(uint8_t height, uint8_t spacing,
                              const std::map<int, uint8_t>& widths,
                              size_t first_glyph = font_glyphs_at + 1) {   // an even offset
    // Zeroed tables give every code missing from `widths` a width of 0, which means no glyph.
    std::vector<uint8_t> bytes(first_glyph, 0);
    // 26 characters and the terminating zero; the zero lands on byte 26, just before the author
    // field at 27.
    std::memcpy(bytes.data(), "Kelta Glyphoria!! Font by ", 27);
    std::memcpy(bytes.data() + font_author_at, "tests", 5);
    bytes[font_header_at + 1] = height;
    bytes[font_header_at + 3] = spacing;
    for (auto [code, width] : widths) {
        bytes[font_widths_at + code] = width;
        // The offset is the size before this glyph's pixels are appended, so it marks their first
        // byte. With height 4, an 'A' of width 3 at 1332 takes 24 bytes and the next glyph starts
        // at 1356.
        put_u32(bytes, font_offsets_at + 4 * code, uint32_t(bytes.size()));
        for (int i = 0; i < width * height; ++i) {
            bytes.push_back(uint8_t(code));
            bytes.push_back(0);
        }
    }
    return bytes;
}

// The arguments of one blit call, kept so that a test can check them after draw_text returns.
struct GlyphCall {
    const uint16_t* glyph;
    int32_t x, y, w, h, W, H;
};
// The blit signature has no room for a context argument, so the recorder reports through these
// globals.
std::vector<GlyphCall> calls;
uint16_t* seen_target;

// Takes the place of blit16 in draw_text but never writes to the target. That is why a four-word
// frame is enough for calls that claim a 320 x 200 screen.
void record_glyph(uint16_t* target, const uint16_t* glyph, int32_t x, int32_t y, int32_t w,
                  int32_t h, int32_t W, int32_t H) {
    seen_target = target;
    calls.push_back({glyph, x, y, w, h, W, H});
}

// Glyphs may start at odd offsets: they are drawn from aligned words with
// the pixels the file holds.
TEST(FontBind, GlyphsAtOddOffsetsDrawTheirPixels) {
    std::vector<uint8_t> member = make_dfn(3, 1, {{'a', 2}, {'b', 3}}, font_glyphs_at);
    FontRecord font{};
    ASSERT_EQ(font_bind(&font, member.data(), member.size()), 0);
    // The first glyph starts at 1331 and takes 2 x 3 pixels, or 12 bytes, so the second starts at
    // 1343 and is odd as well.
    ASSERT_EQ(font_glyph_offset(&font, 'a') % 2, 1u);
    ASSERT_EQ(font_glyph_offset(&font, 'b') % 2, 1u);
    std::vector<uint16_t> frame(20 * 10, 0);
    draw_text(&font, align_left, frame.data(), 4, 6, 20, 10, blit16, "ab");
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // The baseline argument 6 less height 3 gives rows 3 to 5. 'a' covers columns 4 and 5,
            // the spacing leaves column 6 empty, and 'b' covers 7 to 9.
            const bool a = y >= 3 && y < 6 && x >= 4 && x < 6;
            const bool b = y >= 3 && y < 6 && x >= 7 && x < 10;
            EXPECT_EQ(frame[y * 20 + x], a ? 'a' : b ? 'b' : 0) << x << "," << y;
        }
}

class TextDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        // Widths differ so that a mixed-up glyph shows in the positions. The space has width 0,
        // and 0xE9 tests a code above 127.
        member = make_dfn(22, 2, {{'A', 10}, {'B', 12}, {'C', 11}, {' ', 0}, {0xE9, 7}});
        ASSERT_EQ(font_bind(&font, member.data(), member.size()), 0);
    }
    std::vector<uint8_t> member;
    FontRecord font{};
    uint16_t frame[4]{};
};

TEST(FontBind, BindsTheFiveAddresses) {
    std::vector<uint8_t> member = make_dfn(16, 1, {{'x', 5}});
    FontRecord font{};
    ASSERT_EQ(font_bind(&font, member.data(), member.size()), 0);
    EXPECT_EQ(font.base, member.data());
    EXPECT_EQ(font.author, reinterpret_cast<const char*>(member.data() + 27));
    EXPECT_EQ(font.header, member.data() + 47);
    EXPECT_EQ(font.widths, member.data() + 51);
    // The 256 widths fill bytes 51 to 306 and the 256 four-byte offsets follow up to 1330;
    // make_dfn then skips one byte, so the glyph lies at 1332.
    EXPECT_EQ(font.glyph_offsets, member.data() + 307);
    EXPECT_EQ(font_height(&font), 16);
    EXPECT_EQ(font_spacing(&font), 1);
    EXPECT_EQ(font_glyph_offset(&font, 'x'), 1332u);
}

// A failing bind leaves the record as it was.
TEST(FontBind, BadMembersBindNothing) {
    struct Case {
        const char* what;
        size_t at;          // byte or offset entry to change, 0 for none
        uint32_t value;
        bool as_offset;     // write value as a 32-bit offset at `at`
        size_t cut;         // bytes removed from the end
    } cases[] = {
        {"signature followed by a letter", 26, 'X', false, 0},
        {"wrong signature", 0, 'k', false, 0},
        {"glyph one byte short", 0, 0, false, 1},
        {"glyph offset past the end", font_offsets_at + 4 * 'A', 0x10000, true, 0},
        {"glyph offset wraps around", font_offsets_at + 4 * 'A', 0xFFFFFFFE, true, 0},
        {"width reaches past the end", font_widths_at + 'B', 200, false, 0},
        {"height reaches past the end", font_header_at + 1, 255, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> member = make_dfn(4, 1, {{'A', 3}, {'B', 2}});
        if (c.as_offset)
            put_u32(member, c.at, c.value);
        else if (c.at != 0 || c.value != 0)
            member[c.at] = uint8_t(c.value);
        member.resize(member.size() - c.cut);
        FontRecord font{};
        const FontRecord before = font;
        EXPECT_EQ(font_bind(&font, member.data(), member.size()), 1) << c.what;
        EXPECT_EQ(std::memcmp(&font, &before, sizeof font), 0) << c.what;
    }

    FontRecord font{};
    std::vector<uint8_t> tables_only = make_dfn(4, 1, {});
    // A null pointer fails even with a plausible size, and so does a member one byte shorter than
    // its tables. Tables without any glyph still bind.
    EXPECT_EQ(font_bind(&font, nullptr, 2000), 1);
    EXPECT_EQ(font_bind(&font, tables_only.data(), font_glyphs_at - 1), 1);
    EXPECT_EQ(font_bind(&font, tables_only.data(), tables_only.size()), 0);
}

// Characters without a glyph are never drawn, so their offsets do not matter.
TEST(FontBind, OffsetsOfEmptyGlyphsAreNotChecked) {
    std::vector<uint8_t> member = make_dfn(4, 1, {{'A', 3}});
    put_u32(member, font_offsets_at + 4 * ' ', 0xFFFFFFFF);
    FontRecord font{};
    EXPECT_EQ(font_bind(&font, member.data(), member.size()), 0);
}

// Each character adds its width plus the spacing of 2, and one spacing is taken off at the end: "A
// B" is 10 + 2 + 0 + 2 + 12 = 26. Empty text therefore measures -2.
TEST_F(TextDrawing, TextWidth) {
    EXPECT_EQ(text_width(&font, "AB"), 24);
    EXPECT_EQ(text_width(&font, "A"), 10);
    EXPECT_EQ(text_width(&font, ""), -2);
    EXPECT_EQ(text_width(&font, "A B"), 26);
    EXPECT_EQ(text_width(&font, "\xE9"), 7);
}

// The width of 24 puts 'A' at 100 - 12 = 88, and 'B' follows at 88 + 10 + 2 = 100.
TEST_F(TextDrawing, CentredTextStraddlesX) {
    draw_text(&font, align_centre, frame, 100, 100, 320, 200, record_glyph, "AB");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(seen_target, frame);
    const uint16_t* base = reinterpret_cast<const uint16_t*>(member.data());
    // Dividing the byte offset by 2 gives a word index, which is exact only because make_dfn
    // starts at an even offset by default.
    EXPECT_EQ(calls[0].glyph, base + font_glyph_offset(&font, 'A') / 2);
    EXPECT_EQ(calls[0].glyph[0], 'A');
    EXPECT_EQ(calls[1].glyph[0], 'B');
    EXPECT_EQ(calls[0].x, 88);
    EXPECT_EQ(calls[1].x, 100);
    for (const GlyphCall& call : calls) {
        EXPECT_EQ(call.y, 78);   // y is the bottom edge of the 22-row line
        EXPECT_EQ(call.h, 22);
        EXPECT_EQ(call.W, 320);
        EXPECT_EQ(call.H, 200);
    }
    EXPECT_EQ(calls[0].w, 10);
    EXPECT_EQ(calls[1].w, 12);
}

TEST_F(TextDrawing, AlignmentPlacesTheFirstGlyph) {
    struct Case {
        uint8_t alignment;
        const char* text;
        int32_t first_x;
    } cases[] = {
        {align_left, "AB", 100},
        {align_right, "AB", 76},
        {align_centre, "AC", 89},    // width 23 moves left by 11
        {align_centre, "ACA", 83},   // width 35: 17
        {align_centre, "BCA", 82},   // width 37: 18
        {7, "AB", 100},              // other values align left
    };
    for (const Case& c : cases) {
        calls.clear();
        draw_text(&font, c.alignment, frame, 100, 50, 320, 200, record_glyph, "%s", c.text);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].x, c.first_x) << int(c.alignment) << " " << c.text;
    }
}

// Two glyphs of 12 and a spacing of 1 make 25. Half of it rounds down to 12, giving 88, and the
// second glyph starts 13 further on.
TEST_F(TextDrawing, WidthTwentyFiveCentresTwelveLeft) {
    std::vector<uint8_t> odd = make_dfn(8, 1, {{'a', 12}});
    FontRecord odd_font{};
    ASSERT_EQ(font_bind(&odd_font, odd.data(), odd.size()), 0);
    ASSERT_EQ(text_width(&odd_font, "aa"), 25);
    draw_text(&odd_font, align_centre, frame, 100, 50, 320, 200, record_glyph, "aa");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].x, 88);
    EXPECT_EQ(calls[1].x, 101);
}

TEST_F(TextDrawing, CharacterWithoutGlyphOnlyAdvancesBySpacing) {
    draw_text(&font, align_left, frame, 0, 30, 320, 200, record_glyph, "A B");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].x, 0);
    EXPECT_EQ(calls[1].x, 14);   // 10 + 2, then the space's 0 + 2
}

// The centred case matters because the measured width is negative here, yet no glyph may be drawn.
TEST_F(TextDrawing, EmptyTextCallsNothing) {
    draw_text(&font, align_left, frame, 10, 30, 320, 200, record_glyph, "%s", "");
    draw_text(&font, align_centre, frame, 10, 30, 320, 200, record_glyph, "%s", "");
    EXPECT_TRUE(calls.empty());
}

TEST_F(TextDrawing, CodesAbove127IndexAsUnsigned) {
    // The literal is split because "\xE9A" would read the A as another hex digit. As a signed char
    // 0xE9 would be -23 and index before the tables.
    draw_text(&font, align_left, frame, 0, 30, 320, 200, record_glyph, "\xE9" "A");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].w, 7);
    EXPECT_EQ(calls[0].glyph[0], 0xE9);
    EXPECT_EQ(calls[1].x, 9);
}

TEST_F(TextDrawing, FormatsItsArguments) {
    draw_text(&font, align_left, frame, 0, 30, 320, 200, record_glyph, "%c%s%c", 'C', "AB", 'C');
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].glyph[0], 'C');
    EXPECT_EQ(calls[1].glyph[0], 'A');
    EXPECT_EQ(calls[3].x, 11 + 2 + 10 + 2 + 12 + 2);
}

TEST_F(TextDrawing, LongTextIsCutAt511Characters) {
    std::string text(600, 'A');
    // Index 510 is the last character kept; the 'C' after it would show up if the cut came one
    // character late.
    text[510] = 'B';
    text[511] = 'C';
    draw_text(&font, align_left, frame, 0, 30, 320, 200, record_glyph, "%s", text.c_str());
    ASSERT_EQ(calls.size(), 511u);
    EXPECT_EQ(calls.back().glyph[0], 'B');
    // x is 6120, far beyond the 320-pixel screen: draw_text still passes such glyphs on, so
    // clipping is left to the blit.
    EXPECT_EQ(calls.back().x, 510 * 12);
}

}  // namespace
