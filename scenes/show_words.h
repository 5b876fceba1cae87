// The show's words: the eight captions of the opening, the lyric of the
// fourth scene and the farewell line. They are the built-in tables unless the
// archive holds a words member (words.txt), which the intro then reads.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scenes/captions.h"
#include "scenes/lyrics.h"

constexpr const char* words_member_name = "words.txt";
constexpr int caption_size = 100;    // a caption and its terminating zero
constexpr int farewell_size = 80;    // the farewell line and its terminating zero

struct ShowWords {
    char captions[caption_count][caption_size];
    LyricRecord lyric[lyric_line_count + 1];   // the lines, then the end marker
    char farewell[farewell_size];
};

// The words the scenes and the farewell use now.
extern const char* const* show_captions;   // caption_count texts
extern const LyricRecord* show_lyric;
extern const char* show_farewell;

// Back to the built-in captions, lyric and farewell.
void show_words_builtin();

// Uses words read from a words member (kept in a static record of its own).
void show_words_use(const ShowWords& words);

// The built-in farewell line.
extern const char builtin_farewell[];
