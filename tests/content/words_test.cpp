// The words file: the default one gives exactly the built-in tables; every
// fault of its form or against the fonts is named with its line and leaves
// no archive; changed words appear in the show's frames and on its console.
#include <gtest/gtest.h>

#include <cstring>

#include "own_content.h"
#include "scenes/words_file.h"
#include "tools/lib/png_io.h"

using namespace content_test;

namespace {

// For tests that need only the verdict: the line numbers go into a local table and are dropped, so
// the caller gets the words and the fault.
bool parse(const std::string& text, ShowWords* words, WordsFault* fault) {
    WordsLines lines;
    return words_parse(text.data(), text.size(), words, &lines, fault);
}

TEST(Words, TheDefaultFileGivesTheBuiltInTables) {
    const std::vector<uint8_t> bytes = read_bytes(content_dir() + "/words.txt");
    // Static storage is initialised before the parse, so bytes that words_parse leaves alone are
    // equal in words and again when memcmp compares the two whole structs at the end.
    static ShowWords words;
    WordsLines lines;
    WordsFault fault;
    ASSERT_TRUE(words_parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &words, &lines, &fault))
        << fault.line << ": " << fault.what;
    for (int c = 0; c < caption_count; ++c) EXPECT_STREQ(words.captions[c], caption_table[c]);
    // Covers every byte of the lyric table, so it is stricter than the string comparisons around
    // it, which stop at the terminator.
    EXPECT_EQ(std::memcmp(words.lyric, lyric_table, sizeof words.lyric), 0);
    EXPECT_STREQ(words.farewell, builtin_farewell);
    EXPECT_GT(lines.caption[0], 0);
    // The show has 42 lyric lines, so indices 40 and 41 are the last two: the line numbers must be
    // filled in to the end of the table and follow the order of the file.
    EXPECT_GT(lines.lyric[41], lines.lyric[40]);
    // The same with Windows line ends and a byte-order mark.
    std::string windows = "\xEF\xBB\xBF";
    // Only the line ends change; other bytes pass through one for one, so the parser gets the same
    // text in a different wrapping.
    for (uint8_t b : bytes) windows += b == '\n' ? std::string("\r\n") : std::string(1, char(b));
    static ShowWords again;
    ASSERT_TRUE(words_parse(windows.data(), windows.size(), &again, &lines, &fault)) << fault.line << ": " << fault.what;
    // Neither the byte-order mark nor a carriage return may leave a trace in the parsed words.
    EXPECT_EQ(std::memcmp(&again, &words, sizeof words), 0);
}

// The default file with one line changed, and the fault it must give.
TEST(Words, EachFaultOfTheFormIsNamedWithItsLine) {
    const std::vector<std::string> base = read_lines(content_dir() + "/words.txt");
    const int caption1 = line_starting(base, "caption INVITE YOU");
    const int lyric1 = line_starting(base, "lyric Eyes open");
    const int farewell = line_starting(base, "farewell");
    // One zero among the three makes the product zero, so a single check covers all the lookups
    // before the numbers are used as indices below.
    ASSERT_GT(caption1 * lyric1 * farewell, 0);
    // The empty lyric record stands directly before this lyric line, hence the step back by one.
    // Its number in the lyric is 2, which the expected fault repeats.
    const int pause2 = line_starting(base, "lyric The screen") - 1;
    const int last_lyric = line_starting(base, "lyric Eyes close");
    // An empty fault marks a text that must parse. A fault_line of 0 belongs to faults of the file
    // as a whole, such as a missing farewell, which no single line carries. The over-long lyric
    // counts 4+1+4+1+2+1+18 = 31 characters, spaces included.
    const struct {
        int line;
        std::string text;
        int fault_line;
        std::string fault;
    } cases[] = {
        {caption1, "title INVITE YOU", caption1, "unknown kind 'title'"},
        {lyric1, "lyric Eyes open static", lyric1, "a lyric line has four words, not 3"},
        {lyric1, "lyric Eyes |open in|static", lyric1, "needs four groups (three bars), not 3"},
        {lyric1, "lyric Eyes open in staticstaticstatic", lyric1, "a lyric line of 31 characters; at most 27"},
        {pause2, "lyric Not a pause here", pause2, "lyric line 2 must be empty"},
        {lyric1, "lyric Eyes open in st\xC3\xA4tic", 0, ""},   // Latin-1 letters are fine
        {lyric1, "lyric Eyes open in \xE2\x82\xAC", lyric1, "U+20AC is not one the fonts can have"},
        {lyric1, "lyric Eyes open in \xE4", lyric1, "not UTF-8"},
        {caption1, "caption INVITE\tYOU", caption1, "a tab inside the text"},
        {farewell, "farewell See ya at V\xC3\xA4llmar", farewell, "plain ASCII only"},
        {farewell, "farewell " + std::string(80, 'x'), farewell, "a farewell of 80 characters; at most 79"},
        {farewell, "# no farewell", 0, "no farewell line"},
        {caption1, "# a caption short", 0, "7 captions; the show needs 8"},
        {last_lyric, "", 0, "41 lyric lines; the show needs 42"},
    };
    // Each case starts from a fresh copy of the default lines, so the faults cannot add up and
    // hide one another.
    for (const auto& c : cases) {
        std::vector<std::string> lines = base;
        // Line numbers count from 1, the vector from 0.
        lines[size_t(c.line - 1)] = c.text;
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        static ShowWords words;
        WordsFault fault;
        const bool read = parse(text, &words, &fault);
        if (c.fault.empty()) {
            EXPECT_TRUE(read) << c.text << ": " << fault.what;
            continue;
        }
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(fault.line, c.fault_line) << c.text;
        // A substring is enough here: the message may say more around the expected words.
        EXPECT_NE(fault.what.find(c.fault), std::string::npos) << c.text << ": " << fault.what;
    }
    // One line too many of each kind.
    for (const char* extra : {"caption ONE MORE", "lyric one more line here", "farewell again"}) {
        std::string text;
        for (const std::string& l : base) text += l + "\n";
        text += std::string(extra) + "\n";
        static ShowWords words;
        WordsFault fault;
        EXPECT_FALSE(parse(text, &words, &fault)) << extra;
        // The extra line stands directly behind the N lines of the default file, so the fault must
        // name line N + 1, the surplus one, and not an earlier line of the same kind.
        EXPECT_EQ(fault.line, int(base.size()) + 1) << extra << ": " << fault.what;
    }
}

