// The intro's command line and start-up failures, against the real binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/archive.h"
#include "run_process.h"
#include "scenes/show_members.h"

namespace {

// The start-up failures need a binary that finds no data anywhere.
const std::string binary = intro_without_data();
const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";
const std::string fe = "\xFE";
const std::string hint = fe + " Try /? at commandline for extended ops!\n";

std::string pad67(const std::string& s) { return s + std::string(67 - s.size(), ' ') + "\n"; }

const std::string help_block =
    std::string("\n") + pad67("        <-c>  : Sound card manual configuration") + pad67("        <-m#> : Video mode") +
    pad67("                   3 - Vesa 2.0 320x400x16 TV Mode (default)") +
    pad67("                   0 - Vesa 2.0 320x200x16") +
    pad67("                   5 - Vesa 2.0 320x400x16 Cinamascope") +
    pad67("                   1 - X-Mode Interlaced Fake 320x400x8") +
    pad67("                   2 - X-Mode Non-Interlaced Fake 320x400x8") +
    pad67("        <-r>  : RGB invert") + "\n";

std::string forced_exit(const std::string& message) { return fe + " Forced Exit (2): " + message + "\n"; }

struct CommandLineCase {
    std::vector<std::string> args;
    bool good;
};

}  // namespace

// In an empty directory a good command line prints the hint and then stops at
// the missing module; a bad one prints only the help block.
TEST(CommandLine, HelpBlockOrHintLine) {
    const CommandLineCase cases[] = {
        {{}, true},
        {{"/?"}, false},
        {{"-x"}, false},
        {{"-"}, false},
        {{"/"}, false},
        {{"-M5"}, true},
        {{"/m5"}, true},
        {{"-m5"}, true},
        {{"-m"}, true},
        {{"-m256"}, true},
        {{"-m0"}, true},
        {{"-m1"}, true},
        {{"-m2"}, true},
        {{"-m3"}, true},
        {{"-m4"}, false},
        {{"-m6"}, false},
        {{"-m-3"}, false},
        {{"-m", "5"}, true},
        {{"-cr"}, true},
        {{"-c", "-r"}, true},
        {{"-C", "/R"}, true},
        {{"x", "-q"}, true},    // parsing stops at x
        {{""}, true},           // an empty argument ends the parsing
        {{"", "-q"}, true},
        {{"-q", "-c", "-m3"}, false},   // a bad switch followed by good ones
        {{"-c", "-m7", "-r"}, false},
    };
    std::string dir = make_temp_dir();
    for (const CommandLineCase& c : cases) {
        ProcessResult r = run_process(binary, c.args, dir);
        std::string label;
        for (const std::string& a : c.args) label += "[" + a + "]";
        if (c.good) {
            EXPECT_EQ(r.out, hint + forced_exit("zorbalux.xm not found!")) << label;
        } else {
            EXPECT_EQ(r.out, help_block) << label;
        }
        EXPECT_EQ(r.status, 1) << label;
    }
    std::filesystem::remove_all(dir);
}

TEST(StartUp, ModuleIsCheckedBeforeArchive) {
    std::string dir = make_temp_dir();
    write_file(dir + "/zorbalux.rpk", "RondelPacker2.01\xE1");
    ProcessResult r = run_process(binary, {}, dir);
    EXPECT_EQ(r.out, hint + forced_exit("zorbalux.xm not found!"));
    EXPECT_EQ(r.status, 1);

    std::filesystem::remove(dir + "/zorbalux.rpk");
    write_file(dir + "/zorbalux.xm", "not a module");
    r = run_process(binary, {}, dir);
    EXPECT_EQ(r.out, hint + forced_exit("zorbalux.rpk not found!"));
    EXPECT_EQ(r.status, 1);
    std::filesystem::remove_all(dir);
}

TEST(StartUp, ModuleThePlayerRejects) {
    std::string dir = make_temp_dir();
    write_file(dir + "/zorbalux.xm", "Extended Module: but nothing more");
    write_file(dir + "/zorbalux.rpk", std::string("RondelPacker2.01\xE1\0", 18));
    ProcessResult r = run_process(binary, {}, dir);
    EXPECT_EQ(r.out, hint + fe + " Unable to load zorbalux.xm\n");
    EXPECT_EQ(r.status, 1);
    std::filesystem::remove_all(dir);
}

class StartUpWithModule : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(data_dir + "/zorbalux.xm"))
            GTEST_SKIP() << "the default module is not built";
        dir = make_temp_dir();
        std::filesystem::copy_file(data_dir + "/zorbalux.xm", dir + "/zorbalux.xm");
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(StartUpWithModule, ArchiveThatDoesNotOpen) {
    write_file(dir + "/zorbalux.rpk", "this is not an archive at all");
    ProcessResult r = run_process(binary, {}, dir);
    EXPECT_EQ(r.out, hint + forced_exit("Invalid RPK file"));
    EXPECT_EQ(r.status, 1);
}

