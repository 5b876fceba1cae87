/*
 * Packs members held in memory by way of temporary files, because the packer reads its input from
 * disk. Each member is written to a fresh staging directory and entered in a list, the packer
 * turns that list into a temporary archive beside the target, and a rename puts it in place as the
 * last step. An ok flag carries a failure past the remaining steps to the shared cleanup, so the
 * list is released on either outcome. Destructors remove the staging files and restore standard
 * output.
 */
#include "tools/forge/archive_stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/archive.h"
#include "formats/packer.h"
#include "tools/lib/output_file.h"

namespace {

// 1999-06-12 20:00:00 in DOS packed form.
constexpr uint16_t member_date = ((1999 - 1980) << 9) | (6 << 5) | 12;
// The hour sits in the top five bits: 20 << 11 = 40960, which fits 16 bits and leaves minutes and
// seconds zero.
constexpr uint16_t member_time = 20 << 11;

// "out/show.bin" gives "out", a bare "show.bin" gives ".", and "/show.bin" keeps its slash and
// gives "/".
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// Allocated with malloc to match the std::free calls on the failure path. Null means out of
// memory, which the caller tests for all three strings at once.
char* copy_text(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Sends standard output to /dev/null while the packer runs (it prints its
// progress and table lines unconditionally).
struct QuietOutput {
    // -1 means nothing was redirected, and the destructor then leaves standard output alone.
    int saved = -1;
    explicit QuietOutput(bool quiet) {
        if (!quiet) return;
        // Text already buffered must reach the real output before the descriptor is switched.
        std::fflush(stdout);
        const int null_fd = ::open("/dev/null", O_WRONLY);
        if (null_fd < 0) return;
        saved = ::dup(STDOUT_FILENO);
        if (saved >= 0) ::dup2(null_fd, STDOUT_FILENO);
        ::close(null_fd);
    }
    ~QuietOutput() {
        if (saved < 0) return;
        // Flushed while the descriptor still points to /dev/null; after the switch back, the
        // packer's buffered lines would show up on the real output.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
};

// The staging directory and its files, removed again whatever happens.
struct Stage {
    std::string dir;
    std::vector<std::string> files;
    ~Stage() {
        // Files go first, since rmdir removes only an empty directory.
        for (const std::string& f : files) std::remove(f.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
};

}  // namespace

bool write_content_archive(const std::string& path, const std::vector<ContentMember>& members,
                           bool verbose, std::string* error) {
    const std::string out_dir = directory_of(path);
    Stage stage;
    std::string dir_template = out_dir + "/.forge-stage-XXXXXX";
    if (::mkdtemp(dir_template.data()) == nullptr) {
        *error = "cannot create a staging directory in " + out_dir + ": " + std::strerror(errno);
        return false;
    }
    stage.dir = dir_template;

    RecordList list;
    bool ok = true;
    for (const ContentMember& member : members) {
        if (member.bytes.empty()) {
            *error = "member " + member.name + " is empty";
            ok = false;
            break;
        }
        const std::string file = stage.dir + "/" + member.name;
        // Recorded before the write, so that a partly written file is removed too.
        stage.files.push_back(file);
        if (!write_output_file(file, member.bytes, error)) {
            ok = false;
            break;
        }
        ArchiveEntry entry{};
        std::memcpy(entry.tag, "HEAD", 4);
        entry.name = copy_text(member.name);
        entry.path = copy_text("");
        entry.full_path = copy_text(file);
        // Lengths include the terminating zero: a name of 9 characters counts 10, and the empty
        // path counts 1.
        entry.name_length = uint32_t(member.name.size() + 1);
        entry.path_length = 1;
        entry.unpacked_size = entry.packed_size = uint32_t(member.bytes.size());
        // Members under 32 bytes use method 0: 31 bytes take it, 32 bytes go to method_smallest.
        entry.method = member.bytes.size() < 32 ? 0 : method_smallest;
        entry.file_time = member_time;
        entry.file_date = member_date;
        entry.attributes = 0x20;
        if (entry.name == nullptr || entry.path == nullptr || entry.full_path == nullptr ||
            list_insert(&list, nullptr, &entry, sizeof entry) != 0) {
            // The entry did not get into the list, so its strings are freed here; free accepts
            // those that are null.
            std::free(entry.name);
            std::free(entry.path);
            std::free(entry.full_path);
            *error = "out of memory";
            ok = false;
            break;
        }
    }

    // Placed in the target's own directory, which keeps the final rename within one file system.
    std::string partial = path + ".partXXXXXX";
    if (ok) {
        const int fd = ::mkstemp(partial.data());
        if (fd < 0) {
            *error = "cannot create " + path + ": " + std::strerror(errno);
            ok = false;
            // An empty name tells the cleanup at the end that there is no temporary archive to
            // remove.
            partial.clear();
        } else {
            ::close(fd);
        }
    } else {
        partial.clear();
    }
    if (ok) {
        const char* message = archive_create(partial.c_str());
        // Null stands for success here and after packing. The inner block ends the redirection
        // before any error is reported.
        if (message == nullptr) {
            QuietOutput quiet(!verbose);
            message = archive_pack_all(partial.c_str(), &list, 0);
        }
        if (message != nullptr) {
            *error = "cannot pack " + path + ": " + message;
            ok = false;
        }
    }
    collect_release(&list);
    // mkstemp creates the file readable by its owner alone, so the usual mode is set before the
    // rename.
    if (ok && ::chmod(partial.c_str(), 0644) != 0) {
        *error = "cannot set the mode of " + path + ": " + std::strerror(errno);
        ok = false;
    }
    // Up to this point an existing archive at path is untouched, and rename replaces it in a
    // single step.
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok && !partial.empty()) std::remove(partial.c_str());
    return ok;
}