// Faults that only the fonts show, through forge: FILE:LINE, status 1 and
// no archive.
TEST(Words, ForgeNamesTextsTheFontsCannotShowAndMakesNoArchive) {
    // A private copy, because both the words and a font recipe are edited below.
    const fs::path content = copy_of_content("words_fonts");
    const fs::path words = content / "words.txt";
    const std::vector<uint8_t> original_bytes = read_bytes(words);
    const std::string original(original_bytes.begin(), original_bytes.end());
    // The lyric font without its upper codes.
    replace_line(content / "fonts" / "novela.recipe", "range    160 255", "");
    // The first two texts keep to the rules of form, so their faults have to come from the fonts.
    // The accented letter has code 233, inside the range 160 to 255 just taken out of the recipe.
    // The last case shows a fault of form reported in the same way.
    const struct {
        std::string prefix, line, fault;
    } cases[] = {
        {"caption INVITE YOU", "caption WWWWWWWWWWWWWWWWWW", "the caption is "},
        {"lyric Eyes open", "lyric WWWWWWWWW WWWWWWWW WWW WWW", "the lyric line is "},
        {"lyric Eyes open", "lyric Eyes open in caf\xC3\xA9", "the lyric line has the character U+00E9, which novela.dfn has no glyph for"},
        {"lyric Eyes open", "lyric Eyes open static", "a lyric line has four words, not 3"},
    };
    for (const auto& c : cases) {
        // Undoes the previous case, so that one changed line at a time is on trial.
        write_text(words, original);
        // The number of the replaced line is kept, because forge must print it between the file
        // name and the fault.
        const int n = replace_line(words, c.prefix, c.line);
        ASSERT_GT(n, 0);
        const fs::path out = content.parent_path() / "out";
        // Cleared for each case, so the count of entries below speaks of this run alone.
        fs::remove_all(out);
        const ToolRun r = forge(content, out);
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_NE(r.out.find(words.string() + ":" + std::to_string(n) + ": " + c.fault), std::string::npos)
            << c.line << "\n" << r.out;
        EXPECT_EQ(entries_in(out), 0u) << c.line << ": forge left files behind";
    }
    // The copy and the output folder share this parent, so one removal takes both.
    fs::remove_all(content.parent_path());
}

