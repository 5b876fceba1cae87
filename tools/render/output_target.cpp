/*
 * Walks a name link by link with lstat until it meets something that is not a symbolic link or
 * does not exist, then classifies that end point. Links among the leading directories are left to
 * the system, which resolves them within each call. No file is opened or created here, so the
 * answer describes the moment of the check.
 */
#include "tools/render/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// As many links in a row as the system itself follows.
constexpr int max_links = 40;

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool read_link(const std::string& path, std::string* contents) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        // readlink cuts a long link off silently, so a result that fills the buffer may be
        // incomplete: 256 bytes exactly are read again with room for 512.
        if (static_cast<size_t>(n) < buffer.size()) {
            contents->assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

bool resolve_output_target(const std::string& name, OutputTarget* target, std::string* error) {
    target->name = name;
    std::string path = name;
    for (int links = 0;; ++links) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0) {
            // Also reached through a link whose target is missing; path then already names that
            // target.
            if (errno == ENOENT) break;   // a new file
            *error = "cannot write " + name + ": " + std::strerror(errno);
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string contents;
            // The 41st link in a row is refused unread, which also ends a loop of links.
            if (links >= max_links || !read_link(path, &contents)) {
                *error = "cannot write " + name + ": " +
                         (links >= max_links ? std::string("too many symbolic links") : std::strerror(errno));
                return false;
            }
            // A link /a/b/l holding ../c continues as /a/b/../c.
            path = !contents.empty() && contents[0] == '/' ? contents : directory_of(path) + "/" + contents;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            *error = name + " is a directory; give a file name";
            return false;
        }
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
            target->path = path;
            target->kind = OutputKind::stream;
            return true;
        }
        if (!S_ISREG(st.st_mode)) {
            *error = "cannot write " + name + ": it is neither a file, a device nor a named pipe";
            return false;
        }
        break;
    }
    target->path = path;
    target->kind = OutputKind::file;
    return true;
}
