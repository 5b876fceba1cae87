// Scaled sprites: sampling at own size, placement and clipping, each
// member's pixel operation, the keyed sprite's stepping, the mip levels and
// the bilinear resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "framework/framework.h"
#include "raster/geometry.h"
#include "raster/sprites.h"

namespace {

// Draws small coded pictures into a 320 x 200 frame and reads the result back to learn which
// source pixel each screen pixel came from. column_coded and row_coded store a pixel's own
// coordinate as its colour, and decode recovers it after drawing. The Sprites fixture sets the
// shared screen geometry and supplies a zeroed frame before each test. The mip tests also take
// blocks from a shared table and have to give them back, while the bilinear tests pass all sizes
// themselves.
constexpr int32_t width = 320, height = 200;

// Pixels that survive the add kernels' mask (bits 5 and 11 clear) and carry
// a number 0..511: bits 0..4 and 6..9.
uint16_t encode(int32_t n) { return static_cast<uint16_t>((n & 0x1F) | ((n >> 5) << 6)); }
// Undoes encode: 318 is 9 * 32 + 30, stored as 0x25E and read back as 318.
int32_t decode(uint16_t p) { return (p & 0x1F) | (((p >> 6) & 0xF) << 5); }

// Each pixel holds its column, so a drawn row lists the columns that were sampled. Widths up to
// 512 stay unambiguous; column 0 is coded as 0, the same as a cleared frame.
std::vector<uint16_t> column_coded(int32_t w, int32_t h) {
    std::vector<uint16_t> v(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) v[y * w + x] = encode(x);
    return v;
}

std::vector<uint16_t> row_coded(int32_t w, int32_t h) {
    std::vector<uint16_t> v(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) v[y * w + x] = encode(y);
    return v;
}

class Sprites : public ::testing::Test {
protected:
    void SetUp() override { set_geometry(width, height, 16); }
    std::vector<uint16_t> frame = std::vector<uint16_t>(width * height, 0);
};

// At equal sizes the horizontal step is still a little under one source pixel, so columns repeat
// and the last ones are never reached. Here 0 and 314 appear twice in 320 pixels, which leaves 318
// and 319 out.
TEST_F(Sprites, OwnSizeStillResamples) {
    const auto columns = column_coded(width, height);
    sprite_add_colour(frame.data(), columns.data(), 0x0000, width / 2, height / 2, width, height,
                      width, height);
    std::vector<int> shown(width, 0);
    for (int32_t x = 0; x < width; ++x) ++shown[decode(frame[57 * width + x])];
    EXPECT_EQ(decode(frame[0]), 0);
    EXPECT_EQ(decode(frame[1]), 0);
    EXPECT_EQ(shown[314], 2);
    EXPECT_EQ(shown[318], 0);
    EXPECT_EQ(shown[319], 0);

    // No clearing is needed between these draws, since sprite_add_colour and sprite_copy both
    // overwrite the frame.
    const auto rows = row_coded(width, height);
    sprite_add_colour(frame.data(), rows.data(), 0x0000, width / 2, height / 2, width, height,
                      width, height);
    // Rows come out one to one: (y + 1) * 200 / 201 is less than one below y + 1, so it rounds
    // down to y.
    for (int32_t y = 0; y < height; ++y) EXPECT_EQ(decode(frame[y * width + 123]), y);

    // With the full 16-bit fraction, destination pixel k reads a column
    // between k sw / (dw + 1) and (k + 1) sw / (dw + 1).
    sprite_copy(frame.data(), columns.data(), width / 2, height / 2, width, height, width, height);
    for (int32_t x = 0; x < width; ++x) {
        const int32_t c = decode(frame[57 * width + x]);
        EXPECT_GE(c, x * width / (width + 1)) << x;
        EXPECT_LE(c, (x + 1) * width / (width + 1)) << x;
    }
}

// Checks clipping by counting written pixels. The box starts at the centre minus half the size, so
// a centre of -49 with width 100 starts at -99 and leaves one visible column of 50 rows.
TEST_F(Sprites, PlacementAndOffScreenCentres) {
    // This colour stays non-zero after masking and halving, so on a black frame a written pixel
    // can be counted.
    std::vector<uint16_t> source(40 * 30, 0x39E7);
    struct Case {
        const char* what;
        int32_t cx, cy, dw, dh;
        int64_t drawn;  // pixels written
    };
    const Case cases[] = {
        {"x0 + dw negative", -200, 100, 100, 50, 0},
        {"x0 + dw zero", -50, 100, 100, 50, 0},
        {"one column left", -49, 100, 100, 50, 50},
        {"x0 at the width", width + 50, 100, 100, 50, 0},
        {"one column right", width + 49, 100, 100, 50, 50},
        {"y0 + dh negative", 100, -100, 50, 100, 0},
        {"y0 at the height", 100, height + 50, 50, 100, 0},
        {"one row at the bottom", 100, height + 49, 50, 100, 50},
        {"zero width", 100, 100, 0, 50, 0},
        {"negative height", 100, 100, 50, -4, 0},
        {"inside", 100, 100, 40, 30, 1200},
        {"larger than the screen", 160, 100, 1000, 900, width * height},
        {"extreme centre", INT32_MIN, INT32_MAX, 100, 100, 0},
    };
    using Draw = std::function<void(uint16_t*, const uint16_t*, int32_t, int32_t, int32_t,
                                    int32_t)>;
    // Wraps the members to one signature. sprite_subtract_colour_add draws one column to the right
    // of its centre, so it is given x - 1 to land in the same box as the others.
    const std::pair<const char*, Draw> members[] = {
        {"sprite_add_colour", [](auto d, auto s, auto x, auto y, auto w, auto h) { sprite_add_colour(d, s, 0, x, y, w, h, 40, 30); }},
        {"sprite_subtract_colour", [](auto d, auto s, auto x, auto y, auto w, auto h) { sprite_subtract_colour(d, s, 0, x, y, w, h, 40, 30); }},
        {"sprite_subtract_colour_add", [](auto d, auto s, auto x, auto y, auto w, auto h) { sprite_subtract_colour_add(d, s, 0, x - 1, y, w, h, 40, 30); }},
        {"sprite_copy", [](auto d, auto s, auto x, auto y, auto w, auto h) { sprite_copy(d, s, x, y, w, h, 40, 30); }},
        {"sprite_average", [](auto d, auto s, auto x, auto y, auto w, auto h) { sprite_average(d, s, x, y, w, h, 40, 30); }},
        {"sprite_add", [](auto d, auto s, auto x, auto y, auto w, auto h) { sprite_add(d, s, x, y, w, h, 40, 30); }},
        {"sprite_keyed", [](auto d, auto s, auto x, auto y, auto w, auto h) { sprite_keyed(d, s, x, y, w, h, 40, 30); }},
    };
    for (const auto& [name, draw] : members) {
        for (const Case& c : cases) {
            // The wrapper's x - 1 would overflow a signed integer at INT32_MIN.
            if (c.cx == INT32_MIN && std::string(name) == "sprite_subtract_colour_add") continue;
            // The blending members read the destination, and the count takes non-zero as drawn, so
            // each case needs a black frame.
            std::fill(frame.begin(), frame.end(), 0);
            draw(frame.data(), source.data(), c.cx, c.cy, c.dw, c.dh);
            const auto drawn = std::count_if(frame.begin(), frame.end(), [](uint16_t p) { return p != 0; });
            EXPECT_EQ(drawn, c.drawn) << name << ": " << c.what;
        }
    }
    std::vector<uint8_t> frame8(width * height, 0);
    std::vector<uint8_t> source8(40 * 30, 9);
    for (const Case& c : cases) {
        std::fill(frame8.begin(), frame8.end(), 0);
        sprite_copy8(frame8.data(), source8.data(), c.cx, c.cy, c.dw, c.dh, 40, 30);
        EXPECT_EQ(std::count(frame8.begin(), frame8.end(), 9), c.drawn) << "sprite_copy8: " << c.what;
    }
}

// The first sample lies one step in, and the step is the source size over the drawn size plus one.
// A single row from 40 therefore reads row 40 / 2 = 20, and a single column from 64 reads column
// 32, not the edge.
TEST_F(Sprites, SingleRowAndColumnSampleTheMiddle) {
    const auto rows = row_coded(64, 40);
    sprite_copy(frame.data(), rows.data(), 100, 50, 64, 1, 64, 40);
    EXPECT_EQ(decode(frame[50 * width + 80]), 20);
    EXPECT_EQ(frame[49 * width + 80], 0);
    EXPECT_EQ(frame[51 * width + 80], 0);

    const auto columns = column_coded(64, 40);
    sprite_add_colour(frame.data(), columns.data(), 0, 200, 100, 1, 40, 64, 40);
    EXPECT_EQ(decode(frame[90 * width + 200]), 32);
    EXPECT_EQ(frame[90 * width + 199], 0);
    EXPECT_EQ(frame[90 * width + 201], 0);
}

TEST_F(Sprites, LeftAndTopClipsContinueTheUnclippedSampling) {
    // A sprite cut at the top-left shows exactly the part of the same sprite
    // drawn fully inside.
    std::vector<uint16_t> source(77 * 53);
    std::mt19937 rng(3);
    // The fixed seed keeps the picture the same on each run, and setting bit 0 keeps every pixel
    // non-zero, so it differs from the black background.
    for (auto& p : source) p = static_cast<uint16_t>(rng() | 1);
    const int32_t dw = 131, dh = 97;
    std::vector<uint16_t> inside(width * height, 0);
    sprite_copy(inside.data(), source.data(), 20 + dw / 2, 30 + dh / 2, dw, dh, 77, 53);
    sprite_copy(frame.data(), source.data(), -13 + dw / 2, -17 + dh / 2, dw, dh, 77, 53);
    // Screen pixel (x, y) shows sprite pixel (x + 13, y + 17), which the unclipped drawing has at
    // (x + 33, y + 47). The visible part is 118 x 80.
    for (int32_t y = 0; y < dh - 17; ++y)
        for (int32_t x = 0; x < dw - 13; ++x)
            ASSERT_EQ(frame[y * width + x], inside[(y + 47) * width + x + 33]) << x << "," << y;
    EXPECT_EQ(frame[(dh - 17) * width], 0);
    EXPECT_EQ(frame[dw - 13], 0);
}

TEST_F(Sprites, MemberPixelOperations) {
    struct Case {
        const char* name;
        void (*draw)(uint16_t* d, const uint16_t* s);
        uint16_t source, destination, expected;
    };
    // 4 x 4 uniform source drawn at 4 x 4: only the pixel rule shows.
#define DRAW(call) [](uint16_t* d, const uint16_t* s) { call; }
    // The add and subtract kernels clear bits 5 and 11, the lowest green and red bits, which
    // leaves room for a carry from the field below. 0xFFFF minus 0x0841 thus gives 0xF79E instead
    // of 0xF7BE, and 0x1F plus 1 saturates blue but keeps its carry bit, giving 0x003F.
    // Subtracting first takes 0x0882 to 0x0041, and adding the destination makes 0x0082. The
    // average drops the low bit of each field before halving, so black over white becomes 0x7BEF.
    const Case cases[] = {
        {"copy", DRAW(sprite_copy(d, s, 10, 10, 4, 4, 4, 4)), 0x1234, 0xFFFF, 0x1234},
        {"copy draws black", DRAW(sprite_copy(d, s, 10, 10, 4, 4, 4, 4)), 0x0000, 0xFFFF, 0x0000},
        {"keyed skips black", DRAW(sprite_keyed(d, s, 10, 10, 4, 4, 4, 4)), 0x0000, 0x1111, 0x1111},
        {"keyed", DRAW(sprite_keyed(d, s, 10, 10, 4, 4, 4, 4)), 0x8001, 0x1111, 0x8001},
        {"average", DRAW(sprite_average(d, s, 10, 10, 4, 4, 4, 4)), 0x0000, 0xFFFF, 0x7BEF},
        {"add", DRAW(sprite_add(d, s, 10, 10, 4, 4, 4, 4)), 0x0841, 0x0841, 0x0082},
        {"add saturates", DRAW(sprite_add(d, s, 10, 10, 4, 4, 4, 4)), 0x001F, 0x0001, 0x003F},
        {"add colour ignores the destination",
         DRAW(sprite_add_colour(d, s, 0x0841, 10, 10, 4, 4, 4, 4)), 0x0000, 0xFFFF, 0x0041},
        {"subtract colour", DRAW(sprite_subtract_colour(d, s, 0x0841, 10, 10, 4, 4, 4, 4)),
         0xFFFF, 0x1234, 0xF79E},
        {"subtract colour, then add",
         DRAW(sprite_subtract_colour_add(d, s, 0x0841, 9, 10, 4, 4, 4, 4)), 0x0882, 0x0041,
         0x0082},
    };
#undef DRAW
    for (const Case& c : cases) {
        const std::vector<uint16_t> source(16, c.source);
        std::fill(frame.begin(), frame.end(), c.destination);
        c.draw(frame.data(), source.data());
        for (int32_t y = 8; y < 12; ++y)
            for (int32_t x = 8; x < 12; ++x)
                EXPECT_EQ(frame[y * width + x], c.expected) << c.name << " at " << x << "," << y;
        EXPECT_EQ(frame[8 * width + 7], c.destination) << c.name;
        EXPECT_EQ(frame[12 * width + 8], c.destination) << c.name;
    }
    std::vector<uint8_t> frame8(width * height, 5);
    // Zero is drawn like another value here: sprite_copy8 has no transparent index.
    const std::vector<uint8_t> source8(16, 0);
    sprite_copy8(frame8.data(), source8.data(), 10, 10, 4, 4, 4, 4);
    EXPECT_EQ(frame8[8 * width + 8], 0);
    EXPECT_EQ(frame8[11 * width + 11], 0);
    EXPECT_EQ(frame8[11 * width + 12], 5);
}

// Subtracting 0x0000 leaves the same addition as sprite_add, so only the one-column shift remains
// to tell the two apart.
TEST_F(Sprites, SubtractColourAddIsCentredOneColumnRight) {
    const auto columns = column_coded(50, 30);
    std::vector<uint16_t> added(width * height, 0);
    sprite_add(added.data(), columns.data(), 100, 100, 70, 40, 50, 30);
    sprite_subtract_colour_add(frame.data(), columns.data(), 0x0000, 100, 100, 70, 40, 50, 30);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x + 1 < width; ++x) ASSERT_EQ(frame[y * width + x + 1], added[y * width + x]);
}

