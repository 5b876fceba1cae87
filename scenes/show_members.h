// The members of the show's archive, in the order the intro loads them and
// the forge writes them, each with the piece of show state it fills.
#pragma once
#include <cstdint>

#include "formats/font.h"
#include "formats/image.h"

struct ShowMember {
    const char* name;        // archive member name, lower case
    // Exactly one is set: a picture is bound to an ImageRecord, a font to a
    // FontRecord, the palette is kept as its bytes; the words member is
    // optional (archives made before it play with the built-in words) and is
    // read into the show's words.
    ImageRecord** image;
    FontRecord** font;
    uint8_t** bytes;
    bool words = false;
};

extern const ShowMember show_members[];
extern const int show_member_count;
