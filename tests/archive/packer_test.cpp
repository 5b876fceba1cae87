// The packer and lister: collection from directories and list files, the
// method trials and their lines, failed adds, listing and extraction.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "archive_fixtures.h"
#include "formats/codecs.h"
#include "formats/packer.h"
#include "framework/framework.h"

namespace {

// Exercises packing, listing and extraction on real files and compares returned messages, printed
// text and bytes on disk. The fixture gives each of its tests an empty current directory, so
// collection, archives and extraction can use relative paths. A typical test writes sources,
// collects them into files, packs them into an archive, reopens that through handle and checks the
// entries or what extraction leaves behind. Calls that print go through captured, which returns
// what they wrote to stdout; gtest allows one stdout capture at a time, so calls to it must not be
// nested.
std::string captured(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Runs in a fresh temporary directory, made the current one.
class Packer : public ::testing::Test {
protected:
    std::string dir = make_temp_dir("packer");
    // Taken while the fixture is constructed, before SetUp changes directory, so it is the
    // absolute path the process started the test in.
    std::string previous = std::filesystem::current_path().string();
    RecordList files;
    // TearDown closes this whatever the test did with it, so archive_close has to accept a handle
    // that was never opened and one that the test closed already.
    ArchiveHandle handle;
    void SetUp() override { std::filesystem::current_path(dir); }
    // The old current directory comes back before the tree is removed, so the process does not
    // stand in a directory being deleted. It also covers a test that a failed ASSERT left inside
    // one of its subdirectories.
    void TearDown() override
    {
        collect_release(&files);
        archive_close(&handle);
        std::filesystem::current_path(previous);
        remove_tree(dir);
    }
    // Returns the list's own entries in list order, not copies. Take a new vector after the list
    // has been released and filled again. An ArchiveHandle can be passed too, as it converts to a
    // RecordList.
    std::vector<ArchiveEntry*> entries(RecordList* list)
    {
        std::vector<ArchiveEntry*> out;
        for (RecordNode* n = list->head; n != nullptr; n = n->next) out.push_back(static_cast<ArchiveEntry*>(n->data));
        return out;
    }
};

TEST(SizeText, FitsTheFieldWithKAndM)
{
    struct Case {
        uint32_t value;
        int width;
        const char* expected;
    };
    // Values are cut, not rounded, and move to the next unit when digits and suffix no longer fit
    // the width. 100000 / 1024 is 97.7 and gives 97k; 10239999 is still 9999k, but one more byte
    // would need 10000k, six characters, so it becomes 9M. The last case asks for more width than
    // the result gets.
    const Case cases[] = {{99999, 5, "99999"},    {100000, 5, "  97k"},     {10239999, 5, "9999k"},
                          {10240000, 5, "   9M"}, {0, 5, "    0"},        {0xFFFFFFFFu, 5, "4095M"},
                          {1234, 20, "           1234"}};
    for (const Case& c : cases) EXPECT_STREQ(size_text(c.value, c.width), c.expected) << c.value;
}

TEST(ListLine, ColumnsByteForByte)
{
    ArchiveEntry entry{};
    char name[] = "logo.dif", path[] = "pics\\";
    entry.name = name;
    entry.path = path;
    entry.unpacked_size = 1000;
    entry.packed_size = 452;
    entry.method = 2;
    // The name column is 40 wide: 13 characters of path and name, then 27 blanks.
    const std::string field = "pics\\logo.dif" + std::string(27, ' ');
    EXPECT_EQ(captured([&] { list_line(&entry, 0); }), field + "  1000   452 LZW  45.2%\n");
    entry.method = 9;
    entry.unpacked_size = 200000;
    // With 1 as the second argument the line starts with a carriage return and has no line end, so
    // the next one can overwrite it. 200000 / 1024 gives 195k, 452 of 200000 bytes is 0.2%, and
    // method 9, which has no name, prints as Unk.
    EXPECT_EQ(captured([&] { list_line(&entry, 1); }), "\r" + field + "  195k   452 Unk   0.2%");
    ArchiveHandle empty;
    EXPECT_EQ(captured([&] { archive_list(&empty); }), "------------File--------------------------Size-PSize-Mtd-Ratio-\n");
    char evil[] = "\x1b]0;owned\x07\x1b[2J.dif";   // names reach the terminal escaped
    entry.name = evil;
    entry.method = 0;
    // Control bytes appear in caret form, ESC as ^[ and BEL as ^G. The padding counts the escaped
    // text: 26 characters here, so 14 blanks keep the size columns in place.
    const std::string escaped = "pics\\^[]0;owned^G^[[2J.dif";
    EXPECT_EQ(captured([&] { list_line(&entry, 0); }), escaped + std::string(40 - escaped.size(), ' ') + "  195k   452 No    0.2%\n");
}

TEST(InsertRemoveDir, EditsTheLastComponent)
{
    struct Case {
        const char* before;
        const char* inserted;   // after insert_dir(.., "sub")
        const char* removed;    // remove_dir of before
    };
    // The last component is what follows the last backslash and may be empty: "a\" becomes
    // "a\sub\" on insertion and "" on removal. Where no directory name stands before it, as in
    // "logo.dif" or "\x", removal changes nothing.
    const Case cases[] = {
        {"pics\\logo.dif", "pics\\sub\\logo.dif", "logo.dif"},
        {"pics\\sub\\logo.dif", "pics\\sub\\sub\\logo.dif", "pics\\logo.dif"},
        {"", "sub\\", ""},
        {"logo.dif", "sub\\logo.dif", "logo.dif"},
        {"sub\\logo.dif", "sub\\sub\\logo.dif", "logo.dif"},
        {"a\\", "a\\sub\\", ""},
        {"\\x", "\\sub\\x", "\\x"},
    };
    for (const Case& c : cases) {
        // Both functions edit the text in place, so the buffer needs room for the inserted name
        // and its backslash.
        char text[64];
        std::strcpy(text, c.before);
        EXPECT_STREQ(insert_dir(text, "sub"), c.inserted);
        // Works on the text insert_dir has just changed, so this checks that removal undoes
        // insertion.
        EXPECT_STREQ(remove_dir(text), c.before);
        std::strcpy(text, c.before);
        EXPECT_STREQ(remove_dir(text), c.removed);
    }
}

TEST_F(Packer, CollectRecursesWithStoredPaths)
{
    std::filesystem::create_directories("a/B");
    write_file("a/B/Deep.DIF", noise(40, 1));
    write_file("a/mid.dif", noise(31, 2));
    write_file("z_root.dif", noise(32, 3));
    write_file("b_root.pal", {});
    // A null pattern with recursion on takes the whole current directory. Method 7 is outside the
    // known range, and the entries come out with 4, the setting that tries each method.
    ASSERT_EQ(collect_files(&files, nullptr, 1, 7), nullptr);
    auto e = entries(&files);
    ASSERT_EQ(e.size(), 4u);
    struct Want {
        const char* name;
        const char* path;
        const char* full_path;
        int method;
        uint32_t size;
    };
    // Subdirectories come before the files beside them, and files are in name order. Stored names
    // and paths are lower case with backslashes, while full_path keeps the spelling on disk so the
    // file can be opened. The 31-byte file gets method 0 and the 32-byte one keeps 4, which pins
    // the size below which packing is not tried.
    const Want want[] = {{"deep.dif", "a\\b\\", "a/B/Deep.DIF", 4, 40},
                         {"mid.dif", "a\\", "a/mid.dif", 0, 31},
                         {"b_root.pal", "", "b_root.pal", 0, 0},
                         {"z_root.dif", "", "z_root.dif", 4, 32}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(e[i]->name, want[i].name);
        EXPECT_STREQ(e[i]->path, want[i].path);
        EXPECT_STREQ(e[i]->full_path, want[i].full_path);
        EXPECT_EQ(e[i]->method, want[i].method);
        EXPECT_EQ(e[i]->unpacked_size, want[i].size);
        // The length counts the terminating zero, so "deep.dif" has 9.
        EXPECT_EQ(e[i]->name_length, std::strlen(want[i].name) + 1);
        EXPECT_EQ(e[i]->attributes & 0x20, 0x20);
        EXPECT_NE(e[i]->file_date, 0);
    }
    // collect_files appends to the list, so the earlier entries have to go before the next
    // collection is counted.
    collect_release(&files);
    ASSERT_EQ(collect_files(&files, "a/*.DIF", 0, 2), nullptr);   // wildcards ignore case; no recursion
    e = entries(&files);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_STREQ(e[0]->full_path, "a/mid.dif");
    // A directory given in the pattern is used to find the file but is not stored: path is empty
    // here, where the recursive run stored "a\" for the same file.
    EXPECT_STREQ(e[0]->path, "");
}

TEST_F(Packer, ListFileGivesMethodAndPatternPairs)
{
    write_file("one.dif", noise(100, 1));
    write_file("two.dif", noise(100, 2));
    const std::string long_name = std::string(200, 'n') + ".dif";   // longer than any fixed word buffer
    write_file(long_name, noise(100, 3));
    // The first word is a header returned through first; after it come pairs of method and
    // pattern. "x" is no number and brings a warning, 260 is out of range, and both end up as
    // method 4. The files have 100 bytes, so the rule for small files does not change the method.
    const std::string list = "header\n1 one.dif\nx two.dif\n260 " + long_name;   // no white space at the end
    write_file("files.txt", Bytes(list.begin(), list.end()));
    char first[128];
    testing::internal::CaptureStderr();
    ASSERT_EQ(collect_from_list(&files, "files.txt", first, 0), nullptr);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(first, "header");
    auto e = entries(&files);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0]->method, 1);
    EXPECT_EQ(e[1]->method, 4);
    EXPECT_EQ(e[2]->method, 4);
    EXPECT_EQ(e[2]->full_path, long_name);
    EXPECT_NE(warnings.find("method \"x\" for two.dif is not a number"), std::string::npos) << warnings;
    collect_release(&files);

