// Packing collected files and appending them to an archive.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/codecs.h"
#include "formats/crc32.h"
#include "formats/packer.h"
#include "framework/framework.h"
#include "machine/fd_write.h"
#include "machine/dos_files.h"

const char* const msg_error_opening = "Error opening file!";
const char* const msg_error_writing = "Error writing file!";
const char* const msg_no_files = "No files found!";

namespace {

// Reads the whole source file into block; returns a message or null. A file
// that is no longer the size it was collected with cannot be read in full.
const char* read_source(const ArchiveEntry* entry, uint8_t* block)
{
    FILE* source = std::fopen(entry->full_path, "rb");
    if (source == nullptr) {
        archive_errno = errno;
        return msg_error_opening;
    }
    errno = 0;
    bool complete = std::fread(block, 1, entry->unpacked_size, source) == entry->unpacked_size;
    if (complete && std::fgetc(source) != EOF) complete = false;
    archive_errno = std::ferror(source) ? errno : 0;
    std::fclose(source);
    return complete ? nullptr : msg_error_reading;
}

// Cuts the archive back to the size it had before the command.
void restore_archive(FILE** file, const char* archive, long size)
{
    if (*file != nullptr) std::fclose(*file);
    *file = nullptr;
    if (size >= 0) dos_truncate(archive, static_cast<uint32_t>(size));
}

// Packs with method into destination of the given capacity.
const char* run_trial(ArchiveEntry* entry, int method, const uint8_t* source, uint8_t* destination, uint32_t capacity)
{
    entry->method = static_cast<uint8_t>(method);
    entry->packed_size = capacity;
    return pack_table[method](source, destination, entry);
}

}  // namespace

int archive_write_member(FILE* file, const ArchiveEntry* entry, const uint8_t* data)
{
    // A member without name, path or data bytes would not read back: write none of it.
    if (entry->name_length == 0 || entry->path_length == 0 || entry->packed_size == 0) return 1;
    uint8_t header[archive_header_size];
    archive_entry_encode(entry, header);
    // Every part must be written in full: a short write leaves a member that does not read back.
    int failed = 0;
    if (std::fwrite(header, 1, archive_header_size, file) != archive_header_size) failed = 1;
    if (std::fwrite(entry->name, 1, entry->name_length, file) != entry->name_length) failed = 1;
    if (std::fwrite(entry->path, 1, entry->path_length, file) != entry->path_length) failed = 1;
    if (std::fwrite(data, 1, entry->packed_size, file) != entry->packed_size) failed = 1;
    return failed;
}

const char* archive_pack_all(const char* archive, RecordList* list, int verbose)
{
    if (!codec_tables_ready()) codec_tables_init();
    FILE* file = std::fopen(archive, "ab");
    if (file == nullptr) {
        archive_errno = errno;
        return msg_unable_to_open;
    }
    std::fseek(file, 0, SEEK_END);
    // Every member of the call goes in, or none: a failure cuts the archive back to this size.
    const long start = std::ftell(file);

    for (list->cursor = list->head; list->cursor != nullptr; list->cursor = list->cursor->next) {
        auto* entry = static_cast<ArchiveEntry*>(list->cursor->data);
        if (verbose) {
            std::printf("%s  Loading...  ", fit_shown(entry->full_path, 40, 1));
            std::fflush(stdout);
        }
        // An empty file is stored as Huffman's single zero byte: storing or run-length
        // coding would give a member without data bytes, which no reader takes back.
        if (entry->unpacked_size == 0) entry->method = 3;
        const double wanted = static_cast<double>(entry->unpacked_size) * 1.5 + 65536;
        const bool fits = entry->unpacked_size <= INT32_MAX && wanted <= INT32_MAX;
        const auto capacity = static_cast<uint32_t>(fits ? wanted : 0);
        auto* source = fits ? static_cast<uint8_t*>(block_alloc(static_cast<int32_t>(entry->unpacked_size), 0)) : nullptr;
        auto* packed = source != nullptr ? static_cast<uint8_t*>(block_alloc(static_cast<int32_t>(capacity), 0)) : nullptr;
        if (packed == nullptr) archive_errno = 0;
        const char* message = packed == nullptr ? msg_out_of_memory : read_source(entry, source);
        if (message == nullptr) entry->unpacked_crc = crc32_of(source, entry->unpacked_size);
        if (message == nullptr && verbose) {
            std::printf("\r%s  Packing...  ", fit_shown(entry->full_path, 40, 1));
            std::fflush(stdout);
        }
        if (message == nullptr) {
            const int first = entry->method == method_smallest ? 3 : entry->method;
            const int last = entry->method == method_smallest ? 0 : entry->method;
            int kept = first;
            uint32_t kept_size = 0;
            for (int trial = first; trial >= last; --trial) {
                message = run_trial(entry, trial, source, packed, capacity);
                if (message != nullptr) {
                    archive_errno = 0;
                    std::printf("\n");
                    break;
                }
                if (trial == first || entry->packed_size < kept_size) {
                    kept = trial;
                    kept_size = entry->packed_size;
                }
                list_line(entry, 1);
            }
            if (message == nullptr && kept != last) message = run_trial(entry, kept, source, packed, capacity);
        }
        if (message == nullptr) {
            errno = 0;
            if (archive_write_member(file, entry, packed) != 0 || std::fflush(file) != 0) {
                archive_errno = errno;
                message = msg_error_writing;
            }
        }
        if (source != nullptr) block_free(source);
        if (packed != nullptr) block_free(packed);
        if (message != nullptr) {
            restore_archive(&file, archive, start);
            return message;
        }
        std::printf("\r");
        list_line(entry, 0);
    }
    errno = 0;
    if (std::fclose(file) != 0) {
        archive_errno = errno;
        file = nullptr;
        restore_archive(&file, archive, start);
        return msg_error_writing;
    }
    return nullptr;
}

