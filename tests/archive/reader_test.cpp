// The archive reader on crafted files: every message, lookups, member
// loading, the verbose lines, fit_text and the record list's cursor rules.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "archive_fixtures.h"
#include "formats/archive.h"
#include "formats/codecs.h"
#include "framework/framework.h"

namespace {

// Each test gets its own temporary directory, archive path and handle. The usual course is to
// write crafted bytes to path, open them into handle, then look at the entries in its list or load
// members through them.
class Reader : public ::testing::Test {
protected:
    // dir has to be declared ahead of path, since members are initialised in declaration order and
    // path is built from dir.
    std::string dir = make_temp_dir("reader");
    std::string path = dir + "/test.rpk";
    ArchiveHandle handle;
    // Runs after a failed ASSERT too, so a test may stop half way without leaving its entries or
    // directory behind. A test that has closed the handle itself can still pass through here, as
    // closing an empty one does nothing.
    void TearDown() override
    {
        archive_close(&handle);
        remove_tree(dir);
    }
    // Joins the signature and the members exactly as given, with no checking, so a damaged member
    // lands in the file unchanged.
    Bytes archive_of(std::initializer_list<Bytes> members)
    {
        Bytes bytes = signature_bytes();
        for (const Bytes& m : members) bytes.insert(bytes.end(), m.begin(), m.end());
        return bytes;
    }
    // archive_load lowers the name in the caller's buffer, which a string literal does not allow,
    // hence the copy. Names longer than 63 characters would be cut.
    void* load(const char* name, int verbose = 0)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s", name);
        return archive_load(path.c_str(), &handle, text, 0, static_cast<uint8_t>(verbose));
    }
};

// Damage behind a good member does not discard that member: the open fails with a message, yet the
// list keeps the entries read up to that point, which is why some failing cases expect a count of
// 1.
TEST_F(Reader, OpeningReportsEachKindOfDamage)
{
    // The size is passed separately from the data, so a header can declare more bytes than the
    // member really has.
    const Bytes good = member_bytes("a.dif", "", 0, 0, 3, {1, 2, 3});
    Bytes bad_tag = member_bytes("b.dif", "", 0, 0, 1, {9});
    bad_tag[3] = 'X';
    Bytes long_name = member_bytes("c.dif", "", 0, 0, 1, {9});
    // With bytes 4 and 7 as the lowest and highest of a little-endian length, this gives
    // 0x7F0000FF. It stays positive as a signed 32-bit number, so only a comparison with the
    // file's size can reject it.
    long_name[4] = 0xFF;   // name_length far beyond the file
    long_name[7] = 0x7F;
    // The header declares 10 data bytes and the file ends after 9, the smallest possible shortage.
    Bytes truncated_data = member_bytes("d.dif", "", 0, 0, 10, Bytes(10, 7));
    truncated_data.resize(truncated_data.size() - 1);
    // One byte short of the 18-byte signature is told apart from a wrong one: 17 correct bytes
    // count as a file cut off, while the same 17 followed by 'x' are no archive at all.
    Bytes seventeen = signature_bytes();
    seventeen.pop_back();
    Bytes seventeen_plus = seventeen;
    seventeen_plus.push_back('x');
    Bytes wrong = signature_bytes();
    wrong[0] = 'r';
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
        int entries;
    };
    const Case cases[] = {
        {"signature only", signature_bytes(), nullptr, 0},
        {"one member", archive_of({good}), nullptr, 1},
        {"17 signature bytes", seventeen, msg_corrupt_eof, 0},
        {"17 bytes and a non-zero byte", seventeen_plus, msg_invalid_rpk, 0},
        {"wrong signature", wrong, msg_invalid_rpk, 0},
        {"empty file", {}, msg_invalid_rpk, 0},
        {"bad tag after a member", archive_of({good, bad_tag}), msg_corrupt, 1},
        {"short header", archive_of({good, Bytes(good.begin(), good.begin() + 30)}), msg_corrupt, 1},
        {"name beyond the file", archive_of({long_name}), msg_corrupt, 0},
        {"data beyond the file", archive_of({good, truncated_data}), msg_corrupt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, c.file);
        // Both sides are C strings, so EXPECT_EQ compares addresses: the reader has to return the
        // msg_ constant itself, not a copy of its text. A null pointer means success.
        EXPECT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 0), c.message);
        EXPECT_EQ(list_count(&handle), c.entries);
        // Empties the list between cases, so each count belongs to one file alone.
        archive_close(&handle);
    }
    EXPECT_EQ(archive_open_or_create((dir + "/missing.rpk").c_str(), &handle, 0, 0), msg_rpk_not_found);
    EXPECT_EQ(archive_create((dir + "/no/such/dir.rpk").c_str()), msg_unable_to_open);
}

