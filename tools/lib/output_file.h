// Writing a tool's output file whole: the bytes go to a temporary file in the
// same directory, which replaces the target only once everything is written,
// so a failed run never leaves a partial file under the target's name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

bool write_output_file(const std::string& path, const std::vector<uint8_t>& bytes,
                       std::string* error);

// Reads a whole file; false with a message when it cannot be read.
bool read_input_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
