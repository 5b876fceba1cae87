// The words member as the intro reads it: an archive without one (as every
// archive made before it) plays with the built-in words, one with its own
// words says its own farewell, and a damaged one ends the start-up like any
// member that does not load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "run_process.h"

namespace {

namespace fs = std::filesystem;

const std::string bin = std::string(ZL_BINARY_DIR) + "/bin/";
const std::string intro = std::string(ZL_BINARY_DIR) + "/data/zorbalux";
const std::string hint = "\xFE Try /? at commandline for extended ops!\n";
const std::string loader = "\xFE WaiTiNg foR thE liTTle lOaDer: ";

// The default content, forged without its words file, into dir.
void forge_without_words(const std::string& dir) {
    const fs::path content = fs::path(dir) / "content";
    fs::copy(std::string(ZL_SOURCE_DIR) + "/content", content, fs::copy_options::recursive);
    fs::remove(content / "words.txt");
    ASSERT_EQ(run_process(bin + "forge", {"--content", content.string(), "--out", dir}, dir).status, 0);
    fs::remove_all(content);
}

void add_words(const std::string& dir, const std::string& text) {
    write_file(dir + "/words.txt", text);
    const ProcessResult r = run_process(bin + "rpk", {"a", "zorbalux.rpk", "words.txt"}, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    fs::remove(dir + "/words.txt");
}

std::string words_with_farewell(const std::string& farewell) {
    std::ifstream in(std::string(ZL_SOURCE_DIR) + "/content/words.txt");
    std::string text, line;
    while (std::getline(in, line)) text += (line.rfind("farewell", 0) == 0 ? "farewell " + farewell : line) + "\n";
    return text;
}

TEST(WordsMember, OldArchivesOwnWordsAndADamagedMember) {
    if (!fs::exists(intro)) GTEST_SKIP() << "the intro is not built";
    const std::string old_dir = make_temp_dir();
    forge_without_words(old_dir);
    ProcessResult r = run_process(intro, {}, old_dir, {{"ZL_KEYS", "2:01"}});
    EXPECT_EQ(r.out, hint + loader + std::string(20, '+') + "\n.See ya at Vellmar 99!\n");
    EXPECT_EQ(r.status, 0);

    // The words member: no progress mark of its own, its own farewell.
    add_words(old_dir, words_with_farewell("See you at Testfest 27!"));
    r = run_process(intro, {}, old_dir, {{"ZL_KEYS", "2:01"}});
    EXPECT_EQ(r.out, hint + loader + std::string(20, '+') + "\nSee you at Testfest 27!\n");
    EXPECT_EQ(r.status, 0);

    const std::string bad_dir = make_temp_dir();
    forge_without_words(bad_dir);
    add_words(bad_dir, "caption ONLY ONE\n");
    r = run_process(intro, {}, bad_dir, {{"ZL_KEYS", "2:01"}});
    EXPECT_EQ(r.out, hint + loader + std::string(20, '+') +
                         "\nCould not load file (words.txt) or out of memory! That SUCKS!\n"
                         "\xFE Forced Exit (2): Load Error!\n");
    EXPECT_EQ(r.status, 1);
    fs::remove_all(old_dir);
    fs::remove_all(bad_dir);
}

}  // namespace