// The third argument of archive_open_or_create allows a missing file to be created and the fourth
// turns on the console lines. The whole output is compared, so spacing and line ends count as
// well.
TEST_F(Reader, VerboseLines)
{
    write_file(path, signature_bytes());
    testing::internal::CaptureStdout();
    EXPECT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 1), nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Checking Files into " + path + "...Total 0 Files\n");

    write_file(path, {'x'});
    testing::internal::CaptureStdout();
    EXPECT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 1), msg_invalid_rpk);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Checking Files into " + path + "...Error(s) Found!\n\n");

    const std::string fresh = dir + "/new.rpk";
    testing::internal::CaptureStdout();
    // Creating prints its own line in place of the checking line and total. The new file holds the
    // signature and nothing else, and the handle stays without entries.
    EXPECT_EQ(archive_open_or_create(fresh.c_str(), &handle, 1, 1), nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating file " + fresh + "\n");
    EXPECT_EQ(read_file(fresh), signature_bytes());
    EXPECT_EQ(handle.head, nullptr);
}

TEST_F(Reader, DirectoryHoldsHeadersInFileOrder)
{
    const Bytes first = member_bytes("one.dif", "pics\\", 0, 0, 3, {1, 2, 3});
    write_file(path, archive_of({first, member_bytes("two.pal", "", 0, 0, 1, {4})}));
    ASSERT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 0), nullptr);
    auto* a = static_cast<ArchiveEntry*>(handle.head->data);
    auto* b = static_cast<ArchiveEntry*>(handle.tail->data);
    EXPECT_STREQ(a->name, "one.dif");
    EXPECT_STREQ(a->path, "pics\\");
    EXPECT_STREQ(a->full_path, "pics\\one.dif");
    // Offsets count from the start of the file, so the first header sits right behind the 18
    // signature bytes. The second follows the whole first member, its data included.
    EXPECT_EQ(a->header_offset, 18u);
    EXPECT_STREQ(b->full_path, "two.pal");
    EXPECT_EQ(b->header_offset, 18u + first.size());
}

TEST_F(Reader, LoadFindsMembersByLoweredNameFirstMatchWins)
{
    // The two members named mago5.dif differ in content and size, so the bytes 1 and 3 checked
    // below can only have come from the first.
    write_file(path, archive_of({member_bytes("mago5.dif", "", 0, 0, 3, {1, 2, 3}),
                                 member_bytes("Upper.dif", "", 0, 0, 1, {4}),
                                 member_bytes("mago5.dif", "x\\", 0, 0, 2, {5, 6})}));
    ASSERT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 0), nullptr);
    // A writable array, because the lowering happens in place and the caller sees the changed name
    // afterwards.
    char name[] = "MAGO5.DIF";
    auto* block = static_cast<uint8_t*>(archive_load(path.c_str(), &handle, name, 0, 0));
    EXPECT_STREQ(name, "mago5.dif");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 3);
    // The block starts on a 256-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
    block_free(block);
    EXPECT_EQ(load("Upper.dif"), nullptr);   // stored capitals never match
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("none.dif", 1), nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "none.dif not found in " + path + "\n");
    archive_close(&handle);
    EXPECT_EQ(handle.head, nullptr);
    // The file is still on disk, but lookups go through the handle's list, which is now empty.
    EXPECT_EQ(load("mago5.dif"), nullptr);
    archive_close(&handle);   // closing an empty handle does nothing
}

