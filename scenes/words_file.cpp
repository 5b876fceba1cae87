/*
 * Reads the text of a words member into a ShowWords record and reports the first fault with its
 * line number. words_parse cuts out a line, trims it, takes the first word as its kind and
 * converts the rest to Latin-1 before checking it and copying it into the next free place of that
 * kind. Captions and lyric lines are thus placed by their order in the text, though the kinds may
 * be mixed. After a failure the record may be partly filled, so it is complete only when the
 * result is true.
 */
#include "scenes/words_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// UTF-8 to Latin-1 codes; printable characters only.
bool to_latin1(const std::string& in, std::string* out, std::string* what) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        uint32_t code = b;
        size_t length = 1;
        if (b >= 0x80) {
            // The lead byte gives the length of the sequence; 0 marks a continuation byte (0x80 to
            // 0xBF) where a character should start. The length is held against the end of the text
            // before the following bytes are read.
            length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (length == 0 || b >= 0xF8 || i + length > in.size()) {
                *what = "the text is not UTF-8";
                return false;
            }
            // Keeps the lead byte's share of the code: for C3 A9 the mask is 0x7F >> 2 = 0x1F,
            // which leaves 3, and the loop then makes 3 << 6 | 0x29 = 0xE9.
            code = b & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) {
                const auto c = static_cast<unsigned char>(in[i + k]);
                if ((c & 0xC0) != 0x80) {
                    *what = "the text is not UTF-8";
                    return false;
                }
                code = code << 6 | (c & 0x3F);
            }
            if (code > 0xFF) {
                char text[96];
                std::snprintf(text, sizeof text, "the character U+%04X is not one the fonts can have (Latin-1 only)",
                              static_cast<unsigned>(code));
                *what = text;
                return false;
            }
        }
        // Refusing code 0 also matters to the copies made later: a zero inside a text would end it
        // early.
        if (code < 32 || code == 127 || (code >= 0x80 && code < 0xA0)) {
            *what = code == '\t' ? "a tab inside the text; use spaces"
                                 : "a control character (code " + std::to_string(code) + ")";
            return false;
        }
        out->push_back(static_cast<char>(code));
        i += length;
    }
    return true;
}

// The four words of a lyric line: split at | when the line has any, else
// after each word's trailing spaces. False when there are not four.
bool split_lyric(const std::string& text, std::string field[4], std::string* what) {
    std::vector<std::string> parts;
    if (text.find('|') != std::string::npos) {
        size_t from = 0;
        for (;;) {
            const size_t bar = text.find('|', from);
            // Spaces beside a bar stay in their group and two bars in a row give an empty one: "a
            // |b||c" becomes "a ", "b", "" and "c".
            parts.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
        if (parts.size() != 4) {
            *what = "a lyric line with | needs four groups (three bars), not " + std::to_string(parts.size());
            return false;
        }
    } else {
        size_t i = 0;
        while (i < text.size()) {
            size_t end = i;
            while (end < text.size() && text[end] != ' ') ++end;
            while (end < text.size() && text[end] == ' ') ++end;
            parts.push_back(text.substr(i, end - i));
            i = end;
        }
        if (parts.size() != 4) {
            *what = "a lyric line has four words, not " + std::to_string(parts.size()) +
                    " (put | between four groups of words to group them yourself)";
            return false;
        }
    }
    for (int w = 0; w < 4; ++w) field[w] = parts[static_cast<size_t>(w)];
    return true;
}

// Takes the record number counted from 0 over the lyric lines alone, not the line number in the
// text.
bool is_pause(int record) { return record == 0 || record == 2 || record == 4; }

}  // namespace

