// File-name helpers shared by the tools.
#pragma once
#include <string>

// True when name ends with suffix, letters compared without case (".PNG" = ".png").
bool has_suffix(const std::string& name, const char* suffix);

// True when something (a file, a folder) stands at path.
bool path_exists(const std::string& path);
