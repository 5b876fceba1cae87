// Start-up loading: the progress line and the archive members.
#pragma once
#include <cstdint>

#include "formats/font.h"
#include "formats/image.h"

// The intro's archive, in the current directory.
constexpr const char* intro_archive_name = "zorbalux.rpk";

// The largest member the show takes: the largest font the format can
// describe (256 glyphs of 255 x 255 hi-colour pixels and the tables) fits,
// as does a picture of 4096 x 4095 pixels. A member declaring more is a
// load error, found before its block is obtained.
constexpr uint32_t show_member_size_limit = 32u << 20;
static_assert(show_member_size_limit >= font_glyphs_at + 256u * 255 * 255 * 2);

// Prints one "+" and flushes at once.
void progress_mark();

// A zero-filled mode-0 block; on failure the music stops and the program ends.
void* alloc_or_die(int32_t size);

// The named member of the intro archive, with -r applied to pictures and the
// palette; never null (a failure ends the program with "Load Error!", and so
// does a palette member of any size but 768 bytes).
uint8_t* load_member(const char* name);

// A picture member bound to its ImageRecord, and a font member bound to a new
// FontRecord; a member that does not bind ends the program like a failed load.
ImageRecord* load_image(const char* name);
FontRecord* load_font(const char* name);

// The optional words member: when the archive holds it, its captions, lyric
// and farewell replace the built-in ones (no progress mark: archives without
// it show the same line); a member that does not read ends the program like
// a failed load.
void load_words(const char* name);