TEST_F(Sprites, KeyedStepsAndClipsInWholeSourcePixels) {
    // At its own size the keyed sprite steps by exactly one pixel and starts
    // one pixel in. The sample past a row's last column is the next row's
    // first pixel; only past the picture's end does it read the last one.
    std::vector<uint16_t> columns = column_coded(width, height);
    columns.resize(columns.size() + width, 0x7FFF);  // a row that must never be read
    sprite_keyed(frame.data(), columns.data(), width / 2, height / 2, width, height, width, height);
    for (int32_t x = 0; x + 1 < width; ++x) EXPECT_EQ(decode(frame[9 * width + x]), x + 1);
    // Column 319 samples the next source row's column 0. Its code 0 is the transparent value, so
    // the cleared frame shows through.
    EXPECT_EQ(decode(frame[9 * width + width - 1]), 0);
    EXPECT_EQ(decode(frame[(height - 3) * width + width - 1]), 0);           // source row h - 2
    // Screen row 198 reads source row 199, the last one, so the sample past its end has no next
    // row and holds column 319.
    EXPECT_EQ(decode(frame[(height - 2) * width + width - 1]), width - 1);   // the last source row
    EXPECT_EQ(decode(frame[(height - 1) * width + width - 1]), width - 1);
    std::vector<uint16_t> rows = row_coded(width, height);
    rows.resize(rows.size() + width, 0x7FFF);
    sprite_keyed(frame.data(), rows.data(), width / 2, height / 2, width, height, width, height);
    // The frame still holds the column picture, but sampling starts at source row 1 and no later
    // row is coded 0, so each pixel is replaced.
    for (int32_t y = 0; y < height; ++y) EXPECT_EQ(decode(frame[y * width + 5]), std::min(y + 1, height - 1));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x7FFF), 0);

    // A step of 2.5 pixels: unclipped columns 2, 4, 7, 9; a left clip of one
    // moves the start by two whole pixels and restarts the fraction.
    const auto narrow = column_coded(10, 4);
    std::fill(frame.begin(), frame.end(), 0);
    sprite_keyed(frame.data(), narrow.data(), 2, 2, 4, 4, 10, 4);
    // The start keeps only the whole part of 2.5, so the positions are 2, 4.5, 7 and 9.5.
    const int expected_unclipped[] = {2, 4, 7, 9};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(decode(frame[width + k]), expected_unclipped[k]) << k;
    std::fill(frame.begin(), frame.end(), 0);
    sprite_keyed(frame.data(), narrow.data(), 1, 2, 4, 4, 10, 4);
    // The clip adds 2 to the start of 2 and drops the half, so the positions are 4, 6.5 and 9.
    // Unlike with sprite_copy above, a clipped keyed sprite need not match its unclipped self.
    const int expected_clipped[] = {4, 6, 9};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(decode(frame[width + k]), expected_clipped[k]) << k;
    EXPECT_EQ(frame[width + 3], 0);
}

