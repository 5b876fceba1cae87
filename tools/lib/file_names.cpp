/*
 * Answers two questions about names and paths; a failed stat, whatever the cause, counts as
 * nothing there.
 */
#include "tools/lib/file_names.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool has_suffix(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // Keeps name.size() - n below from wrapping.
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}
