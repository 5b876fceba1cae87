// The starter kit: the default content's sources built into forge, written
// out by forge --new DIR as a folder to make one's own invitation from.
#pragma once
#include <cstddef>
#include <string>

struct StarterFile {
    const char* path;              // relative to the content folder, with /
    const unsigned char* bytes;
    size_t size;
};

extern const StarterFile starter_files[];
extern const int starter_file_count;

// Writes every starter file into DIR, which must not exist yet (or be an
// empty folder): the files go to a folder beside it that takes its name only
// once complete.
bool write_starter_kit(const std::string& dir, std::string* error);