const char* failure_text(const char* subject, const char* message)
{
    static std::string text;
    text.clear();
    if (subject != nullptr && subject[0] != 0) text = printable_text(subject) + ": ";
    text += message;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (archive_errno != 0) text = text + " (" + std::strerror(archive_errno) + ")";
    return text.c_str();
}

namespace {

namespace fs = std::filesystem;

// The stored place of a member as extraction compares it: path and name,
// without case (names are lower-cased when collected, so two files that
// differ only in case would meet here).
std::string stored_key(const ArchiveEntry* entry)
{
    std::string key = std::string(entry->path) + entry->name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Two files stored under the same path and name (or one that the archive
// holds already) could not both be extracted: the add is refused, naming both.
const char* refuse_same_stored_names(const ArchiveHandle* existing, const RecordList* list)
{
    static std::string text;
    std::map<std::string, std::string> first_of;   // stored place -> what holds it
    for (const RecordNode* node = existing->head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        first_of.emplace(stored_key(entry), std::string("the member ") + entry->full_path);
    }
    for (const RecordNode* node = list->head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        const auto [at, fresh] = first_of.emplace(stored_key(entry), entry->full_path);
        if (fresh) continue;
        char* stored = join_dir_name(entry->path, entry->name);
        text = printable_text(at->second.c_str()) + " and " + printable_text(entry->full_path) + " would both be stored as " +
               printable_text(stored != nullptr ? stored : entry->name) + ", which extracts only one; nothing was added";
        std::free(stored);
        return text.c_str();
    }
    return nullptr;
}

// The members of an archive that reads back whole, counted without keeping
// them: the directory in the memory table beside a large list of files to
// add may not hold them all.
int count_members(const char* archive)
{
    FILE* file = std::fopen(archive, "rb");
    if (file == nullptr) return 0;
    std::fseek(file, 0, SEEK_END);
    const int64_t size = std::ftell(file);
    std::fseek(file, archive_signature_size, SEEK_SET);
    int count = 0;
    ArchiveEntry entry;
    while (std::ftell(file) < size && archive_read_entry(file, size, &entry)) {
        archive_release_texts(&entry);
        ++count;
    }
    std::fclose(file);
    return count;
}

// Sizes the tools keep: a member of at most archive_member_size_limit bytes,
// at most archive_member_limit members. Checked before anything is written.
const char* refuse_past_limits(const char* archive, const ArchiveHandle* existing, const RecordList* list)
{
    static std::string text;
    for (const RecordNode* node = list->head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        if (entry->unpacked_size > archive_member_size_limit) {
            text = printable_text(entry->full_path) + ": " + std::to_string(entry->unpacked_size) +
                   " bytes or more; a member holds at most " + std::to_string(archive_member_size_limit >> 20) +
                   " MiB; nothing was added";
            return text.c_str();
        }
    }
    const int added = list_count(list);
    const int held = existing->head != nullptr ? std::max(list_count(existing), count_members(archive)) : 0;
    if (static_cast<int64_t>(held) + added > archive_member_limit) {
        text = std::to_string(held) + " members and " + std::to_string(added) +
               " files to add pass the limit of " + std::to_string(archive_member_limit) +
               " members an archive holds; nothing was added";
        return text.c_str();
    }
    return nullptr;
}

// The archive itself may be among the files collected (rpk a t.rpk '*' in its
// own directory). It grows while it is written, so it cannot be stored: it is
// left out with a word.
void leave_out_archive(const char* archive, RecordList* list)
{
    for (RecordNode* node = list->head; node != nullptr;) {
        RecordNode* const next = node->next;
        auto* entry = static_cast<ArchiveEntry*>(node->data);
        std::error_code error;
        if (fs::equivalent(archive, entry->full_path, error)) {
            std::fprintf(stderr, "Warning: %s is the archive itself; not added\n",
                         printable_text(entry->full_path).c_str());
            collect_remove(list, node);
        }
        node = next;
    }
}

// The temporary archive of an add in progress, for archive_remove_pending.
char pending[4096];

// Holds off the signals that remove the temporary archive while its file and
// its noted name could disagree (just made, or just renamed).
void hold_interrupts(bool hold)
{
    static sigset_t before;
    sigset_t interrupting;
    sigemptyset(&interrupting);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&interrupting, signal_number);
    if (hold) ::sigprocmask(SIG_BLOCK, &interrupting, &before);
    else ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Copies the whole file at from to the open descriptor; false with errno set.
bool copy_into(const char* from, int to)
{
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (!write_all(to, buffer, static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    const int saved = errno;
    ::close(in);
    errno = saved;
    return ok;
}

// Makes the new archive beside target under a name no other file has
// (O_EXCL through mkstemp): a copy of the old archive, or the bare signature
// when there is none. Its mode is the old archive's, or what a new file gets.
const char* start_new_archive(const fs::path& target, bool existed, std::string* temporary)
{
    *temporary = target.string() + ".rpk-XXXXXX";
    hold_interrupts(true);
    const int fd = ::mkstemp(temporary->data());
    const int made = errno;
    if (fd >= 0) std::snprintf(pending, sizeof pending, "%s", temporary->c_str());
    hold_interrupts(false);
    if (fd < 0) {
        archive_errno = made;
        temporary->clear();
        return msg_unable_to_open;
    }
    mode_t mode;
    if (existed) {
        struct stat old{};
        mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    if (ok && existed) ok = copy_into(target.c_str(), fd);
    if (ok && !existed)
        ok = ::write(fd, archive_signature, archive_signature_size) == archive_signature_size;
    if (!ok) archive_errno = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && ok) {
        archive_errno = errno;
        ok = false;
    }
    return ok ? nullptr : msg_error_writing;
}

// Puts the finished new archive in place: its bytes on the disk first, then
// the rename, then the directory entry on the disk.
const char* put_in_place(const std::string& temporary, const fs::path& target)
{
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        archive_errno = errno;
        if (fd >= 0) ::close(fd);
        return msg_error_writing;
    }
    ::close(fd);
    hold_interrupts(true);
    const bool renamed = std::rename(temporary.c_str(), target.c_str()) == 0;
    const int why = errno;
    if (renamed) pending[0] = 0;
    hold_interrupts(false);
    if (!renamed) {
        archive_errno = why;
        return msg_error_writing;
    }
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);   // the archive is in place either way; this makes the rename last
        ::close(dir);
    }
    return nullptr;
}

}  // namespace

void archive_remove_pending()
{
    if (pending[0] != 0) ::unlink(pending);
}

const char* archive_add_collected(const char* archive, RecordList* list, int verbose)
{
    archive_errno = 0;
    leave_out_archive(archive, list);
    if (list->head == nullptr) return msg_no_files;
    std::error_code error;
    const bool existed = fs::exists(fs::symlink_status(archive, error));
    // The old archive must read back whole before anything is added to it.
    ArchiveHandle existing;
    const char* message = nullptr;
    if (existed) {
        message = archive_open_or_create(archive, &existing, 0, verbose);
    } else if (verbose) {
        std::printf("Creating file %s\n", archive);
    }
    if (message == nullptr) message = refuse_past_limits(archive, &existing, list);
    if (message == nullptr) message = refuse_same_stored_names(&existing, list);
    archive_close(&existing);
    if (message != nullptr) return failure_text(archive, message);

    // The new archive is written beside the old one and renamed over it, so a
    // failure or a kill at any moment leaves the old one as it was. A link is
    // followed: the file it names is the one replaced.
    error.clear();
    const fs::path target = existed ? fs::canonical(archive, error) : fs::path(archive);
    if (error) {
        archive_errno = error.value();
        return failure_text(archive, msg_unable_to_open);
    }
    std::string temporary;
    message = start_new_archive(target, existed, &temporary);
    if (message == nullptr) message = archive_pack_all(temporary.c_str(), list, verbose);
    if (message == nullptr) message = put_in_place(temporary, target);
    if (message == nullptr) return nullptr;
    if (!temporary.empty()) ::unlink(temporary.c_str());
    pending[0] = 0;
    const bool about_source = message == msg_error_opening || message == msg_error_reading;
    const auto* entry = list->cursor != nullptr ? static_cast<const ArchiveEntry*>(list->cursor->data) : nullptr;
    return failure_text(about_source && entry != nullptr ? entry->full_path : archive, message);
}

const char* archive_add_files(const char* archive, const char* const* patterns, int count,
                              int recurse, int method, int verbose)
{
    archive_errno = 0;
    RecordList files;
    for (int i = 0; i < count; ++i) {
        const int before = list_count(&files);
        const char* message = collect_files(&files, patterns[i], recurse, method);
        if (message == nullptr && list_count(&files) == before) message = failure_text(patterns[i], msg_no_files);
        if (message != nullptr) {
            collect_release(&files);
            return message;
        }
    }
    const char* message = archive_add_collected(archive, &files, verbose);
    collect_release(&files);
    return message;
}

const char* archive_add_list(const char* archive, const char* list_path, int verbose)
{
    archive_errno = 0;
    RecordList files;
    char first_word[128];
    const char* message = collect_from_list(&files, list_path, first_word, 0);
    if (message == nullptr) message = archive_add_collected(archive, &files, verbose);
    collect_release(&files);
    return message;
}
