// The lyric of the fourth scene: one record per line, four words to a line,
// each word in its own 100-byte field with its own spaces, so that joining
// the fields as they are gives the line. A record whose first byte is 1 ends
// the table.
#pragma once
#include <cstdint>

constexpr int lyric_field_count = 4;
constexpr int lyric_field_size = 100;
constexpr int lyric_line_count = 42;
constexpr char lyric_end_marker = 1;

struct LyricRecord {
    char field[lyric_field_count][lyric_field_size];
};

// lyric_line_count lines, then the end marker.
extern const LyricRecord lyric_table[lyric_line_count + 1];
