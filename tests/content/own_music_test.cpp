// A module of the content's own: forge uses it in place of the composed one,
// prints the map of its orders and warns of what a viewer would miss; with
// --strict the warnings are errors and nothing is written. The module is
// made by the tests' own XM writer, with fewer and shorter orders than the
// show's.
#include <gtest/gtest.h>

#include "own_content.h"
#include "tools/lib/xm_writer.h"

using namespace content_test;

namespace {

// orders patterns of the given rows, 6 ticks a row at 125 BPM: 0.12 s a row.
std::vector<uint8_t> module_of(const std::vector<int>& rows) {
    XmModule m;
    m.name = "foreign";
    m.channels = 2;
    XmInstrument beep;
    beep.name = "beep";
    for (int i = 0; i < 400; ++i) beep.sample.data.push_back(int16_t(i % 40 < 20 ? 8000 : -8000));
    beep.sample.loop_length = 400;
    m.instruments.push_back(beep);
    for (size_t p = 0; p < rows.size(); ++p) {
        XmPattern pattern;
        pattern.rows = rows[p];
        pattern.cells.resize(size_t(rows[p]) * 2);
        pattern.cells[0].note = 49;
        pattern.cells[0].instrument = 1;
        m.patterns.push_back(pattern);
        m.orders.push_back(uint8_t(p));
    }
    return write_xm(m);
}

TEST(OwnMusic, AForeignModuleGivesItsMapAndTheWarnings) {
    const fs::path content = copy_of_content("own_music");
    const fs::path root = content.parent_path();
    // Seven orders: a short rise, a long order 3, 32 rows of captions, no lyric.
    const std::vector<uint8_t> xm = module_of({16, 32, 8, 32, 32, 16, 16});
    {
        std::ofstream out(content / "music.xm", std::ios::binary);
        out.write(reinterpret_cast<const char*>(xm.data()), std::streamsize(xm.size()));
    }
    const ToolRun r = forge(content, root / "out");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(read_bytes(root / "out" / "zorbalux.xm") == xm) << "the module is not stored as it is";
    EXPECT_NE(r.out.find("the music is " + (content / "music.xm").string() + ", in place of the composed module"),
              std::string::npos)
        << r.out;
    // The map: each order with its rows, start and length.
    for (const char* line : {"    0    16      0.00      1.92", "    1    32      1.92      3.84",
                             "    3    32      6.72      3.84", "    6    16     16.32      1.92"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    const std::string warning = "forge: warning: " + (content / "music.xm").string() + ": ";
    const char* expected[] = {
        "order 1 lasts 3.84 s: the conjurer falls back 27 rows at its end and rises again (at most 2.33 s",
        "order 2 lasts 0.96 s: the conjurer falls back 13 rows",
        "order 3 lasts 3.84 s: the conjurer rests at row -128, its top 128 rows off the top of the screen",
        "order 4 has 32 rows: captions 4 to 7 never show",
        "the module has 7 orders, no order 9: the third scene (the eyes and the dolphins) never comes",
        "the module has 7 orders, no order 12: the fourth scene (the lyric) never comes",
    };
    size_t warnings = 0;
    for (size_t at = r.out.find(warning); at != std::string::npos; at = r.out.find(warning, at + 1)) ++warnings;
    EXPECT_EQ(warnings, std::size(expected)) << r.out;
    for (const char* w : expected) EXPECT_NE(r.out.find(warning + w), std::string::npos) << w << "\n" << r.out;

    // --strict: the same warnings, an error, and nothing written.
    fs::remove_all(root / "strict");
    const ToolRun strict = forge(content, root / "strict", " --strict");
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.out.find("6 warnings and --strict: nothing written"), std::string::npos) << strict.out;
    EXPECT_EQ(entries_in(root / "strict"), 0u);
    fs::remove_all(root);
}

TEST(OwnMusic, TheLyricLinesThatNeverComeAndAModuleThatDoesNotLoad) {
    const fs::path content = copy_of_content("own_music_lyric");
    const fs::path root = content.parent_path();
    // The show's shape up to order 12, then three orders of 64 rows and one of 48.
    std::vector<int> rows(16, 64);
    rows[15] = 48;
    const std::vector<uint8_t> xm = module_of(rows);
    std::ofstream(content / "music.xm", std::ios::binary)
        .write(reinterpret_cast<const char*>(xm.data()), std::streamsize(xm.size()));
    const ToolRun r = forge(content, root / "out");
    ASSERT_EQ(r.status, 0) << r.out;
    // Orders 12 to 14 take lines 0 to 5, order 15 lines 6 and, to row 24 of its second 32, 7.
    EXPECT_NE(r.out.find("lyric lines 8 to 41 never come"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(": order 4 has"), std::string::npos) << r.out;   // all eight captions show

    write_text(content / "music.xm", "Extended Module: not really");
    fs::remove_all(root / "bad");
    const ToolRun bad = forge(content, root / "bad");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find((content / "music.xm").string() + ": the module does not load"), std::string::npos)
        << bad.out;
    EXPECT_EQ(entries_in(root / "bad"), 0u);
    fs::remove_all(root);
}

}  // namespace