bool words_parse(const char* text, size_t size, ShowWords* words, WordsLines* lines, WordsFault* fault) {
    // The copies below write no terminator; these zeros supply it and leave the fields of an empty
    // lyric line empty.
    std::memset(words, 0, sizeof *words);
    *lines = WordsLines{};
    int captions = 0, lyric = 0, farewells = 0;
    auto fail = [&](int line, const std::string& what) {
        fault->line = line;
        fault->what = what;
        return false;
    };
    // A byte-order mark, as some editors write at the start, is no text.
    size_t at = size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (int number = 1; at < size; ++number) {
        const char* end = static_cast<const char*>(std::memchr(text + at, '\n', size - at));
        const size_t stop = end ? static_cast<size_t>(end - text) : size;
        std::string line(text + at, stop - at);
        // When the last line has no newline, stop equals size and this gives size + 1, which still
        // ends the loop.
        at = stop + 1;
        while (!line.empty() && (blank(line.back()) || line.back() == '\r')) line.pop_back();
        size_t k = 0;
        while (k < line.size() && blank(line[k])) ++k;
        // Skipped before the conversion, so a # line may hold any bytes; it still counts in the
        // line number.
        if (k == line.size() || line[k] == '#') continue;
        size_t word_end = k;
        while (word_end < line.size() && !blank(line[word_end])) ++word_end;
        const std::string kind = line.substr(k, word_end - k);
        while (word_end < line.size() && blank(line[word_end])) ++word_end;
        std::string value, what;
        // From here on one byte of value is one character, so the size checks below count
        // characters.
        if (!to_latin1(line.substr(word_end), &value, &what)) return fail(number, what);

        if (kind == "caption") {
            if (captions == caption_count) return fail(number, "a ninth caption; the show has eight");
            // At most 99 characters pass, so the last of the 100 bytes remains zero.
            if (value.size() >= caption_size)
                return fail(number, "a caption of " + std::to_string(value.size()) + " characters is too long");
            std::memcpy(words->captions[captions], value.data(), value.size());
            lines->caption[captions++] = number;
        } else if (kind == "lyric") {
            if (lyric == lyric_line_count) return fail(number, "a lyric line past the 42 the show has");
            std::string field[4];
            // A bare lyric is not split, since splitting would find no words and fail; its four
            // groups stay empty.
            if (!value.empty() && !split_lyric(value, field, &what)) return fail(number, what);
            const size_t chars = field[0].size() + field[1].size() + field[2].size() + field[3].size();
            if (is_pause(lyric) && chars != 0)
                return fail(number, "lyric line " + std::to_string(lyric) +
                                        " must be empty: lines 0, 2 and 4 are pauses (write lyric alone)");
            if (chars > static_cast<size_t>(lyric_line_max_chars))
                return fail(number, "a lyric line of " + std::to_string(chars) + " characters; at most " +
                                        std::to_string(lyric_line_max_chars));
            for (int w = 0; w < 4; ++w) std::memcpy(words->lyric[lyric].field[w], field[w].data(), field[w].size());
            lines->lyric[lyric++] = number;
        } else if (kind == "farewell") {
            if (farewells++ > 0) return fail(number, "a second farewell line; the show has one");
            for (char c : value)
                if (static_cast<unsigned char>(c) >= 0x80)
                    return fail(number, "the farewell is printed on the console: plain ASCII only");
            if (value.size() > static_cast<size_t>(farewell_max_chars))
                return fail(number, "a farewell of " + std::to_string(value.size()) + " characters; at most " +
                                        std::to_string(farewell_max_chars));
            std::memcpy(words->farewell, value.data(), value.size());
            lines->farewell = number;
        } else {
            return fail(number, "unknown kind '" + kind + "'; a line starts with caption, lyric or farewell");
        }
    }
    if (captions != caption_count)
        return fail(0, std::to_string(captions) + " captions; the show needs " + std::to_string(caption_count));
    if (lyric != lyric_line_count)
        return fail(0, std::to_string(lyric) + " lyric lines; the show needs " + std::to_string(lyric_line_count));
    if (farewells == 0) return fail(0, "no farewell line");
    // When a line finishes, the fourth scene looks for this marker in the next record and, on
    // finding it, stays on the last line.
    words->lyric[lyric_line_count].field[0][0] = lyric_end_marker;
    return true;
}
