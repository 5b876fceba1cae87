// A content folder of a test's own: a copy of the default sources with
// lines of its files changed, forged into an output folder; and the tools
// run with their output kept.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace content_test {

// A fresh copy of content/ in a scratch folder.
inline fs::path copy_of_content(const std::string& name) {
    const fs::path dir = scratch(name);
    fs::copy(content_dir(), dir / "content", fs::copy_options::recursive);
    return dir / "content";
}

inline std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline void write_lines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_text(path, text);
}

// The number (from 1) of the first line that starts with prefix, 0 if none.
inline int line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return int(i) + 1;
    return 0;
}

// Replaces the first line starting with prefix; returns its number (0: none).
inline int replace_line(const fs::path& path, const std::string& prefix, const std::string& with) {
    std::vector<std::string> lines = read_lines(path);
    const int n = line_starting(lines, prefix);
    if (n > 0) lines[size_t(n - 1)] = with;
    write_lines(path, lines);
    return n;
}

struct ToolRun {
    int status = -1;
    std::string out;   // standard output and standard error together
};

inline ToolRun run_kept(const std::string& command) {
    ToolRun r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline ToolRun forge(const fs::path& content, const fs::path& out, const std::string& more = "") {
    fs::create_directories(out);
    return run_kept(tool("forge") + " --content " + content.string() + " --out " + out.string() + more);
}

inline size_t entries_in(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) ++n, (void)e;
    return n;
}

}  // namespace content_test

#include "formats/archive.h"
#include "framework/framework.h"

namespace content_test {

// One member of an archive, unpacked; empty when it is not there.
inline std::vector<uint8_t> archive_member(const fs::path& archive, const std::string& name) {
    std::vector<uint8_t> bytes;
    ArchiveHandle handle;
    const std::string path = archive.string();
    if (archive_open_or_create(path.c_str(), &handle, 0, 0) != nullptr) return bytes;
    for (RecordNode* node = handle.head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        if (name != entry->name) continue;
        const uint32_t size = entry->unpacked_size;
        std::vector<char> writable(name.begin(), name.end());
        writable.push_back(0);
        if (void* block = archive_load(path.c_str(), &handle, writable.data(), 0, 0)) {
            bytes.assign(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
            block_free(block);
        }
        break;
    }
    archive_close(&handle);
    return bytes;
}

}  // namespace content_test
