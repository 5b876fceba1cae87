// The eight captions of the opening scene's fourth order, one per 8 rows.
#pragma once

constexpr int caption_count = 8;
extern const char* const caption_table[caption_count];
