/*
 * Parses a words file and measures its texts against the two fonts they are checked in.
 * check_words stops at the first fault, in the order form, fonts, captions, lyric lines, and puts
 * the path and, where there is one, the line number in front of it. Each text goes through
 * check_text, which looks for missing glyphs before it measures the width.
 */
#include "tools/forge/words_check.h"

#include <cstdio>

#include "formats/font.h"
#include "scenes/words_file.h"

namespace {

// font_bind works on the copy in *bytes, which the caller keeps for as long as it uses the font. A
// missing member and a failed binding both give false.
bool bind_member_font(const std::vector<ContentMember>& members, const std::string& name,
                      std::vector<uint8_t>* bytes, FontRecord* font) {
    for (const ContentMember& m : members)
        if (m.name == name) {
            *bytes = m.bytes;   // binding needs a writable block
            return font_bind(font, bytes->data(), bytes->size()) == 0;
        }
    return false;
}

// The first character of text that the font has no glyph for (a space may
// have none: it only moves the next letter), or 0.
unsigned missing_glyph(const FontRecord& font, const char* text) {
    for (const char* c = text; *c != 0; ++c) {
        // char may be signed; without the cast a byte such as 0xE9 could index widths below zero.
        const auto code = static_cast<uint8_t>(*c);
        if (code != ' ' && font.widths[code] == 0) return code;
    }
    return 0;
}

// Codes from 0x80 up are written as numbers, so byte 0xE9 reads U+00E9.
std::string character_name(unsigned code) {
    char text[48];
    if (code < 0x80)
        std::snprintf(text, sizeof text, "'%c'", static_cast<char>(code));
    else
        std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// One text against its font: every glyph there and the width within max.
bool check_text(const FontRecord& font, const char* font_name, const char* what, const char* text, int32_t max,
                std::string* fault) {
    if (const unsigned code = missing_glyph(font, text)) {
        *fault = std::string("the ") + what + " has the character " + character_name(code) + ", which " +
                 font_name + " has no glyph for";
        return false;
    }
    const int32_t width = text_width(&font, text);
    // The limit itself still passes. A lyric line of 295 pixels starts at 160 - 147 - 13 = 0,
    // while 296 would start at -1.
    if (width > max) {
        *fault = std::string("the ") + what + " is " + std::to_string(width) + " pixels wide in " + font_name +
                 "; at most " + std::to_string(max) + " fit the screen";
        return false;
    }
    return true;
}

}  // namespace

bool check_words(const std::string& path, const std::vector<uint8_t>& text,
                 const std::vector<ContentMember>& fonts, std::string* error) {
    // One static object serves every call, so two calls must not run at once.
    static ShowWords words;
    WordsLines lines;
    WordsFault fault;
    if (!words_parse(reinterpret_cast<const char*>(text.data()), text.size(), &words, &lines, &fault)) {
        *error = path + (fault.line > 0 ? ":" + std::to_string(fault.line) : "") + ": " + fault.what;
        return false;
    }
    std::vector<uint8_t> caption_bytes, lyric_bytes;
    FontRecord caption_font{}, lyric_font{};
    if (!bind_member_font(fonts, "font22.dfn", &caption_bytes, &caption_font) ||
        !bind_member_font(fonts, "novela.dfn", &lyric_bytes, &lyric_font)) {
        *error = path + ": the fonts font22.dfn and novela.dfn are needed to check it and do not bind";
        return false;
    }
    std::string what;
    for (int c = 0; c < caption_count; ++c)
        if (!check_text(caption_font, "font22.dfn", "caption", words.captions[c], caption_max_width, &what)) {
            *error = path + ":" + std::to_string(lines.caption[c]) + ": " + what;
            return false;
        }
    for (int l = 0; l < lyric_line_count; ++l) {
        std::string line;
        // The fields are joined because the limit holds for the whole line, not for a single
        // field.
        for (const char* field : words.lyric[l].field) line += field;
        if (!check_text(lyric_font, "novela.dfn", "lyric line", line.c_str(), lyric_max_width, &what)) {
            *error = path + ":" + std::to_string(lines.lyric[l]) + ": " + what;
            return false;
        }
    }
    return true;
}