TEST_F(Reader, MemberFailuresReturnNothingAndLeaveNoBlock)
{
    // The closing 0xFE is the run marker given in the header, with nothing after it to complete
    // the run.
    Bytes corrupt_rle = member_bytes("rle.dif", "", 1, 0xFE, 10, {0xFE, 0x05, 0x41, 0xFE});   // ends inside a run
    write_file(path, archive_of({member_bytes("stored.dif", "", 0, 0, 4, {9, 8, 7, 6}),
                                 member_bytes("method4.dif", "", 4, 0, 4, {9, 8, 7, 6}),
                                 member_bytes("empty.dif", "", 0, 0, 0, {}),
                                 member_bytes("huge.dif", "", 0, 0, 0x80000000u, {1}),
                                 member_bytes("max.dif", "", 2, 0, 0xFFFFFFFFu, {1}),
                                 corrupt_rle}));
    ASSERT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 0), nullptr);
    // Taken after opening, so the directory's own memory cannot disturb the comparison. Every
    // failing load must bring the count back to this value.
    const int32_t in_use = block_table.bytes_in_use;
    struct Case {
        const char* name;
        const char* message;
    };
    // A member of zero bytes yields the out-of-memory message, not an empty block. The two big
    // sizes sit where arithmetic goes astray: 0x80000000 is the first value a signed 32-bit number
    // cannot hold, and 0xFFFFFFFF becomes 0 when one is added.
    const Case cases[] = {
        {"method4.dif", msg_unknown_pack_type},
        {"empty.dif", msg_out_of_memory},
        {"huge.dif", msg_corrupt},   // sizes one packed byte cannot give
        {"max.dif", msg_corrupt},
        {"rle.dif", msg_rle_corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(load(c.name, 1), nullptr);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Reading...  "), std::string::npos);
        // Compares only the tail, the message's length plus one for the newline, because the
        // progress text comes before it in the same output.
        EXPECT_EQ(out.substr(out.size() - std::strlen(c.message) - 1), std::string(c.message) + "\n");
        EXPECT_EQ(block_table.bytes_in_use, in_use);
    }
    // The same handle still serves a sound member after five failures.
    auto* stored = static_cast<uint8_t*>(load("stored.dif"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Bytes(stored, stored + 4), (Bytes{9, 8, 7, 6}));
    block_free(stored);

    // The handle keeps the directory in memory but not the data: each load goes back to the file
    // by its path, so removing it makes a listed member fail.
    std::remove(path.c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("stored.dif", 1), nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), path + " not found\n");
}

TEST_F(Reader, CheckValueFindsDamageTheCodecCannotSee)
{
    const Bytes data{1, 2, 3, 4};
    const uint32_t crc = 0xB63CFBCDu;   // CRC-32 of 01 02 03 04
    Bytes flipped = data;
    // Turns 3 into 0x13. The length stays 4 and the member is stored unpacked, so nothing but the
    // check value can tell the difference.
    flipped[2] ^= 0x10;
    write_file(path, archive_of({member_bytes("good.dif", "", 0, 0, 4, data, crc),
                                 member_bytes("flipped.dif", "", 0, 0, 4, flipped, crc),
                                 member_bytes("nocheck.dif", "", 0, 0, 4, flipped)}));
    ASSERT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 0), nullptr);
    EXPECT_EQ(static_cast<ArchiveEntry*>(handle.head->data)->unpacked_crc, crc);
    const int32_t in_use = block_table.bytes_in_use;
    auto* good = static_cast<uint8_t*>(load("good.dif"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(Bytes(good, good + 4), data);
    block_free(good);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load("flipped.dif", 1), nullptr);
    std::fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Packed file is corrupt! (CRC)\n"), std::string::npos);
    // Here the data has been read before the check fails, so the block must be given back on this
    // path too.
    EXPECT_EQ(block_table.bytes_in_use, in_use);
    auto* unchecked = static_cast<uint8_t*>(load("nocheck.dif"));   // zero: nothing to check
    ASSERT_NE(unchecked, nullptr);
    EXPECT_EQ(Bytes(unchecked, unchecked + 4), flipped);
    block_free(unchecked);
}

