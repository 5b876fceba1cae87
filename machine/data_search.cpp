/*
 * Builds an ordered list of candidate directories and probes them for a set of files. data_places
 * makes the list, and the other functions take it together with the file names.
 * data_enter_first_holding searches through data_place_holding and may then change the process's
 * working directory, which alters what relative paths mean from then on.
 */
#include "machine/data_search.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>


namespace fs = std::filesystem;

namespace {

// The error_code overload makes a missing or unreachable path count as false instead of throwing.
bool readable_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::vector<DataPlace> data_places(const std::string& share_name, const std::string& installed_dir) {
    std::vector<DataPlace> places;
    auto add = [&](const fs::path& directory, const char* what) {
        std::error_code error;
        // Resolves symbolic links and "..", and accepts a path whose tail does not exist, so
        // different spellings of one directory compare equal in the loop below.
        const fs::path normal = fs::weakly_canonical(directory, error);
        const std::string text = (error ? directory : normal).string();
        for (const DataPlace& place : places)
            if (place.directory == text) return;
        places.push_back({text, what});
    };
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (!error) add(here, "the current directory");
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        add(program.parent_path(), "beside the program");
        // For a program at /opt/x/bin/prog the two parent_path steps give /opt/x, so this adds
        // /opt/x/share/NAME.
        add(program.parent_path().parent_path() / "share" / share_name, "the installation's data directory");
    }
    if (!installed_dir.empty()) add(installed_dir, "the installed data directory");
    return places;
}

int data_place_holding(const std::vector<DataPlace>& places, const std::vector<std::string>& names) {
    for (size_t i = 0; i < places.size(); ++i) {
        // With an empty names list this stays true and the first place is taken.
        bool all = true;
        for (const std::string& name : names) all = all && readable_file(fs::path(places[i].directory) / name);
        if (all) return static_cast<int>(i);
    }
    return -1;
}

std::string data_search_report(const std::vector<DataPlace>& places, const std::vector<std::string>& names) {
    std::string text;
    for (const DataPlace& place : places) {
        std::string missing;
        for (const std::string& name : names)
            if (!readable_file(fs::path(place.directory) / name)) missing += (missing.empty() ? "" : " and ") + name;
        text += "  " + place.directory + " (" + place.what + "): " +
                (missing.empty() ? "has both" : "missing " + missing) + "\n";
    }
    return text;
}

int data_enter_first_holding(const std::vector<DataPlace>& places, const std::vector<std::string>& names) {
    const int found = data_place_holding(places, names);
    if (found <= 0) return found;
    if (::chdir(places[static_cast<size_t>(found)].directory.c_str()) != 0) return -1;
    return found;
}
