// Runs the intro binary as a child process in a chosen directory and collects
// its standard output and exit status.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1;   // exit status, or -1 when it did not exit normally
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory,
                          const std::vector<std::pair<std::string, std::string>>& env = {});

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();

// A copy of the intro binary alone in a directory of its own, so that no data
// lies beside it (made once per test program).
std::string intro_without_data();
void write_file(const std::string& path, const std::string& bytes);
