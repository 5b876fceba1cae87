// DOS-style directory search and file times on a POSIX file system.
#include "machine/dos_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string_view>

namespace {

// Walks pattern and name together; only a '*' branches, by trying the rest of the pattern at each
// remaining position of the name. For "a*c" against "abcc" the star tries "bcc" and "cc", which
// fail, and then "c", which matches.
bool match_from(const char* p, const char* n)
{
    for (;;) {
        if (*p == 0) return *n == 0;
        if (*p == '*') {
            while (*p == '*') ++p;
            if (*p == 0) return true;
            for (; *n != 0; ++n)
                if (match_from(p, n)) return true;
            return match_from(p, n);
        }
        if (*n == 0) return false;
        // tolower is undefined for negative values other than EOF, which a plain char may hold for
        // bytes above 0x7F, hence the casts.
        if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
            return false;
        ++p;
        ++n;
    }
}

}  // namespace

bool dos_wildcard_match(const char* pattern, const char* name)
{
    // The general matcher would insist on a dot and miss names such as README.
    if (std::string_view(pattern) == "*.*") return true;
    return match_from(pattern, name);
}

// Seconds are halved to fit five bits, so odd seconds round down. 2000-02-03 13:45:30 packs to
// time 0x6DAF (13, 45, 15) and date 0x2843 (20, 2, 3).
void dos_pack_time(int64_t seconds, uint16_t* time, uint16_t* date)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80) {
        *time = 0;
        *date = (1 << 5) | 1;   // 1980-01-01, the earliest DOS date
        return;
    }
    // tm_year counts from 1900, so 207 is 2107, the last year that seven bits counted from 1980
    // can hold.
    if (local.tm_year > 207) {
        *time = (23 << 11) | (59 << 5) | 29;
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    *date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

bool dos_find(const char* pattern, uint8_t attributes, std::vector<DosFindEntry>* entries)
{
    entries->clear();
    const std::string text(pattern);
    const size_t slash = text.rfind('/');
    // A slash at position 0 needs its own case, since substr(0, 0) would give an empty directory
    // name.
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    const std::string prefix = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    const std::string wildcard = slash == std::string::npos ? text : text.substr(slash + 1);

    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return false;
    while (const dirent* d = readdir(dir)) {
        if (!dos_wildcard_match(wildcard.c_str(), d->d_name)) continue;
        const std::string full = prefix + d->d_name;
        struct stat link_info, info;
        // stat follows a symbolic link and describes its target, while lstat tells that the entry
        // is a link. Dangling links and entries removed since readdir are skipped here.
        if (lstat(full.c_str(), &link_info) != 0 || stat(full.c_str(), &info) != 0) continue;
        DosFindEntry entry;
        entry.name = d->d_name;
        entry.attributes = 0;
        if (S_ISREG(info.st_mode)) {
            entry.attributes = dos_archive;
            if (access(full.c_str(), W_OK) != 0) entry.attributes |= dos_read_only;
        } else if (S_ISDIR(info.st_mode)) {
            if (S_ISLNK(link_info.st_mode) || !(attributes & dos_directory)) continue;
            entry.attributes = dos_directory;
        } else {
            continue;   // devices, pipes and sockets are not files to store
        }
        entry.size = info.st_size > static_cast<off_t>(UINT32_MAX - 1) ? UINT32_MAX : static_cast<uint32_t>(info.st_size);
        dos_pack_time(static_cast<int64_t>(info.st_mtime), &entry.time, &entry.date);
        entries->push_back(entry);
    }
    closedir(dir);
    // readdir promises no order. The comparison is bytewise, so upper-case names come before
    // lower-case ones.
    std::sort(entries->begin(), entries->end(),
              [](const DosFindEntry& a, const DosFindEntry& b) { return a.name < b.name; });
    return true;
}

// A size beyond the present length would extend the file with zero bytes.
bool dos_truncate(const char* path, uint32_t size)
{
    return truncate(path, static_cast<off_t>(size)) == 0;
}