TEST_F(Sprites, KeyedReadsTheNextRowAndHoldsOnlyPastThePicture) {
    // 2 x 2 source drawn at 2 x 4 on an 8 x 8 screen: steps 1 and 0.5.
    set_geometry(8, 8, 16);
    // Rows are sampled at 0.5, 1, 1.5 and 2, the last held at row 1; columns at 1 and 2. Row 0
    // thus gives 0xB000, then runs on into 0xC000, while row 1 has nothing after 0xD000 and
    // repeats it.
    const uint16_t source[4] = {0xA000, 0xB000, 0xC000, 0xD000};
    std::vector<uint16_t> small(64, 0);
    sprite_keyed(small.data(), source, 4, 4, 2, 4, 2, 2);
    const uint16_t expected[4][2] = {{0xB000, 0xC000}, {0xD000, 0xD000}, {0xD000, 0xD000}, {0xD000, 0xD000}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k) EXPECT_EQ(small[(2 + r) * 8 + 3 + k], expected[r][k]) << r << "," << k;
}

class SpriteMipsTest : public Sprites {};

// A size picks the level equal to its bit length, held to 3 to 8: 100 needs seven bits and takes
// level 7, 128 needs eight, 5 stays at 3, and 256 needs nine but takes 8.
TEST_F(SpriteMipsTest, LevelFollowsTheBitLengthOfTheSize) {
    std::vector<std::vector<uint16_t>> pictures;
    SpriteMips mips{};
    for (int level = sprite_mip_first; level <= sprite_mip_last; ++level) {
        // The outer vector moves its elements when it grows, and a moved vector keeps its buffer,
        // so pointers taken earlier stay valid. Each level is filled with its own number, so that
        // any sample identifies it.
        pictures.emplace_back(size_t(1) << (2 * level), encode(level));
        mips.level[level] = pictures.back().data();
    }
    struct Case { int32_t d, level; };
    const Case cases[] = {{1, 3}, {5, 3}, {7, 3}, {8, 4}, {100, 7}, {127, 7},
                          {128, 8}, {255, 8}, {256, 8}, {300, 8}};
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), 0);
        sprite_mip_add(frame.data(), &mips, 160, 100, c.d);
        EXPECT_EQ(decode(frame[100 * width + 160]), c.level) << c.d;
        const int32_t visible = std::min(c.d, width) * std::min(c.d, height);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), encode(c.level)), visible) << c.d;
    }
    std::fill(frame.begin(), frame.end(), 0);
    sprite_mip_add(frame.data(), &mips, 160, 100, 0);
    sprite_mip_add(frame.data(), &mips, 160, 100, -5);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), width * height);
}

