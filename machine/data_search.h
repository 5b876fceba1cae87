// Where a program's data files are found when it is not started in their
// directory: the current directory first, then the program's own directory,
// then the data directory of the installation the program belongs to
// (PROGRAM_DIR/../share/NAME), then the data directory it was installed for.
#pragma once
#include <string>
#include <vector>

struct DataPlace {
    std::string directory;   // absolute
    const char* what;        // "the current directory", "beside the program", ...
};

// The places in the order they are searched; places that name the same
// directory are kept once. installed_dir may be empty.
std::vector<DataPlace> data_places(const std::string& share_name, const std::string& installed_dir);

// The first place that holds every one of names as a readable file, or -1.
int data_place_holding(const std::vector<DataPlace>& places, const std::vector<std::string>& names);

// The first place that holds every one of names, entered when it is not the
// current directory, so the program opens them by their plain names (the
// caller keeps its screenshots where it was started). -1 when no place holds
// them all (or the place cannot be entered).
int data_enter_first_holding(const std::vector<DataPlace>& places, const std::vector<std::string>& names);

// Lines for standard error that tell, place by place, which of names is missing.
std::string data_search_report(const std::vector<DataPlace>& places, const std::vector<std::string>& names);