    struct Bad {
        const char* list;
        const char* message;
    };
    // In the first list one.dif is collected before the pattern without a match stops the reading.
    // In the last, one.dif is taken as the header, so two.dif stands where a method belongs and
    // has no pattern after it.
    const Bad bad[] = {
        {"t 1 one.dif 2 nothing*.dif 1 two.dif\n", "nothing*.dif: No files found!"},
        {"t 1 one.dif 2\n", "2: List file ends with a method and no pattern!"},
        {"one.dif\ntwo.dif\n", "two.dif: List file ends with a method and no pattern!"},   // plain paths
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.list);
        write_file("bad.txt", Bytes(b.list, b.list + std::strlen(b.list)));
        testing::internal::CaptureStderr();
        // The text is compared at once, since a later call may reuse the buffer that holds the
        // message.
        EXPECT_STREQ(collect_from_list(&files, "bad.txt", first, 0), b.message);
        testing::internal::GetCapturedStderr();
        collect_release(&files);
    }
    // EXPECT_EQ on char pointers compares addresses, so this asks for the constant message itself
    // and not for an equal text.
    EXPECT_EQ(collect_from_list(&files, "missing.txt", first, 0), msg_list_not_found);
}

TEST_F(Packer, SmallestMethodTriesAllFourAndPrefersHigherOnTies)
{
    Bytes runs(2000, 0x41);
    write_file("runs.dif", runs);
    Bytes plain(64);   // no runs, no escape byte: RLE ties with storing, the other two are larger
    // 37 is odd, so the 64 products differ modulo 256 and no two neighbouring bytes are equal.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 37);
    write_file("plain.dif", plain);
    ASSERT_EQ(archive_create("t.rpk"), nullptr);
    // Method 4 asks for the trials. The names are collected in order, so the output for plain.dif
    // comes before that for runs.dif.
    ASSERT_EQ(collect_files(&files, "*.dif", 0, 4), nullptr);
    const std::string out = captured([&] { EXPECT_EQ(archive_pack_all("t.rpk", &files, 0), nullptr); });
    // plain.dif: four trial lines in the order 3, 2, 1, 0, then the final line with RLE kept.
    std::string field = "\r";
    field += fit_text("plain.dif", 40, 1);
    field += "    64 ";
    // The RLE trial prints the same text without a line end; the \n is what tells the final line
    // from it. Cutting the output there leaves just the trial lines of plain.dif, each begun by a
    // carriage return.
    const std::string final_line = field + "   64 RLE 100.0%\n";
    ASSERT_NE(out.find(final_line), std::string::npos) << out;
    const std::string trials = out.substr(0, out.find(final_line));
    ASSERT_EQ(std::count(trials.begin(), trials.end(), '\r'), 4) << out;
    size_t at = 0;
    for (const char* method : {" Huf ", " LZW ", " RLE ", " No  "}) {
        // Each search starts where the last method was found, so the names must appear in this
        // order and not merely be present.
        at = trials.find(method, at);
        EXPECT_NE(at, std::string::npos) << method;
    }
    EXPECT_NE(trials.find(field + "   64 RLE 100.0%"), std::string::npos);
    EXPECT_NE(trials.find(field + "   64 No  100.0%"), std::string::npos);
    ASSERT_EQ(archive_open_or_create("t.rpk", &handle, 0, 0), nullptr);
    auto e = entries(&handle);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0]->method, 1);
    EXPECT_EQ(e[1]->method, 1);
    // A run holds at most 255 bytes and takes three bytes packed, so eight runs make 24.
    EXPECT_EQ(e[1]->packed_size, 24u);   // 2000 = 7 x 255 + 215: eight runs
    // Upper case on purpose: the lookup has to find the member stored as runs.dif.
    char name[] = "RUNS.DIF";
    auto* block = static_cast<uint8_t*>(archive_load("t.rpk", &handle, name, 0, 0));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Bytes(block, block + 2000), runs);
}

