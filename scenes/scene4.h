// The fourth scene's line state: which lyric record is shown, the words of
// it revealed so far, and the pixel width of the whole line.
#pragma once
#include <cstdint>

constexpr int lyric_line_size = 256;
extern int32_t lyric_index;
extern char lyric_line[lyric_line_size];
extern int32_t lyric_width;

// The cue flags of the four word times of a line (rows 0, 8, 16, 24 of 32).
constexpr uint8_t lyric_cue_flags[4] = {15, 17, 18, 19};
