// The forged archive and module: reproducible, complete, and fit for the
// scenes that draw them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "formats/archive.h"
#include "formats/font.h"
#include "formats/image.h"
#include "framework/framework.h"
#include "scenes/show_members.h"
#include "scenes/show_words.h"
#include "test_support.h"

using namespace content_test;

namespace {

// The outcome of one forge run. ok stays false unless the tool exits with 0, so a test asserts it
// before it reads anything in dir.
struct Forged {
    fs::path dir;
    bool ok = false;
};

// One forge run shared by the tests of this file.
const Forged& forged() {
    // A static local is initialised on the first call alone, so forge runs once per process
    // whichever test asks first, and not at all if none does. Later tests read the same folder, so
    // none of them may change or remove it.
    static Forged f = [] {
        Forged r;
        r.dir = scratch("forge_a");
        r.ok = run(tool("forge") + " --content " + content_dir() + " --out " + r.dir.string()) == 0;
        return r;
    }();
    return f;
}

struct Member {
    std::vector<uint8_t> bytes;
};

// Unpacks the whole archive into a map by walking the handle's record list and loading each entry
// by name. Nothing is reported here: an archive that does not open gives an empty map, and a
// member that does not load is left out, so callers must check the count or the names.
std::map<std::string, Member> load_members(const fs::path& archive) {
    std::map<std::string, Member> members;
    ArchiveHandle handle;
    const std::string path = archive.string();
    if (archive_open_or_create(path.c_str(), &handle, 0, 0) != nullptr) return members;
    for (RecordNode* node = handle.head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        std::string name = entry->name;
        // The block comes back as a bare pointer, so its length has to be taken from the entry.
        const uint32_t size = entry->unpacked_size;
        // The name is passed as a mutable buffer, and a vector filled from a string's range has no
        // terminator until the zero is pushed.
        std::vector<char> writable(name.begin(), name.end());
        writable.push_back(0);
        void* block = archive_load(path.c_str(), &handle, writable.data(), 0, 0);
        if (block == nullptr) continue;
        const auto* b = static_cast<const uint8_t*>(block);
        // Copied before block_free, so the map owns its bytes and stays valid after the block and
        // the handle are gone.
        members[name].bytes.assign(b, b + size);
        block_free(block);
    }
    archive_close(&handle);
    return members;
}

TEST(Forge, TwoRunsGiveIdenticalBytes) {
    ASSERT_TRUE(forged().ok);
    const fs::path second = scratch("forge_b");
    ASSERT_EQ(run(tool("forge") + " --content " + content_dir() + " --out " + second.string()), 0);
    for (const char* name : {"zorbalux.rpk", "zorbalux.xm"}) {
        const auto a = read_bytes(forged().dir / name), b = read_bytes(second / name);
        // Without a least size, two equally empty outputs would pass as identical.
        EXPECT_GT(a.size(), 1000u) << name;
        EXPECT_TRUE(a == b) << name << " differs between two runs";
    }
    // Nothing but the two outputs is left in the output directory.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(second)) ++entries, (void)e;
    EXPECT_EQ(entries, 2u);
    fs::remove_all(second);
}

// The check for each member is chosen by its name: .dif binds as an image, .dfn as a font, the
// words are compared with their source, and whatever remains must be a palette. A new kind of
// member needs its own branch here.
TEST(Forge, ArchiveHoldsEveryMemberTheShowLoadsAndEachBinds) {
    ASSERT_TRUE(forged().ok);
    auto members = load_members(forged().dir / "zorbalux.rpk");
    EXPECT_EQ(members.size(), 17u);   // thirteen pictures, two fonts, the palette, the words
    EXPECT_EQ(members.size(), static_cast<size_t>(show_member_count));
    for (int i = 0; i < show_member_count; ++i) {
        const char* name = show_members[i].name;
        // This has to come before the lookup below, because operator[] would quietly insert an
        // empty member for a missing name.
        ASSERT_TRUE(members.count(name)) << name << " missing";
        std::vector<uint8_t>& bytes = members[name].bytes;
        const std::string n = name;
        if (n.find(".dif") != std::string::npos) {
            const ImageRecord* image = image_bind(bytes.data(), bytes.size());
            ASSERT_NE(image, nullptr) << name;
            EXPECT_EQ(image->bytes_per_pixel, 2) << name;
            image_release(bytes.data());
        } else if (n.find(".dfn") != std::string::npos) {
            FontRecord font{};
            ASSERT_EQ(font_bind(&font, bytes.data(), bytes.size()), 0) << name;
            EXPECT_GT(font_height(&font), 10) << name;
            // The captions and lyrics are upper and lower case letters and digits.
            for (const char* c = "AZaz09 !"; *c != 0; ++c) EXPECT_GT(font.widths[uint8_t(*c)], 0) << name << " " << *c;
        } else if (n == words_member_name) {
            EXPECT_TRUE(bytes == read_bytes(content_dir() + "/words.txt"));
        } else {
            // A palette is 256 entries of three bytes, 768 in all, each level in 0 to 63. ASSERT
            // stops at the first bad level instead of reporting hundreds.
            ASSERT_EQ(bytes.size(), 768u);
            for (uint8_t level : bytes) ASSERT_LE(level, 63);
        }
    }
}

struct Size {
    uint32_t width, height;
};

// A picture that does not bind gives 0 x 0, which fails the lower bound or exact width that each
// caller checks.
Size picture_size(std::map<std::string, Member>& members, const std::string& name) {
    std::vector<uint8_t>& bytes = members[name].bytes;
    const ImageRecord* image = image_bind(bytes.data(), bytes.size());
    if (image == nullptr) return {0, 0};
    // The sizes are copied out while the record is still bound; after image_release it must not be
    // read.
    const Size s{image->width, image->height};
    image_release(bytes.data());
    return s;
}

TEST(Forge, PicturesHaveTheSizesTheScenesAssume) {
    ASSERT_TRUE(forged().ok);
    auto members = load_members(forged().dir / "zorbalux.rpk");
    const Size mago = picture_size(members, "mago5.dif");
    EXPECT_GE(mago.width, 150u);
    EXPECT_LE(mago.width, 200u);
    EXPECT_GE(mago.height, 150u);
    EXPECT_LE(mago.height, 200u);
    const Size logo = picture_size(members, "logo5.dif");
    EXPECT_GE(logo.width, 200u);
    EXPECT_LE(logo.width, 280u);
    EXPECT_GE(logo.height, 80u);
    EXPECT_LE(logo.height, 140u);
    const Size eyes = picture_size(members, "misojos3.dif");
    EXPECT_EQ(eyes.width, 320u);
    // The scene shows the first 160 rows of the eyes, so a taller picture is fine but a shorter
    // one is not.
    EXPECT_GE(eyes.height, 160u);
    for (const char* name : {"delfin1.dif", "delfin2.dif"}) {
        const Size d = picture_size(members, name);
        EXPECT_GE(d.width, 60u) << name;
        EXPECT_LE(d.width, 110u) << name;
    }
    // Every word stays on the 320 x 200 frame at its place.
    const struct {
        // These places are written out here, not read from placement_table, so they do not follow
        // a change made there. A word at (180, 90) may be at most 140 x 110.
        const char* name;
        uint32_t x, y;
    } placement[] = {{"iwant1.dif", 170, 40}, {"iwant2.dif", 50, 70},  {"iwant3.dif", 100, 160},
                     {"iwant4.dif", 180, 90}, {"what1.dif", 40, 40},   {"what2.dif", 170, 70},
                     {"what3.dif", 140, 140}, {"what4.dif", 100, 100}};
    for (const auto& p : placement) {
        const Size w = picture_size(members, p.name);
        // A picture that failed to bind would pass both upper bounds below, so an empty size is
        // caught first.
        EXPECT_GT(w.width * w.height, 0u) << p.name;
        EXPECT_LE(p.x + w.width, 320u) << p.name;
        EXPECT_LE(p.y + w.height, 200u) << p.name;
    }
}

TEST(Forge, StaticPaletteIsAColdGreyRampUpToLevel95) {
    ASSERT_TRUE(forged().ok);
    auto members = load_members(forged().dir / "zorbalux.rpk");
    const std::vector<uint8_t>& pal = members["tv.pal"].bytes;
    // Must be an ASSERT: the loop below reads up to index 255 * 3 + 2 = 767.
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(pal[0] + pal[1] + pal[2], 0);
    // Index 285 is the red byte of entry 95. The loop below holds blue to at least red there, so
    // blue reaches 52 as well.
    EXPECT_GE(pal[95 * 3], 52);   // near white at the top of the noise
    // Starts below any possible sum so that the black entry 0 passes. Equal neighbours are
    // allowed; only a fall in brightness fails.
    int previous = -1;
    for (int i = 0; i < 256; ++i) {
        const int r = pal[i * 3], g = pal[i * 3 + 1], b = pal[i * 3 + 2];
        const int sum = r + g + b;
        EXPECT_GE(sum, previous) << "entry " << i;
        previous = sum;
        if (i > 8 && i <= 95) {
            EXPECT_GE(b, r) << "entry " << i << " is not cold";
            EXPECT_LE(b - r, 8) << "entry " << i << " is not grey";
        }
    }
}

// Breaks one recipe in a copy of the content and forges over a folder that already holds an
// archive. The run must fail, name the file and line at fault, and leave the folder as it was.
TEST(Forge, FailureKeepsThePreviousOutputsAndLeavesNoPartialFiles) {
    const fs::path content = scratch("bad_content");
    fs::copy(content_dir(), content, fs::copy_options::recursive);
    // A recipe broken at its third line.
    std::ofstream(content / "pictures" / "what2.recipe") << "size 84 44\nkey soft\nellipse 10 10 -3 4\n";
    const fs::path out = scratch("bad_out");
    std::ofstream(out / "zorbalux.rpk") << "previous archive";
    const std::string command = tool("forge") + " --content " + content.string() + " --out " + out.string();
    // The log lies beside the output folder, not in it, because the listing below must find the
    // old archive and nothing else. The process id keeps parallel runs apart.
    const std::string log = (out.parent_path() / ("zl_content_log_" + std::to_string(::getpid()))).string();
    // std::system returns a wait status, not the plain exit code, so it is only compared with
    // zero.
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    EXPECT_NE(status, 0);
    const auto message = read_bytes(log);
    EXPECT_NE(std::string(message.begin(), message.end()).find("what2.recipe:3:"), std::string::npos);
    const auto kept = read_bytes(out / "zorbalux.rpk");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous archive");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"zorbalux.rpk"});
    fs::remove_all(content);
    fs::remove_all(out);
    fs::remove(log);
}

TEST(Forge, TimingSheetListsEveryOrderWithWhatItsSceneShows) {
    const fs::path out = scratch("timing");
    const fs::path sheet = out / "timing_sheet.txt";
    ASSERT_EQ(run(tool("forge") + " --content " + content_dir() + " --out " + out.string() + " --timing " +
                  sheet.string()),
              0);
    const auto bytes = read_bytes(sheet);
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::map<int, std::string> orders;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        int order = -1, rows = 0;
        double start = 0, seconds = 0;
        // Lines that do not begin with four numbers, such as headings, fail to parse and are
        // skipped.
        if (fields >> order >> rows >> start >> seconds) orders[order] = line;
    }
    ASSERT_GE(orders.size(), 13u);
    // The map is sorted, so with orders counted from 0 the last key plus one equals the size only
    // when there are no gaps: 13 orders must end at 12.
    EXPECT_EQ(orders.rbegin()->first + 1, int(orders.size()));
    EXPECT_NE(orders[0].find("static"), std::string::npos) << orders[0];
    EXPECT_NE(orders[4].find("at rest"), std::string::npos) << orders[4];
    EXPECT_NE(orders[8].find("black"), std::string::npos) << orders[8];
    EXPECT_NE(orders[12].find("lyric"), std::string::npos) << orders[12];
    // --timing without a path after it must be refused.
    EXPECT_NE(run(tool("forge") + " --content " + content_dir() + " --out " + out.string() + " --timing"), 0);
    fs::remove_all(out);
}

TEST(Forge, BadCommandLinesFail) {
    EXPECT_EQ(run(tool("forge") + " --help"), 0);
    EXPECT_NE(run(tool("forge")), 0);
    // Here only the content folder is wrong; in the next line only the output folder is.
    EXPECT_NE(run(tool("forge") + " --content /nonexistent --out /tmp"), 0);
    EXPECT_NE(run(tool("forge") + " --content " + content_dir() + " --out /nonexistent/dir"), 0);
    EXPECT_NE(run(tool("forge") + " --bogus"), 0);
}

}  // namespace