TEST_F(Packer, FailedAddLeavesTheArchiveAsItWas)
{
    write_file("a.dif", noise(500, 1));
    ASSERT_EQ(archive_create("t.rpk"), nullptr);
    ASSERT_EQ(collect_files(&files, "a.dif", 0, 4), nullptr);
    captured([&] { EXPECT_EQ(archive_pack_all("t.rpk", &files, 0), nullptr); });
    const Bytes before = read_file("t.rpk");

    // A source that vanished after collection: the member before it goes again too.
    collect_release(&files);
    write_file("c.dif", noise(500, 2));
    write_file("d.dif", noise(500, 3));
    ASSERT_EQ(collect_files(&files, "c.dif", 0, 4), nullptr);
    ASSERT_EQ(collect_files(&files, "d.dif", 0, 4), nullptr);
    // Collection has already recorded the file, so the failure comes when packing opens it, after
    // c.dif was added. The archive must then lose c.dif again.
    std::remove("d.dif");
    captured([&] { EXPECT_EQ(archive_pack_all("t.rpk", &files, 0), msg_error_opening); });
    EXPECT_STREQ(static_cast<ArchiveEntry*>(files.cursor->data)->full_path, "d.dif");   // the cursor names it
    EXPECT_EQ(read_file("t.rpk"), before);

    // A file that grew after collection would be stored cut short.
    collect_release(&files);
    ASSERT_EQ(collect_files(&files, "c.dif", 0, 4), nullptr);
    // The entry still says 500 bytes while the file now has 501. Packing notices the difference
    // and reports a read error.
    write_file("c.dif", noise(501, 2));
    captured([&] { EXPECT_EQ(archive_pack_all("t.rpk", &files, 0), msg_error_reading); });
    EXPECT_EQ(read_file("t.rpk"), before);

    // A write that fails part-way: the file size limit stops the second member's data.
    collect_release(&files);
    write_file("big.dif", noise(200000, 3));
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which is the "File too large" in the messages below.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The limit lies 10000 bytes above the present archive: the 500 bytes of c.dif fit, the 200000
    // of big.dif, stored unpacked with method 0, do not. Only the soft limit is lowered, so it can
    // be raised again.
    small.rlim_cur = before.size() + 10000;
    // Messages live in one buffer: keep each as text.
    const auto add = [](const char* archive, const char* const* patterns, int count) {
        const char* message = nullptr;
        captured([&] { message = archive_add_files(archive, patterns, count, 0, 0, 0); });
        return std::string(message != nullptr ? message : "");
    };
    const char* const patterns[] = {"c.dif", "big.dif"};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string old_archive = add("t.rpk", patterns, 2);
    const std::string new_archive = add("new.rpk", patterns, 2);
    // The limit holds for the whole process, so it is lifted before the checks and the later adds
    // write anything.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(old_archive, "t.rpk: Error writing file! (File too large)");
    EXPECT_EQ(new_archive, "new.rpk: Error writing file! (File too large)");
    EXPECT_EQ(read_file("t.rpk"), before);
    EXPECT_FALSE(std::filesystem::exists("new.rpk"));   // the archive this command made goes again
    const char* const unmatched[] = {"c.dif", "zzz*.dif"};
    // The second pattern matches nothing, and c.dif, matched by the first, is not added either.
    EXPECT_EQ(add("t.rpk", unmatched, 2), "zzz*.dif: No files found!");
    EXPECT_EQ(read_file("t.rpk"), before);
    // With a count of 1 only c.dif is added, which shows that the archive still takes members
    // after the failed attempts.
    EXPECT_EQ(add("t.rpk", patterns, 1), "");
    EXPECT_GT(read_file("t.rpk").size(), before.size());
}