TEST_F(SpriteMipsTest, BuildReducesTheFullPictureIntoTableBlocks) {
    std::vector<uint16_t> picture = column_coded(256, 256);
    SpriteMips mips{};
    ASSERT_TRUE(build_sprite_mips(&mips, picture.data()));
    // The top level is the caller's own picture, not a copy, so the picture must outlive the mips
    // and is not freed with them.
    EXPECT_EQ(mips.level[8], picture.data());
    // Allocated 128, 64, 32, 16, 8 in that order: ascending slots.
    int previous_slot = -1;
    for (int level = 7; level >= 3; --level) {
        const int32_t side = 1 << level;
        int slot = -1;
        for (int i = 0; i < block_slot_count; ++i)
            if (block_table.slots[i].aligned == mips.level[level]) slot = i;
        ASSERT_GE(slot, 0) << level;
        EXPECT_EQ(block_table.slots[slot].size, side * side * 2) << level;
        EXPECT_GT(slot, previous_slot) << level;
        previous_slot = slot;
        // Every level comes from the 256-wide picture: column k reads a column
        // between k * 256 / (side + 1) and (k + 1) * 256 / (side + 1).
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                // For side 8, column 7 must read between columns 199 and 227.
                const int32_t c = decode(mips.level[level][y * side + x]);
                ASSERT_GE(c, x * 256 / (side + 1)) << level;
                ASSERT_LE(c, (x + 1) * 256 / (side + 1)) << level;
            }
    }
    // The block table is shared, so levels 3 to 7 are released; level 8 belongs to the local
    // vector.
    for (int level = 3; level <= 7; ++level) block_free(mips.level[level]);
}

