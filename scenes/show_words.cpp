/*
 * Switches the show's three word pointers together, between the built-in tables and a private copy
 * of a member's words.
 */
#include "scenes/show_words.h"

const char builtin_farewell[] = ".See ya at Vellmar 99!";

const char* const* show_captions = caption_table;
const LyricRecord* show_lyric = lyric_table;
const char* show_farewell = builtin_farewell;

namespace {

ShowWords member_words;
const char* member_captions[caption_count] = {};

}  // namespace

void show_words_builtin() {
    show_captions = caption_table;
    show_lyric = lyric_table;
    show_farewell = builtin_farewell;
}

void show_words_use(const ShowWords& words) {
    member_words = words;
    // An array of char arrays does not convert to a table of pointers, so each caption's address
    // is gathered.
    for (int c = 0; c < caption_count; ++c) member_captions[c] = member_words.captions[c];
    show_captions = member_captions;
    show_lyric = member_words.lyric;
    show_farewell = member_words.farewell;
}