TEST_F(Packer, EmptyFilesAreStoredAndReadBack)
{
    write_file("empty.dif", {});
    write_file("next.dif", noise(100, 1));
    const char* const patterns[] = {"*.dif"};
    for (int method : {0, 1, 4}) {
        SCOPED_TRACE(method);
        // Adding to an existing archive would append to it, so each round starts without one. In
        // the first round there is nothing to remove, and the result is ignored.
        std::remove("t.rpk");
        captured([&] { EXPECT_EQ(archive_add_files("t.rpk", patterns, 1, 0, method, 0), nullptr); });
        ASSERT_EQ(archive_open_or_create("t.rpk", &handle, 0, 0), nullptr);
        auto e = entries(&handle);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0]->unpacked_size, 0u);
        EXPECT_EQ(e[0]->packed_size, 1u);   // Huffman's zero byte: a member with data
        // Whichever method was asked for, an empty file is kept as method 3, because its packed
        // form still has one byte.
        EXPECT_EQ(e[0]->method, 3);
        char name[] = "empty.dif";
        void* block = archive_load("t.rpk", &handle, name, 4, 0);
        // A null block means failure, so an empty member must still give a block.
        EXPECT_NE(block, nullptr);
        block_free(block);
        archive_close(&handle);
    }
}

// An archive of the four methods as the packer writes it, with check values.
class Damage : public Packer {
protected:
    Bytes archive;
    void SetUp() override
    {
        Packer::SetUp();
        for (int m = 0; m < 4; ++m) {
            const std::string name = "m" + std::to_string(m) + ".dif";
            write_file(name, picture_like(6000, static_cast<uint32_t>(m)));
            // Each file is collected on its own with its own method, so member m in the archive is
            // named after method m and packed with it. The tests index the entries by method on
            // that ground.
            ASSERT_EQ(collect_files(&files, name.c_str(), 0, m), nullptr);
        }
        ASSERT_EQ(archive_create("t.rpk"), nullptr);
        // An ASSERT inside the lambda leaves only the lambda, not SetUp.
        captured([&] { ASSERT_EQ(archive_pack_all("t.rpk", &files, 0), nullptr); });
        archive = read_file("t.rpk");
        ASSERT_EQ(archive_open_or_create("t.rpk", &handle, 0, 0), nullptr);
        // A check value of 0 stands for none, and damage could then go unnoticed, so the tests
        // need it to be non-zero.
        for (ArchiveEntry* e : entries(&handle)) EXPECT_NE(e->unpacked_crc, 0u);
    }
    // Tests and then extracts the damaged archive: both fail on member m, and nothing is written for it.
    void expect_found(const Bytes& damaged, int m, const char* message = nullptr)
    {
        write_file("bad.rpk", damaged);
        ArchiveHandle bad;
        ASSERT_EQ(archive_open_or_create("bad.rpk", &bad, 0, 0), nullptr);
        for (int write = 0; write < 2; ++write) {
            std::filesystem::create_directory("out");
            std::filesystem::current_path("out");
            const char* result = nullptr;
            captured([&] { result = archive_extract_all("../bad.rpk", &bad, 0, write); });
            ASSERT_NE(result, nullptr);
            if (message != nullptr) {
                EXPECT_EQ(result, message);
            }
            ASSERT_NE(bad.cursor, nullptr);
            EXPECT_EQ(static_cast<ArchiveEntry*>(bad.cursor->data)->name, "m" + std::to_string(m) + ".dif");
            // Without a callback, extraction stops at the first failure. With m = 2, m0.dif and
            // m1.dif are on disk and the damaged member has left no file; a test run writes
            // nothing.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), write ? m : 0);
            std::filesystem::current_path("..");
            std::filesystem::remove_all("out");
        }
        // Told of each failure, the extraction goes on: every other member is written.
        static std::vector<std::string> failed;
        failed.clear();
        std::filesystem::create_directory("out");
        std::filesystem::current_path("out");
        const char* result = nullptr;
        captured([&] {
            result = archive_extract_all("../bad.rpk", &bad, 0, 1,
                                         [](const ArchiveEntry* e, const char*) { failed.push_back(e->name); });
        });
        // The callback lets extraction continue but does not hide the failure: the result is still
        // a message.
        EXPECT_NE(result, nullptr);
        EXPECT_EQ(failed, std::vector<std::string>{"m" + std::to_string(m) + ".dif"});
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);
        EXPECT_FALSE(std::filesystem::exists("m" + std::to_string(m) + ".dif"));
        std::filesystem::current_path("..");
        std::filesystem::remove_all("out");
        archive_close(&bad);
    }
};

