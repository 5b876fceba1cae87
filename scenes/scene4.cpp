// The fourth scene, order 12 and on: the eyes stand still while the lyric
// appears word by word, a word every 8 rows, a new line every 32.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "formats/font.h"
#include "framework/music_clock.h"
#include "raster/blits.h"
#include "raster/geometry.h"
#include "scenes/eyes.h"
#include "scenes/lyrics.h"
#include "scenes/noise.h"
#include "scenes/scene4.h"
#include "scenes/scenes.h"
#include "scenes/show_state.h"
#include "scenes/show_words.h"
#include "scenes/triggers.h"
#include "video/present.h"

int32_t lyric_index = 0;
char lyric_line[lyric_line_size] = {};
int32_t lyric_width = 0;

namespace {

// Appends as much of text as fits, always leaving the line terminated.
void append_to_line(const char* text) {
    const size_t used = std::strlen(lyric_line);
    const size_t room = lyric_line_size - 1 - used;
    const size_t n = std::min(std::strlen(text), room);
    std::memcpy(lyric_line + used, text, n);
    lyric_line[used + n] = 0;
}

const char* field_of(int32_t index, int word) { return show_lyric[index].field[word]; }

void start_line() {
    lyric_line[0] = 0;
    for (int word = 0; word < lyric_field_count; ++word) append_to_line(field_of(lyric_index, word));
    lyric_width = text_width(novela_font, lyric_line);
    lyric_line[0] = 0;
    append_to_line(field_of(lyric_index, 0));
}

void finish_line() {
    append_to_line(field_of(lyric_index, 3));
    ++lyric_index;
    if (show_lyric[lyric_index].field[0][0] == lyric_end_marker) --lyric_index;
}

void time_words() {
    switch (music_row % 32) {
    case 0:
        if (take_cue(lyric_cue_flags[0])) start_line();
        break;
    case 8:
        if (take_cue(lyric_cue_flags[1])) append_to_line(field_of(lyric_index, 1));
        break;
    case 16:
        if (take_cue(lyric_cue_flags[2])) append_to_line(field_of(lyric_index, 2));
        break;
    case 24:
        if (take_cue(lyric_cue_flags[3])) finish_line();
        break;
    default:
        for (uint8_t flag : lyric_cue_flags) cue_flags[flag] = 1;
        break;
    }
}

}  // namespace

void scene4_frame() {
    clear_letterbox(work_frame);
    copy_eyes();
    time_words();
    // The line goes through "%s": a word is drawn as it is, whatever it holds.
    draw_text(novela_font, align_left, work_frame, geometry.centre_x - (lyric_width >> 1) - 13,
              geometry.centre_y, geometry.width, geometry.height, blit16_add, "%s", lyric_line);
    present_frame(work_frame);
}
