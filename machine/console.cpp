// Console output through a stream that turns PC characters into UTF-8 when
// standard output is a UTF-8 terminal.
#include "machine/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/fd_write.h"

namespace {

// Unicode of the PC characters 0x80 to 0xFF.
constexpr uint16_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

bool translating = false;

// Reports the count of PC bytes taken, not the longer UTF-8 length, because stdio compares the
// result with what it handed over.
ssize_t terminal_write(void*, const char* bytes, size_t count) {
    std::string text;
    pc_to_utf8(bytes, count, &text);
    return write_all(STDOUT_FILENO, text.data(), text.size()) ? static_cast<ssize_t>(count) : -1;
}

// Adopts the environment's locale just long enough to ask for its character set, then puts the old
// one back so the rest of the program sees no change.
bool terminal_is_utf8() {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied because the next setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

}  // namespace

// Code 0xFE reads upper_half[126], which is 0x25A0, the small square.
uint32_t pc_char_unicode(uint8_t code) { return code < 0x80 ? code : upper_half[code - 0x80]; }

// Splits the code into six-bit groups under a lead byte: 0x00E9 becomes C3 A9 and 0x2588 becomes
// E2 96 88. There is no four-byte form.
void append_utf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void pc_to_utf8(const char* bytes, size_t count, std::string* out) {
    out->reserve(out->size() + count);
    // The cast matters where char is signed: 0xFE must index the table as 254, not as a negative
    // number.
    for (size_t i = 0; i < count; ++i) append_utf8(pc_char_unicode(static_cast<uint8_t>(bytes[i])), out);
}

void console_init() {
#ifdef __EMSCRIPTEN__
    // The page shows the PC characters itself: the bytes go to it unchanged.
    return;
#endif
    // A second call, output to a file or pipe, and a terminal with another character set all leave
    // stdout as it is.
    if (translating || !isatty(STDOUT_FILENO) || !terminal_is_utf8()) return;
    cookie_io_functions_t io{};
    io.write = terminal_write;
    FILE* stream = fopencookie(nullptr, "w", io);
    if (!stream) return;   // keep the plain stream: bytes unchanged
    // Text already buffered in the old stream must go out before anything written through the new
    // one.
    std::fflush(stdout);
    // Line buffering shows each line as it ends; a prompt without a newline needs an explicit
    // flush.
    setvbuf(stream, nullptr, _IOLBF, 0);
#ifndef __EMSCRIPTEN__
    // The old stream is not closed, since terminal_write still writes to its descriptor.
    stdout = stream;
#endif
    translating = true;
}

bool console_translating() { return translating; }
