// Writing the show's archive from members held in memory, through the
// project's packer: each member is staged as a file, packed with the smallest
// of all methods, and the archive replaces the target only when complete.
#pragma once
#include <string>
#include <vector>

#include "tools/forge/content_members.h"

// Every member gets the same fixed DOS time stamp, so the archive's bytes
// depend on the members alone. verbose shows the packer's lines.
bool write_content_archive(const std::string& path, const std::vector<ContentMember>& members,
                           bool verbose, std::string* error);