struct Frame {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Frame n of a capture of DATA from the start of an order.
Frame capture_frame(const fs::path& data, int order, int fps, double seconds, int n, std::string* console) {
    // The folder is named by the order alone, so a second capture of the same order reuses it. It
    // is emptied first, or a frame of the earlier capture could be read by mistake.
    const fs::path png = data / ("png_" + std::to_string(order));
    fs::remove_all(png);
    // The length asked for must reach past n / fps: frame 5 at 4 frames a second lies at 1.25 s,
    // within a capture of 1.5 s.
    const ToolRun r = run_kept(tool("zorbalux-render") + " --data " + data.string() + " -m0 --fps " +
                               std::to_string(fps) + " --start-order " + std::to_string(order) + " --seconds " +
                               std::to_string(seconds) + " --png " + png.string());
    EXPECT_EQ(r.status, 0) << r.out;
    if (console) *console = r.out;
    char name[64];
    // Six digits with leading zeros: frame 5 is read from frame_000005.png.
    std::snprintf(name, sizeof name, "frame_%06d.png", n);
    RgbaImage image;
    std::string error;
    EXPECT_TRUE(png_read((png / name).string(), &image, &error)) << error;
    return {image.width, image.height, image.pixels};
}

// The rows (of the 200-row screen) where two captures differ.
std::vector<int> differing_rows(const Frame& a, const Frame& b) {
    std::vector<int> rows;
    // Captures that cannot be compared give the row -1. The list is then not empty, so a test for
    // equality fails, and -1 also lies outside the bands checked below.
    if (a.width != b.width || a.height != b.height || a.height == 0) return {-1};
    // Four bytes a pixel, rows packed without gaps; one stride serves both frames because their
    // sizes are equal by now.
    const size_t stride = size_t(a.width) * 4;
    for (uint32_t y = 0; y < a.height; ++y)
        if (std::memcmp(&a.rgba[y * stride], &b.rgba[y * stride], stride) != 0) {
            // Scales an image row to the 200-row screen: at a height of 400, rows 156 and 157 both
            // become row 78.
            const int row = int(y * 200 / a.height);
            // Since y only rises, equal rows come one after another, and a look at the last entry
            // is enough to keep duplicates out.
            if (rows.empty() || rows.back() != row) rows.push_back(row);
        }
    return rows;
}

TEST(Words, ChangedWordsAppearInTheFramesAndOnTheConsole) {
    const fs::path content = copy_of_content("words_show");
    const fs::path root = content.parent_path();
    ASSERT_GT(replace_line(content / "words.txt", "caption INVITE YOU", "caption COME ALONG NOW"), 0);
    ASSERT_GT(replace_line(content / "words.txt", "lyric Eyes open", "lyric Tubes warm up slowly"), 0);
    ASSERT_GT(replace_line(content / "words.txt", "farewell", "farewell See you at Testfest 27!"), 0);
    // Both archives come from the same forge and differ only in the three changed lines, so a
    // difference between their frames can be laid to the words.
    ASSERT_EQ(forge(content_dir(), root / "default").status, 0);
    ASSERT_EQ(forge(content, root / "own").status, 0);

    // Order 4 at 4 frames a second: frame 5 is row 10, caption 1.
    std::string console;
    const Frame caption_default = capture_frame(root / "default", 4, 4, 1.5, 5, nullptr);
    const Frame caption_own = capture_frame(root / "own", 4, 4, 1.5, 5, &console);
    const std::vector<int> rows = differing_rows(caption_default, caption_own);
    // Must stop the test here, since front() and back() of an empty vector are undefined.
    ASSERT_FALSE(rows.empty()) << "the new caption does not show";
    // The caption's band: its lower edge at row 100 plus a shake of up to 9, 22 rows high.
    EXPECT_GE(rows.front(), 100 - 22) << "a difference above the caption band";
    EXPECT_LE(rows.back(), 109) << "a difference below the caption band";
    // The newlines on both sides require the farewell to be a line of its own.
    EXPECT_NE(console.find("\nSee you at Testfest 27!\n"), std::string::npos) << console;
    EXPECT_EQ(console.find("Vellmar"), std::string::npos) << console;
    // A frame of caption 0 is the same in both.
    EXPECT_TRUE(differing_rows(capture_frame(root / "default", 4, 4, 0.6, 1, nullptr),
                               capture_frame(root / "own", 4, 4, 0.6, 1, nullptr))
                    .empty());

    // Order 12: record 1 whole from row 56 (6.72 s; frame 27 is 6.76 s).
    const Frame lyric_default = capture_frame(root / "default", 12, 4, 7.0, 27, nullptr);
    const Frame lyric_own = capture_frame(root / "own", 12, 4, 7.0, 27, nullptr);
    const std::vector<int> lyric_rows = differing_rows(lyric_default, lyric_own);
    ASSERT_FALSE(lyric_rows.empty()) << "the new lyric line does not show";
    // The lyric band is rows 82 to 99, 18 rows ending just above row 100, without the allowance
    // for a shake that the caption band has.
    EXPECT_GE(lyric_rows.front(), 100 - 18);
    EXPECT_LE(lyric_rows.back(), 99);
    fs::remove_all(root);
}

}  // namespace