// An empty archive: the two frames are allocated (two marks), then the first
// member is missing.
TEST_F(StartUpWithModule, MemberThatDoesNotLoad) {
    write_file(dir + "/zorbalux.rpk", std::string("RondelPacker2.01\xE1\0", 18));
    ProcessResult r = run_process(binary, {}, dir);
    EXPECT_EQ(r.out, hint + fe + " WaiTiNg foR thE liTTle lOaDer: ++" +
                         "\nCould not load file (mago5.dif) or out of memory! That SUCKS!\n" +
                         forced_exit("Load Error!"));
    EXPECT_EQ(r.status, 1);
}

// An archive as full as the tools make one (the show's members and empty
// files up to 4000 members) is read by the intro, which plays to the farewell.
TEST_F(StartUpWithModule, ArchiveOfTheMostMembersTheToolsWriteLoads) {
    if (!std::filesystem::exists(data_dir + "/zorbalux.rpk")) GTEST_SKIP() << "the default archive is not built";
    const std::string rpk = std::string(ZL_BINARY_DIR) + "/bin/rpk";
    std::filesystem::create_directories(dir + "/members/extra");
    ASSERT_EQ(run_process(rpk, {"x", data_dir + "/zorbalux.rpk"}, dir + "/members").status, 0);
    ASSERT_EQ(run_process(rpk, {"a", "../zorbalux.rpk", "*.*"}, dir + "/members").status, 0);
    const int extra = archive_member_limit - show_member_count;
    for (int i = 0; i < extra + 1; ++i) write_file(dir + "/members/extra/e" + std::to_string(i), "");
    // One file too many is refused; without it the archive is full.
    EXPECT_EQ(run_process(rpk, {"a", "zorbalux.rpk", "members/extra/*"}, dir).status, 1);
    std::filesystem::remove(dir + "/members/extra/e0");
    ASSERT_EQ(run_process(rpk, {"a", "zorbalux.rpk", "members/extra/*"}, dir).status, 0);
    ProcessResult r = run_process(binary, {}, dir, {{"ZL_KEYS", "1:01"}});
    EXPECT_EQ(r.out, hint + fe + " WaiTiNg foR thE liTTle lOaDer: " + std::string(20, '+') + "\n" +
                         ".See ya at Vellmar 99!\n");
    EXPECT_EQ(r.status, 0);
}

// The header of a 1.6 MB LZW member named name (9 letters) that declares
// 2 GB, which its packed size could give, with its zero bytes.
std::string oversized_member(const char* name) {
    std::string header(50, '\0');
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
    };
    const uint32_t packed = 1600000;
    header.replace(0, 4, "HEAD");
    put32(4, 10);
    put32(12, 1);
    put32(20, 0x80000000u);
    put32(24, packed);
    header[28] = 2;
    return header + std::string(name, 10) + std::string(1, '\0') + std::string(packed, '\0');
}