// 72 bytes that declare 2 GB: refused before any block is asked for, in the
// intro's loader and in rpk t, which must not even touch 50 MB.
TEST_F(Reader, ImpossibleSizeFailsBeforeAllocating)
{
    // 0x7FFFFFFF is the largest size that is still positive as a signed 32-bit number, so a test
    // for negative sizes would let it through. One packed byte cannot produce it.
    write_file(path, archive_of({member_bytes("a", "", 0, 0, 0x7FFFFFFFu, {0})}));
    ASSERT_EQ(read_file(path).size(), 72u);
    ASSERT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 0), nullptr);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(load("a"), nullptr);   // the intro's loader
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is a high-water mark, in kilobytes on Linux, so the difference is what the load
    // added to the peak.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024) << "peak resident kilobytes gained";

    // A child's peak counts the pages of the process it was forked from, so rpk
    // runs as a grandchild, started in the background by a shell that ends at
    // once; this process takes it over as subreaper and reads its own peak.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The shell receives program and archive as $0 and $1 and not as part of the script text, so
    // no character in either path needs quoting.
    std::string shell = "/bin/sh", flag = "-c", script = "\"$0\" t \"$1\" > /dev/null 2>&1 &",
                program = ZL_BINARY_DIR "/bin/rpk";
    char* argv[] = {shell.data(), flag.data(), script.data(), program.data(), path.data(), nullptr};
    pid_t starter = 0;
    ASSERT_EQ(posix_spawn(&starter, argv[0], nullptr, nullptr, argv, environ), 0);
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    // Either process may be reaped first. The shell's result is skipped and the loop ends with
    // rpk's status and usage. It also ends when wait4 fails with -1, which the check on ended then
    // reports.
    do ended = wait4(-1, &status, 0, &usage);
    while (ended == starter);
    // Restored ahead of the assertions, since a failing ASSERT leaves the function and the setting
    // would last into later tests.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_GT(ended, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(usage.ru_maxrss, 50 * 1024) << "peak resident kilobytes";
}

TEST_F(Reader, CreatesOnlyWhereNoFileIsNamed)
{
    const std::string link = dir + "/dangling.rpk";
    ASSERT_EQ(symlink((dir + "/nowhere.rpk").c_str(), link.c_str()), 0);
    // Cleared first, so that the ENOENT below is known to come from this call.
    archive_errno = 0;
    EXPECT_EQ(archive_open_or_create(link.c_str(), &handle, 1, 0), msg_unable_to_open);
    EXPECT_EQ(archive_errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere.rpk"));   // the link was not followed to create one
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Creation is allowed here as well, yet an existing empty file is not taken as a place to
    // write a signature.
    write_file(path, {});   // an empty file is no archive, and stays as it is
    EXPECT_EQ(archive_open_or_create(path.c_str(), &handle, 1, 0), msg_invalid_rpk);
    EXPECT_EQ(read_file(path).size(), 0u);
}

TEST_F(Reader, UnpackMemberVerboseProgress)
{
    write_file(path, archive_of({member_bytes("a.dif", "p\\", 0, 0, 1, {1})}));
    ASSERT_EQ(archive_open_or_create(path.c_str(), &handle, 0, 0), nullptr);
    FILE* file = std::fopen(path.c_str(), "rb");
    void* block = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(archive_unpack_member(file, static_cast<ArchiveEntry*>(handle.head->data), 1, &block, 4), nullptr);
    std::fflush(stdout);
    // The name takes a field of 40 characters: 7 for the path and name, 33 spaces. The carriage
    // return puts the second line over the first, and the equal width makes the two line up.
    const std::string field = "p\\a.dif" + std::string(33, ' ');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), field + "  Reading...  \r" + field + "  Depacking...");
    std::fclose(file);
    block_free(block);
}

TEST(FitText, WidthsAndPadding)
{
    const std::string s45 = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";
    struct Case {
        std::string text;
        int n, pad;
        std::string expected;
    };
    // A text is shortened once its length reaches n, not only beyond it: 40 characters in 40
    // become 20 + 3 dots + 17, while 39 stay whole and get one space. With n = 7 the halves are 3
    // and 1, giving abc...j. Without pad a short text keeps its own length.
    const Case cases[] = {
        {s45, 40, 1, s45.substr(0, 20) + "..." + s45.substr(45 - 17)},
        {s45.substr(0, 40), 40, 1, s45.substr(0, 20) + "..." + s45.substr(40 - 17, 17)},
        {s45.substr(0, 39), 40, 1, s45.substr(0, 39) + " "},
        {"short", 40, 0, "short"},
        {"short", 8, 1, "short   "},
        {"abcdefghij", 7, 0, "abc...j"},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_text(c.text.c_str(), c.n, c.pad), c.expected) << c.text << " " << c.n;
}

