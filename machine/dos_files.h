// Directory search and file times in the DOS manner, on the host file system.
// Patterns use the host's '/' separators; the last component may hold the
// wildcards '*' and '?' ("*.*" matches every name), compared without case.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum DosAttribute : uint8_t {
    dos_read_only = 0x01,
    dos_hidden = 0x02,
    dos_system = 0x04,
    dos_directory = 0x10,
    dos_archive = 0x20,
};

struct DosFindEntry {
    std::string name;
    uint8_t attributes;   // regular files carry dos_archive; directories dos_directory
    uint16_t time;        // DOS packed modification time, local time
    uint16_t date;        // DOS packed modification date
    uint32_t size;        // 0xFFFFFFFF for files of 4 GB or more
};

// Entries of the pattern's directory whose names match its last component,
// sorted by name. Directories are listed only when attributes has
// dos_directory; symbolic links to directories are not listed as directories,
// so a recursive search cannot loop. Returns false when the directory cannot
// be read.
bool dos_find(const char* pattern, uint8_t attributes, std::vector<DosFindEntry>* entries);

bool dos_wildcard_match(const char* pattern, const char* name);

// DOS packed time and date of a host time stamp (local time; clamped to 1980..2107).
void dos_pack_time(int64_t seconds, uint16_t* time, uint16_t* date);

// Cuts a file back to size bytes (to undo a failed append; the file is closed).
bool dos_truncate(const char* path, uint32_t size);