// Such a member is refused by the declared size before its block is
// obtained: a picture, and the words file, which is read the same way.
TEST_F(StartUpWithModule, MemberDeclaringMoreThanAShowMemberIsRefused) {
    write_file(dir + "/zorbalux.rpk", std::string("RondelPacker2.01\xE1\0", 18) + oversized_member("mago5.dif"));
    ProcessResult r = run_process(binary, {}, dir);
    EXPECT_EQ(r.out, hint + fe + " WaiTiNg foR thE liTTle lOaDer: ++" +
                         "\nmago5.dif declares 2147483648 bytes; a member of the show holds at most 33554432\n" +
                         forced_exit("Load Error!"));
    EXPECT_EQ(r.status, 1);

    if (!std::filesystem::exists(data_dir + "/zorbalux.rpk")) GTEST_SKIP() << "the default archive is not built";
    const std::string rpk = std::string(ZL_BINARY_DIR) + "/bin/rpk";
    std::filesystem::create_directories(dir + "/members");
    ASSERT_EQ(run_process(rpk, {"x", data_dir + "/zorbalux.rpk"}, dir + "/members").status, 0);
    ASSERT_TRUE(std::filesystem::remove(dir + "/members/words.txt"));
    std::filesystem::remove(dir + "/zorbalux.rpk");
    ASSERT_EQ(run_process(rpk, {"a", "../zorbalux.rpk", "*.*"}, dir + "/members").status, 0);
    std::ifstream in(dir + "/zorbalux.rpk", std::ios::binary);
    const std::string members((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    write_file(dir + "/zorbalux.rpk", members + oversized_member("words.txt"));
    r = run_process(binary, {}, dir);
    EXPECT_EQ(r.out, hint + fe + " WaiTiNg foR thE liTTle lOaDer: " + std::string(20, '+') +
                         "\nwords.txt declares 2147483648 bytes; a member of the show holds at most 33554432\n" +
                         forced_exit("Load Error!"));
    EXPECT_EQ(r.status, 1);
}

// The palette is read as 768 bytes: a tv.pal of any other size is a load
// error after the members before it (two frames, a picture, two fonts), with
// and without -r, before anything reads past its end.
TEST_F(StartUpWithModule, PaletteOfAnyOtherSizeIsALoadError) {
    if (!std::filesystem::exists(data_dir + "/zorbalux.rpk")) GTEST_SKIP() << "the default archive is not built";
    const std::string rpk = std::string(ZL_BINARY_DIR) + "/bin/rpk";
    ASSERT_EQ(run_process(rpk, {"x", data_dir + "/zorbalux.rpk"}, dir).status, 0);
    std::string palette;
    {
        std::ifstream in(dir + "/tv.pal", std::ios::binary);
        palette.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(palette.size(), 768u);
    for (size_t size : {size_t(767), size_t(769), size_t(3)}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-r"}}) {
            const std::string label = std::to_string(size) + (args.empty() ? "" : " -r");
            std::string bytes = palette;
            bytes.resize(size, '\x3F');
            write_file(dir + "/tv.pal", bytes);
            std::filesystem::remove(dir + "/zorbalux.rpk");
            ASSERT_EQ(run_process(rpk, {"a", "zorbalux.rpk", "-m0", "mago5.dif", "novela.dfn", "font22.dfn", "tv.pal"}, dir)
                          .status,
                      0)
                << label;
            ProcessResult r = run_process(binary, args, dir);
            EXPECT_EQ(r.out, hint + fe + " WaiTiNg foR thE liTTle lOaDer: +++++" +
                                 "\nCould not load file (tv.pal) or out of memory! That SUCKS!\n" +
                                 forced_exit("Load Error!"))
                << label;
            EXPECT_EQ(r.status, 1) << label;
        }
    }
}

// The whole show as a process on the headless host: Escape after ten seconds
// of virtual time, the closing scene, the farewell, status 0.
TEST(WholeRun, EscapeEndsTheShowWithTheFarewell) {
    if (!std::filesystem::exists(data_dir + "/zorbalux.rpk") ||
        !std::filesystem::exists(data_dir + "/zorbalux.xm"))
        GTEST_SKIP() << "the default content is not built";
    const char* const modes[] = {"-m3", "-m0", "-m1", "-m2", "-m5"};
    for (const char* mode : modes) {
        ProcessResult r = run_process(binary, {mode}, data_dir, {{"ZL_KEYS", "10:01"}});
        EXPECT_EQ(r.err, "") << mode;
        EXPECT_EQ(r.out, hint + fe + " WaiTiNg foR thE liTTle lOaDer: " + std::string(20, '+') + "\n" +
                             ".See ya at Vellmar 99!\n")
            << mode;
        EXPECT_EQ(r.status, 0) << mode;
    }
}

// Started from a directory without the data, the intro plays the data that
// lies beside the program; without data anywhere, the forced-exit line stays
// as it is on standard output and standard error tells where it looked.
TEST(DataSearch, BesideTheProgramOrANoteOfThePlacesLookedIn) {
    if (!std::filesystem::exists(data_dir + "/zorbalux.rpk") ||
        !std::filesystem::exists(data_dir + "/zorbalux.xm"))
        GTEST_SKIP() << "the default content is not built";
    const std::string elsewhere = make_temp_dir();
    ProcessResult r = run_process(data_dir + "/zorbalux", {}, elsewhere, {{"ZL_KEYS", "2:01"}});
    EXPECT_EQ(r.out, hint + fe + " WaiTiNg foR thE liTTle lOaDer: " + std::string(20, '+') + "\n" +
                         ".See ya at Vellmar 99!\n");
    EXPECT_EQ(r.status, 0);

    write_file(elsewhere + "/zorbalux.xm", "a module only");
    r = run_process(binary, {}, elsewhere);
    EXPECT_EQ(r.out, hint + forced_exit("zorbalux.rpk not found!"));
    EXPECT_EQ(r.status, 1);
    const std::string bin_dir = std::filesystem::path(binary).parent_path().string();
    EXPECT_EQ(r.err.rfind("zorbalux: the show's data (zorbalux.xm and zorbalux.rpk) was looked for in:\n", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("  " + std::filesystem::canonical(elsewhere).string() +
                         " (the current directory): missing zorbalux.rpk\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  " + bin_dir + " (beside the program): missing zorbalux.xm and zorbalux.rpk\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/share/zorbalux (the installation's data directory): missing "), std::string::npos) << r.err;

    // A bad command line prints the help block and looks for nothing.
    r = run_process(binary, {"-x"}, elsewhere);
    EXPECT_EQ(r.err, "");
    std::filesystem::remove_all(elsewhere);
}