TEST(PrintableText, EscapesControlsAndStrayBytesOnly)
{
    // Control bytes appear as ^ and the byte with bit 0x40 flipped, so 0x1B gives ^[ and 0x7F
    // gives ^?. Bytes from 0x80 up get M- and are then shown as the byte less 0x80: 0xC3 is M-C,
    // 0xA0 is M- and a space. Well-formed UTF-8 passes unchanged, except for C1 controls.
    const char* cases[][2] = {
        {"plain name.dif", "plain name.dif"},
        {"a\x1b[2Jb", "a^[[2Jb"},
        {"bell\x07\ttab\x7f", "bell^G^Itab^?"},
        {"gr\xc3\xbc\xc3\x9f""e \xe2\x82\xac \xf0\x9f\x90\xac", "gr\xc3\xbc\xc3\x9f""e \xe2\x82\xac \xf0\x9f\x90\xac"},
        {"csi\xc2\x9b""2J", "csiM-BM-^[2J"},   // U+009B, a C1 control
        {"raw\x9b\xff\xc3", "rawM-^[M-^?M-C"},  // not UTF-8
        {"\xed\xa0\x80", "M-mM- M-^@"},          // a surrogate
    };
    for (auto& c : cases) EXPECT_EQ(printable_text(c[0]), c[1]) << c[0];
    // A cut through a character leaves no stray byte behind.
    const std::string wide = std::string(19, 'x') + "\xc3\xbc" + std::string(30, 'y');
    // The text is cut first and escaped afterwards. The first 20 bytes end with 0xC3, half of a
    // two-byte character, which then becomes M-C. Escaping can therefore push the result past the
    // field: here it is 42 characters for a width of 40.
    const std::string shown = fit_shown(wide.c_str(), 40, 1);
    EXPECT_EQ(shown, std::string(19, 'x') + "M-C..." + std::string(17, 'y'));
}

TEST(JoinDirName, KeepsPathUpToLastBackslash)
{
    // Whatever follows the last backslash is dropped, be it a pattern such as *.dif or, with no
    // backslash at all, the entire first argument.
    const char* cases[][3] = {{"pics\\sub\\", "a.dif", "pics\\sub\\a.dif"}, {"", "a.dif", "a.dif"},
                              {"pics\\*.dif", "b.dif", "pics\\b.dif"}, {"nodir", "c", "c"}};
    for (auto& c : cases) {
        // The result is allocated with malloc and belongs to the caller.
        char* joined = join_dir_name(c[0], c[1]);
        EXPECT_STREQ(joined, c[2]);
        std::free(joined);
    }
}

TEST(RecordListTest, CursorFollowsInsertionsAndRemovals)
{
    RecordList list;
    int values[] = {1, 2, 3, 4};
    // Null data is refused with 1 and adds no node; 0 means success. A null position appends at
    // the tail.
    EXPECT_EQ(list_insert(&list, nullptr, nullptr, 4), 1);
    ASSERT_EQ(list_insert(&list, nullptr, &values[0], 4), 0);
    ASSERT_EQ(list_insert(&list, nullptr, &values[2], 4), 0);
    // Appending leaves an unset cursor unset.
    EXPECT_EQ(list.cursor, nullptr);
    list.cursor = list.tail;                              // on 3
    ASSERT_EQ(list_insert(&list, list.cursor, &values[1], 4), 0);
    EXPECT_EQ(*static_cast<int*>(list.cursor->data), 2);  // the new node in front of it
    EXPECT_EQ(list.cursor->next, list.tail);
    // Inserting in front of a node other than the cursor's leaves the cursor where it was, here on
    // 2.
    ASSERT_EQ(list_insert(&list, list.head, &values[3], 4), 0);
    EXPECT_EQ(*static_cast<int*>(list.head->data), 4);   // 4 1 2 3
    list_remove(&list, list.cursor);                      // removing 2 moves on to 3
    EXPECT_EQ(*static_cast<int*>(list.cursor->data), 3);
    // With no next node to move to, the cursor falls back to the previous one, which is also the
    // new tail.
    list_remove(&list, list.cursor);                      // removing the last moves back to 1
    EXPECT_EQ(*static_cast<int*>(list.cursor->data), 1);
    EXPECT_EQ(list.tail, list.cursor);
    EXPECT_EQ(list_count(&list), 2);
    // A null node is accepted, both here with two nodes left and below on the emptied list.
    list_remove(&list, nullptr);
    list_clear(&list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.cursor, nullptr);
    list_remove(&list, nullptr);
}

}  // namespace
