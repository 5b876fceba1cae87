// The words file: the show's captions, lyric and farewell as plain text that
// a person writes by hand. One line each, starting with its kind:
//
//   caption TEXT          eight of them, in the order they are shown
//   lyric [WORDS]         forty-two; the four words of a line, each taking
//                         the spaces after it; with | between them, four
//                         groups taken exactly as written; nothing: a pause
//   farewell TEXT         the line printed when the show ends (plain ASCII)
//
// Blank lines and lines starting with # are left out; the text is UTF-8 and
// becomes the fonts' Latin-1 codes. forge checks the file and stores it as
// the archive member words.txt; the intro reads that member with the same
// parser.
#pragma once
#include <cstddef>
#include <string>

#include "scenes/show_words.h"

constexpr int lyric_line_max_chars = 27;
constexpr int farewell_max_chars = farewell_size - 1;

// The line of the file each text came from (from 1).
struct WordsLines {
    int caption[caption_count] = {};
    int lyric[lyric_line_count] = {};
    int farewell = 0;
};

struct WordsFault {
    int line = 0;            // 0: the file as a whole
    std::string what;
};

// True with every text filled in; false with the first fault.
bool words_parse(const char* text, size_t size, ShowWords* words, WordsLines* lines, WordsFault* fault);
