/*
 * Writes the built-in starter files into a staging folder and renames it to the wanted name at the
 * end, so a failed write leaves no half-filled kit under that name. A target that exists is
 * refused unless it is an empty folder.
 */
#include "tools/forge/starter_kit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/lib/output_file.h"

namespace fs = std::filesystem;

bool write_starter_kit(const std::string& dir, std::string* error) {
    std::error_code ec;
    const fs::path target(dir);
    if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec))) {
        *error = dir + " already exists; forge --new makes a new folder and changes nothing that is there";
        return false;
    }
    fs::path parent = target.parent_path();
    if (parent.empty()) parent = ".";
    // Staged in the target's own parent, because rename cannot move a folder to another file
    // system; mkdtemp fills in the XXXXXX in place.
    std::string stage = (parent / ".forge-new-XXXXXX").string();
    if (::mkdtemp(stage.data()) == nullptr) {
        *error = "cannot create a folder in " + parent.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    for (int i = 0; i < starter_file_count && ok; ++i) {
        const StarterFile& f = starter_files[i];
        const fs::path path = fs::path(stage) / f.path;
        fs::create_directories(path.parent_path(), ec);
        ok = !ec && write_output_file(path.string(), std::vector<uint8_t>(f.bytes, f.bytes + f.size), error);
        if (ec) *error = "cannot create " + path.parent_path().string() + ": " + ec.message();
    }
    // The kit is a folder of ordinary files: the staging folder's private mode goes.
    if (ok) fs::permissions(stage, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec, ec);
    // rmdir takes only an empty folder, so files put there since the first check stay, and rename
    // then fails.
    if (ok && fs::exists(target, ec)) ::rmdir(dir.c_str());   // the empty folder it replaces
    if (ok && std::rename(stage.c_str(), dir.c_str()) != 0) {
        *error = "cannot make " + dir + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) fs::remove_all(stage, ec);
    return ok;
}
