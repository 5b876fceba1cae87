#include "driver/intro_load.h"

#include <cstdio>
#include <cstring>

#include "framework/framework.h"
#include "framework/music.h"
#include "raster/palette.h"
#include "raster/pixels.h"
#include "scenes/show_state.h"
#include "scenes/show_words.h"
#include "scenes/words_file.h"

namespace {

// The size the memory table holds for a block it handed out (0 if unknown):
// the member's unpacked size, which the binders check offsets against.
size_t member_size(const void* block) {
    for (const BlockSlot& slot : block_table.slots)
        if (slot.raw != nullptr && slot.aligned == block) return static_cast<size_t>(slot.size);
    return 0;
}

void fold_upper(const char* name, char* out, size_t out_size) {
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < out_size; ++i) {
        char c = name[i];
        out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[i] = '\0';
}

// A fatal error while loading. The archive's directory goes before the exit:
// its records live in the memory table that the exit releases, and the names
// they own would be lost with them.
void fail_loading(const char* message) {
    music_stop();
    archive_close(&intro_archive);
    framework_exit(message);
}

void load_error(const char* name) {
    std::printf("\nCould not load file (%s) or out of memory! That SUCKS!\n", name);
    fail_loading("Load Error!");
}

// The archive's entry stored under name (lower case), or null.
const ArchiveEntry* find_entry(const char* name) {
    for (const RecordNode* node = intro_archive.head; node != nullptr; node = node->next) {
        const auto* entry = static_cast<const ArchiveEntry*>(node->data);
        if (entry->name != nullptr && std::strcmp(entry->name, name) == 0) return entry;
    }
    return nullptr;
}

bool archive_holds(const char* name) { return find_entry(name) != nullptr; }

ImageRecord* member_image(uint8_t* member) { return image_bind(member, member_size(member)); }

// A member that declares more than any show member can be is refused before
// its block is obtained, saying so: a small damaged archive cannot take the
// memory its header asks for.
void refuse_oversized(const char* name, const char* lowered) {
    const ArchiveEntry* entry = find_entry(lowered);
    if (entry != nullptr && entry->unpacked_size > show_member_size_limit) {
        std::printf("\n%s declares %u bytes; a member of the show holds at most %u\n", name,
                    static_cast<unsigned>(entry->unpacked_size), static_cast<unsigned>(show_member_size_limit));
        fail_loading("Load Error!");
    }
}

// The member stored under name (any case), unpacked into a block of its
// own; a member too large for a show, or one that cannot be read, ends the
// program with its message.
uint8_t* fetch_member(const char* name) {
    char lowered[256];
    std::snprintf(lowered, sizeof lowered, "%s", name);   // archive_load lower-cases in place
    for (char* c = lowered; *c != 0; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    refuse_oversized(name, lowered);
    auto* member = static_cast<uint8_t*>(archive_load(intro_archive_name, &intro_archive, lowered, 0, 0));
    if (member == nullptr) load_error(name);
    return member;
}

}  // namespace

void progress_mark() {
    std::fputs("+", stdout);
    std::fflush(stdout);
}

void* alloc_or_die(int32_t size) {
    void* block = block_alloc(size, 0);
    if (block == nullptr) fail_loading("Out of memory! That SUCKS!\n");
    progress_mark();
    return block;
}

uint8_t* load_member(const char* name) {
    uint8_t* member = fetch_member(name);
    char upper[256];
    fold_upper(name, upper, sizeof upper);
    // A palette is read as exactly 256 entries of three bytes: any other size
    // is a damaged member, refused before anything reads it.
    const bool palette = std::strstr(upper, ".PAL") != nullptr;
    if (palette && member_size(member) != 3 * static_cast<size_t>(palette_entry_count)) load_error(name);
    progress_mark();
    if (invert_colours) {
        if (std::strstr(upper, ".DIF") != nullptr) {
            ImageRecord* image = member_image(member);
            if (image != nullptr) swap_red_blue_565(image->pixels, image->width * image->height);
        } else if (palette) {
            swap_red_blue_palette(member, palette_entry_count);
        }
    }
    return member;
}

ImageRecord* load_image(const char* name) {
    ImageRecord* image = member_image(load_member(name));
    if (image == nullptr) load_error(name);
    return image;
}

FontRecord* load_font(const char* name) {
    uint8_t* member = load_member(name);
    auto* font = new FontRecord{};
    if (font_bind(font, member, member_size(member)) != 0) load_error(name);
    return font;
}

void load_words(const char* name) {
    show_words_builtin();
    if (!archive_holds(name)) return;
    uint8_t* member = fetch_member(name);
    static ShowWords words;
    WordsLines lines;
    WordsFault fault;
    const bool read = words_parse(reinterpret_cast<const char*>(member), member_size(member), &words, &lines, &fault);
    block_free(member);
    if (!read) load_error(name);
    show_words_use(words);
}
