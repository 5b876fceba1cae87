// Runs the intro binary as a child process in a chosen directory and collects
// its standard output and exit status.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    std::string out;
    int status = -1;   // exit status, or -1 when it did not exit normally
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory,
                          const std::vector<std::pair<std::string, std::string>>& env = {});

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();
void write_file(const std::string& path, const std::string& bytes);
