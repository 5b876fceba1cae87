// forge --new: a copy of the default content's sources that builds to the
// very bytes of the default content, and never written over a folder in use.
#include <gtest/gtest.h>

#include "own_content.h"

using namespace content_test;

namespace {

TEST(StarterKit, BuildsToTheDefaultContentsBytes) {
    const fs::path root = scratch("starter_kit");
    const ToolRun made = run_kept(tool("forge") + " --new " + (root / "kit").string());
    ASSERT_EQ(made.status, 0) << made.out;
    // Every source of the default content is there, the same.
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(content_dir())) {
        if (!e.is_regular_file()) continue;
        ++files;
        const fs::path relative = fs::relative(e.path(), content_dir());
        EXPECT_TRUE(read_bytes(root / "kit" / relative) == read_bytes(e.path())) << relative;
    }
    EXPECT_GT(files, 17u);
    ASSERT_EQ(forge(root / "kit", root / "from_kit").status, 0);
    ASSERT_EQ(forge(content_dir(), root / "default").status, 0);
    for (const char* name : {"zorbalux.rpk", "zorbalux.xm"})
        EXPECT_TRUE(read_bytes(root / "from_kit" / name) == read_bytes(root / "default" / name)) << name;
    fs::remove_all(root);
}

TEST(StarterKit, LeavesAFolderInUseAlone) {
    const fs::path root = scratch("starter_kit_used");
    fs::create_directories(root / "mine");
    write_text(root / "mine" / "words.txt", "my own words\n");
    const ToolRun r = run_kept(tool("forge") + " --new " + (root / "mine").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("already exists"), std::string::npos) << r.out;
    EXPECT_EQ(entries_in(root / "mine"), 1u);
    EXPECT_EQ(entries_in(root), 1u) << "a staging folder was left behind";
    // An empty folder is taken.
    fs::create_directories(root / "empty");
    EXPECT_EQ(run_kept(tool("forge") + " --new " + (root / "empty").string()).status, 0);
    EXPECT_TRUE(fs::exists(root / "empty" / "words.txt"));
    EXPECT_EQ(run_kept(tool("forge") + " --new " + (root / "x").string() + " --content " + content_dir()).status, 2);
    fs::remove_all(root);
}

}  // namespace