TEST_F(Damage, AFlippedByteIsFoundInEveryMethod)
{
    auto e = entries(&handle);
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(e[m]->method, m);
        Bytes damaged = archive;
        // Packed data follows the fixed header, the name and the path. Flipping a bit in its
        // middle leaves the header intact, so the archive still opens and the damage shows when
        // the member is read.
        const uint32_t data = e[m]->header_offset + archive_header_size + e[m]->name_length + e[m]->path_length;
        damaged[data + e[m]->packed_size / 2] ^= 0x04;
        expect_found(damaged, m);
    }
}

TEST_F(Damage, ALoweredSizeIsFound)
{
    ArchiveEntry* lzw = entries(&handle)[2];
    Bytes damaged = archive;
    // 6000 is 0x1770, so taking 1 from the low byte gives 5999 without a borrow from the next
    // byte.
    damaged[lzw->header_offset + 20] -= 1;   // the codec stops one byte early and sees nothing wrong
    expect_found(damaged, 2, msg_crc_mismatch);
}

TEST_F(Packer, ExtractRecreatesStoredPaths)
{
    Bytes archive = signature_bytes();
    // The two members called dup.dif have different paths and so are different files. Directory x
    // exists before extraction, while p and q/r have to be made.
    for (const Bytes& m : {member_bytes("one.dif", "x\\", 0, 0, 3, {1, 2, 3}), member_bytes("dup.dif", "p\\", 0, 0, 1, {1}),
                           member_bytes("dup.dif", "q\\r\\", 0, 0, 1, {2}), member_bytes("root.dif", "", 0, 0, 1, {3})})
        archive.insert(archive.end(), m.begin(), m.end());
    write_file("good.rpk", archive);
    ASSERT_EQ(archive_open_or_create("good.rpk", &handle, 0, 0), nullptr);
    std::filesystem::create_directories("out/x");
    // A user's files whose names look like temporary ones: neither replaced nor followed.
    write_file("outside.dif", {9});
    // The link target is relative to out/x and leads to outside.dif beside out. Writing through
    // the link would change the 9 that is checked at the end.
    std::filesystem::create_symlink("../../outside.dif", "out/x/one.dif.rpk-part");
    write_file("out/root.dif.rpk-XXXXXX", {5});
    std::filesystem::current_path("out");
    const std::string out = captured([&] { EXPECT_EQ(archive_extract_all("../good.rpk", &handle, 0, 1), nullptr); });
    // Without the verbose setting, extraction prints one line end for each of the four members.
    EXPECT_EQ(out, "\n\n\n\n");
    EXPECT_EQ(read_file("x/one.dif"), (Bytes{1, 2, 3}));
    EXPECT_EQ(read_file("p/dup.dif"), (Bytes{1}));
    EXPECT_EQ(read_file("q/r/dup.dif"), (Bytes{2}));
    EXPECT_EQ(read_file("root.dif"), (Bytes{3}));
    EXPECT_TRUE(std::filesystem::is_symlink("x/one.dif.rpk-part"));
    EXPECT_EQ(read_file("root.dif.rpk-XXXXXX"), (Bytes{5}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 5);   // x p q root.dif and the user's file
    std::filesystem::current_path("..");
    EXPECT_EQ(read_file("outside.dif"), (Bytes{9}));
    archive_close(&handle);
}

// A member called like the temporary file of another, extracted before it,
// stays; member times come back from the header.
TEST_F(Packer, ExtractKeepsMembersNamedLikeTemporariesAndRestoresTimes)
{
    Bytes archive = signature_bytes();
    // The DOS format: hour, minute and half seconds in one word, years since 1980, month and day
    // in the other. Here they are 0x69DD and 0x2AE9. Seconds are kept in steps of two, so an even
    // 58 comes back exactly.
    const uint16_t time = (13 << 11) | (14 << 5) | (58 / 2), date = ((2001 - 1980) << 9) | (7 << 5) | 9;
    Bytes part = member_bytes("x.rpk-part", "", 0, 0, 1, {1}), plain = member_bytes("x", "", 0, 0, 1, {2});
    // The header holds time at bytes 30 and 31 and date at 32 and 33, low byte first.
    for (Bytes* m : {&part, &plain}) {
        (*m)[30] = time & 0xFF, (*m)[31] = time >> 8, (*m)[32] = date & 0xFF, (*m)[33] = date >> 8;
        archive.insert(archive.end(), m->begin(), m->end());
    }
    write_file("times.rpk", archive);
    ASSERT_EQ(archive_open_or_create("times.rpk", &handle, 0, 0), nullptr);
    std::filesystem::create_directory("out");
    std::filesystem::current_path("out");
    captured([&] { EXPECT_EQ(archive_extract_all("../times.rpk", &handle, 0, 1), nullptr); });
    EXPECT_EQ(read_file("x.rpk-part"), (Bytes{1}));
    EXPECT_EQ(read_file("x"), (Bytes{2}));
    // Exactly the two members: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
    std::tm want{};
    // struct tm counts years from 1900 and months from 0, so 101 and 6 mean July 2001.
    want.tm_year = 101, want.tm_mon = 6, want.tm_mday = 9, want.tm_hour = 13, want.tm_min = 14, want.tm_sec = 58;
    // -1 lets mktime work out whether daylight saving applied, as the stored time is local time.
    want.tm_isdst = -1;
    struct stat st{};
    ASSERT_EQ(stat("x", &st), 0);
    EXPECT_EQ(st.st_mtime, std::mktime(&want));
    std::filesystem::current_path("..");
    archive_close(&handle);
}

TEST_F(Packer, ExtractRefusesUnsafePlacesAndSecondMembersOfAFile)
{
    struct Case {
        const char* name;
        const char* path;
        const char* message;
    };
    // Each case is the second member, after a good first.dif. Both slash kinds count as
    // separators, so "a/..\" is caught as well. An empty component, a drive letter and Windows
    // device names such as CON, nul.txt or a directory lpt1 are refused on this platform too.
    const Case cases[] = {
        {"../evil.dif", "", msg_unsafe_name},    {"sub/evil.dif", "", msg_unsafe_name},
        {"sub\\evil.dif", "", msg_unsafe_name},  {"", "", msg_unsafe_name},
        {".", "", msg_unsafe_name},              {"..", "", msg_unsafe_name},
        {"evil.dif", "..\\", msg_unsafe_name},   {"evil.dif", "\\", msg_unsafe_name},
        {"evil.dif", "\\tmp\\", msg_unsafe_name}, {"evil.dif", "a\\..\\..\\", msg_unsafe_name},
        {"evil.dif", "a/..\\", msg_unsafe_name},  {"evil.dif", "c:\\", msg_unsafe_name},
        {"evil.dif", "a\\\\", msg_unsafe_name},  {"CON", "", msg_unsafe_name},
        {"nul.txt", "", msg_unsafe_name},        {"evil.dif", "lpt1\\", msg_unsafe_name},
        {"evil.dif", "link\\", msg_unable_to_create},   // a directory link leading outside
        {"first.dif", "", msg_same_target},      // a second member for the same file
        {"evil.dif", "first.dif\\", msg_same_target},   // a member's file as another's directory
        {"evil.dif", "taken\\", msg_unable_to_create},  // a file on the disk where a directory goes
        {"dir", "", msg_unable_to_create},                // a directory on the disk where the file goes
    };
    // Extraction runs two levels down, so a member that climbs out by one or two directories would
    // show up in box or beside it, where the entries are counted below.
    std::filesystem::create_directories("box/sub");
    std::filesystem::create_directory("elsewhere");
    std::filesystem::create_directory_symlink("../../elsewhere", "box/sub/link");
    write_file("box/sub/taken", {1});
    std::filesystem::create_directory("box/sub/dir");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "|" + c.name);
        Bytes damaged = signature_bytes();
        for (const Bytes& m : {member_bytes("first.dif", "", 0, 0, 1, {7}), member_bytes(c.name, c.path, 0, 0, 1, {8})})
            damaged.insert(damaged.end(), m.begin(), m.end());
        write_file("bad.rpk", damaged);
        ASSERT_EQ(archive_open_or_create("bad.rpk", &handle, 0, 0), nullptr);
        std::filesystem::current_path("box/sub");
        captured([&] { EXPECT_EQ(archive_extract_all("../../bad.rpk", &handle, 0, 1), c.message); });
        // The cursor rests on the refused member, the second and last, so a caller can name it.
        EXPECT_EQ(handle.cursor, handle.tail);
        // Refused before anything is written: only link, taken and dir are there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);
        // The good first member is not written either: places are checked for the whole archive
        // before extraction starts writing.
        EXPECT_FALSE(std::filesystem::exists("first.dif"));
        std::filesystem::current_path("../..");
        EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("box"), {}), 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);   // box, elsewhere, bad.rpk
        archive_close(&handle);
        // Testing without writing does not care about the names.
        ASSERT_EQ(archive_open_or_create("bad.rpk", &handle, 0, 0), nullptr);
        captured([&] { EXPECT_EQ(archive_extract_all("bad.rpk", &handle, 0, 0), nullptr); });
        archive_close(&handle);
    }
}

