// Checking the content's words file against the show: its form (as the
// intro reads it), each caption on the screen in the captions' font however
// it shakes, each lyric line on the screen in the lyric's font, and every
// character one the font has a glyph for. A fault is "FILE:LINE: what".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/forge/content_members.h"

// The widest caption and lyric line that stay whole on the 320-pixel screen
// where the scenes put them (a caption centred at 160 plus up to 9, a lyric
// line from 160 - width / 2 - 13).
constexpr int32_t caption_max_width = 302;
constexpr int32_t lyric_max_width = 295;

// fonts: the members built so far (novela.dfn and font22.dfn among them).
bool check_words(const std::string& path, const std::vector<uint8_t>& text,
                 const std::vector<ContentMember>& fonts, std::string* error);