TEST_F(SpriteMipsTest, BuildReportsAFullMemoryTable) {
    // Takes blocks until the table refuses, then gives back two, which the build spends on levels
    // 7 and 6 because it goes from large to small.
    std::vector<void*> filler;
    for (void* p; (p = block_alloc(1, 4)) != nullptr;) filler.push_back(p);
    // Leave room for two levels only.
    block_free(filler.back());
    filler.pop_back();
    block_free(filler.back());
    filler.pop_back();
    std::vector<uint16_t> picture(256 * 256, 0x0841);
    SpriteMips mips{};
    // A failed build keeps the levels it did make, and the caller still has to free them.
    EXPECT_FALSE(build_sprite_mips(&mips, picture.data()));
    EXPECT_NE(mips.level[7], nullptr);
    EXPECT_NE(mips.level[6], nullptr);
    EXPECT_EQ(mips.level[5], nullptr);
    EXPECT_EQ(mips.level[3], nullptr);
    sprite_mip_add(frame.data(), &mips, 160, 100, 5);  // missing level: draws nothing
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), width * height);
    // Size 40 has six bits, so it uses level 6, which was built and can still be drawn.
    sprite_mip_add(frame.data(), &mips, 160, 100, 40);
    EXPECT_EQ(frame[100 * width + 160], 0x0841 & 0xF7DF);
    block_free(mips.level[7]);
    block_free(mips.level[6]);
    for (void* p : filler) block_free(p);

    // mips still holds the two freed pointers here; the call must clear them even though it has no
    // picture to reduce.
    EXPECT_FALSE(build_sprite_mips(&mips, nullptr));
    for (const uint16_t* level : mips.level) EXPECT_EQ(level, nullptr);
}

