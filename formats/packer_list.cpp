// Listing an archive, and unpacking (testing) or extracting every member.
#include <cctype>
#include <ctime>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/codecs.h"
#include "formats/packer.h"
#include "framework/framework.h"
#include "machine/fd_write.h"

const char* const msg_unable_to_create = "Unable to create file";
const char* const msg_unsafe_name = "Unsafe member name: it would be written outside the current directory";
const char* const msg_same_target = "Another member goes to this file or its directory; nothing was extracted";

const char* size_text(uint32_t value, int width)
{
    static char buffer[64];
    char format[16];
    if (width > 15) width = 15;
    uint64_t limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    if (value < limit) {
        std::snprintf(format, sizeof format, "%%%du", width);
        std::snprintf(buffer, sizeof buffer, format, value);
    } else if (value < limit / 10 * 1024) {
        std::snprintf(format, sizeof format, "%%%duk", width - 1);
        std::snprintf(buffer, sizeof buffer, format, value / 1024);
    } else {
        std::snprintf(format, sizeof format, "%%%duM", width - 1);
        std::snprintf(buffer, sizeof buffer, format, value / 1048576);
    }
    return buffer;
}

void list_line(const ArchiveEntry* entry, int progress)
{
    char* joined = join_dir_name(entry->path, entry->name);
    const char* field = fit_shown(joined != nullptr ? joined : entry->name, 40, 1);
    char unpacked[64];
    std::snprintf(unpacked, sizeof unpacked, "%s", size_text(entry->unpacked_size, 5));
    const char* packed = size_text(entry->packed_size, 5);
    char ratio[32];
    // An empty member has no ratio; show it as nothing saved rather than dividing by zero.
    const double percent = entry->unpacked_size != 0 ? entry->packed_size * 100.0 / entry->unpacked_size : 0.0;
    std::snprintf(ratio, sizeof ratio, "%3.1f%%", percent);
    const char* method = method_short_names[entry->method > 4 ? 4 : entry->method];
    if (progress) {
        std::printf("\r%s %s %s %s %6s", field, unpacked, packed, method, ratio);
        std::fflush(stdout);
    } else {
        std::printf("%s %s %s %s %6s\n", field, unpacked, packed, method, ratio);
    }
    std::free(joined);
}

void archive_list(ArchiveHandle* handle)
{
    std::printf("------------File--------------------------Size-PSize-Mtd-Ratio-\n");
    for (RecordNode* node = handle->head; node != nullptr; node = node->next)
        list_line(static_cast<ArchiveEntry*>(node->data), 0);
}

namespace {

namespace fs = std::filesystem;

// A DOS device name, with or without an extension: CON, PRN, AUX, NUL, COM1..9, LPT1..9.
bool device_name(const std::string& component)
{
    std::string base = component.substr(0, component.find('.'));
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// One component of a stored path or name may only name an entry of the
// directory it is in: not empty (an absolute path begins with an empty one),
// no "." or "..", no separator of either kind, no drive, no device.
bool safe_component(const std::string& component)
{
    return !component.empty() && component != "." && component != ".." &&
           component.find_first_of("/\\:") == std::string::npos && !device_name(component);
}

// The member's place under the current directory: the components of its
// stored path (up to its last backslash) and then its name, or false when
// any of them is unsafe.
bool member_target(const ArchiveEntry* entry, std::vector<std::string>* components)
{
    components->clear();
    const std::string path = entry->path;
    const size_t last = path.rfind('\\');
    if (last != std::string::npos) {
        size_t from = 0;
        for (;;) {
            const size_t slash = path.find('\\', from);
            components->push_back(path.substr(from, slash - from));
            if (slash == last) break;
            from = slash + 1;
        }
    }
    components->push_back(entry->name);
    for (const std::string& c : *components)
        if (!safe_component(c)) return false;
    return true;
}

// Makes the directories of the target where they are missing; an existing
// component must be a directory itself, not a link to one, so that nothing
// is written outside the current directory.
const char* make_directories(const std::vector<std::string>& components, fs::path* directory)
{
    *directory = ".";
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        *directory /= components[i];
        std::error_code error;
        const fs::file_status status = fs::symlink_status(*directory, error);
        if (!fs::exists(status)) {
            if (!fs::create_directory(*directory, error)) {
                archive_errno = error ? error.value() : EEXIST;
                return msg_unable_to_create;
            }
        } else if (!fs::is_directory(status)) {
            archive_errno = ENOTDIR;
            return msg_unable_to_create;
        }
    }
    return nullptr;
}

// What stops a member from being written to its place, seen on the disk
// before anything is written: a component of its directory that is there but
// is no directory (or a link), a directory where its file would go, or a
// directory that would have to take a new entry and may not.
const char* place_blocked(const std::vector<std::string>& components)
{
    fs::path at = ".";
    for (size_t i = 0; i < components.size(); ++i) {
        const fs::path parent = at;
        at /= components[i];
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (!fs::exists(status) || i + 1 == components.size()) {
            if (::access(parent.c_str(), W_OK | X_OK) != 0) {
                archive_errno = errno;
                return msg_unable_to_create;
            }
        }
        if (!fs::exists(status)) return nullptr;
        const bool last = i + 1 == components.size();
        if (!last && !fs::is_directory(status)) {
            archive_errno = ENOTDIR;
            return msg_unable_to_create;
        }
        if (last && fs::is_directory(status)) {
            archive_errno = EISDIR;
            return msg_unable_to_create;
        }
    }
    return nullptr;
}

// DOS packed date and time as a host time stamp (local time); false for a
// date that names no day (archives of other packers may leave it zero).
bool dos_unpack_time(uint16_t time, uint16_t date, struct timespec* out)
{
    std::tm local{};
    local.tm_year = 80 + (date >> 9);
    local.tm_mon = ((date >> 5) & 15) - 1;
    local.tm_mday = date & 31;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 63;
    local.tm_sec = (time & 31) * 2;
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday == 0) return false;
    const time_t seconds = std::mktime(&local);
    if (seconds == static_cast<time_t>(-1)) return false;
    out->tv_sec = seconds;
    out->tv_nsec = 0;
    return true;
}

