// Framework file services: whole or partial file loads, existence and size.
#include <cstdio>
#include <filesystem>

#include "framework/framework.h"

namespace {

void report(uint32_t level, const char* message) { framework_config.report(level, message); }

// Opens a path for binary reading. A directory does not count as a file
// (POSIX opens one, but nothing can be read from it).
FILE* open_for_reading(const char* path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return nullptr;
    return std::fopen(path, "rb");
}

// The path itself, or failing that its base name in the current directory.
FILE* open_path_or_base(const char* path) {
    FILE* file = open_for_reading(path);
    if (!file) file = open_for_reading(base_name(path));
    return file;
}

}  // namespace

const char* base_name(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\') name = p + 1;
    return name;
}

bool file_exists(const char* path) {
    FILE* file = open_for_reading(path);
    if (!file) return false;
    std::fclose(file);
    return true;
}

int32_t file_size(const char* path) {
    FILE* file = open_path_or_base(path);
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size < 0 ? 0 : static_cast<int32_t>(size);
}

void* load_file(const char* path, int32_t size, int32_t offset, uint8_t mode, void* destination) {
    FILE* file = open_path_or_base(path);
    if (!file) {
        report(report_warning, "Error opening file");
        return nullptr;
    }
    if (size == -1) size = file_size(path);
    bool allocated = false;
    if (!destination) {
        destination = block_alloc(size, mode);
        if (!destination) {
            std::fclose(file);
            return nullptr;
        }
        allocated = true;
    }
    // A negative size cannot be read, and a failed seek would read the wrong bytes.
    bool failed = size < 0 || (offset != 0 && std::fseek(file, offset, SEEK_SET) != 0);
    if (!failed && size > 0) {
        // A short read leaves the rest as it was; only a read error fails.
        const size_t blocks = std::fread(destination, static_cast<size_t>(size), 1, file);
        (void)blocks;
        failed = std::ferror(file) != 0;
    }
    std::fclose(file);
    if (failed) {
        if (allocated) block_free(destination);
        report(report_warning, "Error reading file");
        return nullptr;
    }
    return destination;
}

void* load_file_verbose(const char* path, int32_t size, int32_t offset, uint8_t mode,
                        void* destination) {
    if (framework_config.verbose) std::printf("\xFE Loading %s or %s...\n", path, base_name(path));
    void* result = load_file(path, size, offset, mode, destination);
    if (!result) framework_exit("Error loading file!\n");
    return result;
}