TEST(ResizeBilinear, BlendsWithRoundingAndClampsAtTheEdges) {
    // 2 x 1 blue 0 and 31 to 4 x 1: positions 0, 0.5, 1, 1.5.
    const uint16_t source[2] = {0x0000, 0x001F};
    uint16_t out[4] = {};
    // Columns start at position 0, half a source pixel apart. The last position, 1.5, has no right
    // neighbour, so the edge pixel is blended with itself.
    resize_bilinear(out, source, 4, 1, 2, 1);
    EXPECT_EQ(out[0], 0x0000);
    EXPECT_EQ(out[1], 0x0010);  // 15.5 rounds to 16
    EXPECT_EQ(out[2], 0x001F);
    EXPECT_EQ(out[3], 0x001F);

    // Vertically the first row sits one step down: 1 x 3 red 0, 30, 10 to
    // 1 x 2 samples rows 1.5 and 3 (clamped to the last row).
    const uint16_t column[3] = {0x0000, uint16_t(30 << 11), uint16_t(10 << 11)};
    uint16_t tall[2] = {};
    resize_bilinear(tall, column, 1, 2, 1, 3);
    EXPECT_EQ(tall[0], 20 << 11);
    EXPECT_EQ(tall[1], 10 << 11);

    // The right neighbour of a row's last column is the next row's first
    // pixel; past the picture's end the last row and column are held. 2 x 3
    // blue rows (0, 0), (0, 0), (30, 10) to 4 x 3: rows 1, 2, 3, columns 0 to 1.5.
    const uint16_t rows[6] = {0, 0, 0, 0, 30, 10};
    uint16_t wide[12] = {};
    resize_bilinear(wide, rows, 4, 3, 2, 3);
    EXPECT_EQ(wide[3], 15);   // halfway between row 1's last pixel and row 2's first
    EXPECT_EQ(wide[7], 10);   // row 2's last pixel held
    EXPECT_EQ(wide[11], 10);  // row 3, past the picture, held on row 2
    EXPECT_EQ(wide[9], 20);   // between 30 and 10 on the held row

    // A uniform picture stays uniform at any size.
    std::vector<uint16_t> uniform(7 * 5, 0xA5B6), big(23 * 17, 0);
    // The blend weights must add up to one in each field; otherwise a flat colour would drift.
    resize_bilinear(big.data(), uniform.data(), 23, 17, 7, 5);
    EXPECT_EQ(std::count(big.begin(), big.end(), 0xA5B6), 23 * 17);
}

// Equal sizes are not even copied, so a caller must use the source itself in that case. A zero or
// negative output size, or a zero source width, leaves the output alone as well.
TEST(ResizeBilinear, DoesNothingForEqualOrEmptySizes) {
    const std::vector<uint16_t> source(6 * 4, 0x1234);
    std::vector<uint16_t> out(8 * 8, 0x5555);
    resize_bilinear(out.data(), source.data(), 6, 4, 6, 4);
    resize_bilinear(out.data(), source.data(), 0, 4, 6, 4);
    resize_bilinear(out.data(), source.data(), 6, -1, 6, 4);
    resize_bilinear(out.data(), source.data(), 3, 3, 0, 4);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x5555), 64);
}

}  // namespace