// Verbose extraction that fails on the second member leaves that member's
// progress line open (no line end) for the caller's message.
TEST_F(Packer, VerboseExtractionFailureLeavesTheProgressLineOpen)
{
    Bytes archive = signature_bytes();
    for (const Bytes& m : {member_bytes("good.dif", "", 0, 0, 1, {1}), member_bytes("bad.dif", "", 9, 0, 1, {2})})
        archive.insert(archive.end(), m.begin(), m.end());
    write_file("unknown.rpk", archive);
    ASSERT_EQ(archive_open_or_create("unknown.rpk", &handle, 0, 0), nullptr);
    // Both names are padded to the 40-column field: 8 + 32 and 7 + 33.
    const std::string good = "good.dif" + std::string(32, ' '), bad = "bad.dif" + std::string(33, ' ');
    const char* message = nullptr;
    const std::string out = captured([&] { message = archive_extract_all("unknown.rpk", &handle, 1, 0); });
    EXPECT_EQ(message, msg_unknown_pack_type);
    // "Reading..." ends in a carriage return so that "Depacking..." overwrites it. The line end
    // comes after a member has succeeded, so good.dif has one and bad.dif, with the unknown method
    // 9, does not.
    EXPECT_EQ(out, good + "  Reading...  \r" + good + "  Depacking...\n" + bad + "  Reading...  \r" + bad +
                       "  Depacking...");
    archive_close(&handle);
}

}  // namespace