// Writes the member to target through a temporary file beside it under a
// name no other file has (O_EXCL through mkstemp), renamed into place, so a
// failed write leaves neither a partial file nor a damaged earlier one, and
// no file but the target is ever replaced. The member's time goes with it.
const char* write_member_file(const fs::path& target, const ArchiveEntry* entry, const void* data)
{
    std::string temporary = target.string() + ".rpk-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        archive_errno = errno;
        return msg_unable_to_create;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    errno = 0;
    bool written = ::fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, data, entry->unpacked_size);
    struct timespec times[2];
    if (written && dos_unpack_time(entry->file_time, entry->file_date, &times[1])) {
        times[0] = times[1];
        ::futimens(fd, times);
    }
    if (!written) archive_errno = errno;
    if (::close(fd) != 0 && written) {
        archive_errno = errno;
        written = false;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return msg_error_writing;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        archive_errno = errno;
        ::unlink(temporary.c_str());
        return msg_unable_to_create;
    }
    return nullptr;
}

// Every member's place, checked before anything is written: a name that
// would leave the current directory, two members for one file, a member
// whose file is another member's directory, a place the disk blocks. The
// cursor rests on the member refused.
const char* check_targets(ArchiveHandle* handle)
{
    std::set<std::string> files, directories;
    std::vector<std::string> components;
    for (handle->cursor = handle->head; handle->cursor != nullptr; handle->cursor = handle->cursor->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(handle->cursor->data);
        if (!member_target(entry, &components)) return msg_unsafe_name;
        std::string key;
        for (size_t i = 0; i + 1 < components.size(); ++i) {
            key += components[i] + '/';
            if (files.count(key) != 0) return msg_same_target;
            directories.insert(key);
        }
        key += components.back() + '/';
        if (!files.insert(key).second || directories.count(key) != 0) return msg_same_target;
        if (const char* message = place_blocked(components)) return message;
    }
    return nullptr;
}

// Extracts one unpacked member to its stored place (checked already).
const char* extract_member(const ArchiveEntry* entry, const void* data, int verbose)
{
    std::vector<std::string> components;
    if (!member_target(entry, &components)) return msg_unsafe_name;
    if (verbose) {
        std::printf("\r%s  Writing...  ", fit_shown(entry->full_path, 40, 1));
        std::fflush(stdout);
    }
    fs::path directory;
    if (const char* message = make_directories(components, &directory)) return message;
    return write_member_file(directory / components.back(), entry, data);
}

}  // namespace

const char* archive_extract_all(const char* archive, ArchiveHandle* handle, int verbose, int write,
                                MemberFailure on_failure)
{
    if (!codec_tables_ready()) codec_tables_init();
    archive_errno = 0;
    if (write) {
        if (const char* message = check_targets(handle)) return message;
    }
    FILE* file = std::fopen(archive, "rb");
    if (file == nullptr) {
        archive_errno = errno;
        handle->cursor = nullptr;
        return msg_unable_to_open;
    }
    const char* first_failure = nullptr;
    // The cursor stays on a member that fails, so that the caller can name it.
    for (handle->cursor = handle->head; handle->cursor != nullptr; handle->cursor = handle->cursor->next) {
        auto* entry = static_cast<ArchiveEntry*>(handle->cursor->data);
        void* block = nullptr;
        archive_errno = 0;
        const char* message = archive_unpack_member(file, entry, verbose, &block, 4);
        if (message == nullptr && write) message = extract_member(entry, block, verbose);
        if (block != nullptr) block_free(block);
        if (message != nullptr && on_failure == nullptr) {   // the progress line stays open for the caller's message
            std::fclose(file);
            return message;
        }
        if (message != nullptr) {
            on_failure(entry, message);
            if (first_failure == nullptr) first_failure = message;
            continue;
        }
        std::printf("\n");
    }
    std::fclose(file);
    return first_failure;
}
