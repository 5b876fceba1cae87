// Translation of host key identities into the bytes a PC keyboard would send.
#include "host/scan_codes.h"

#include <SDL2/SDL_scancode.h>

namespace {

// Turns SDL scancodes and terminal bytes into set-1 codes, keeping no state between calls. A
// window key goes through set1_bytes_of_sdl_scancode, which handles Print Screen and Pause itself,
// looks other keys up in key_codes through set1_code_of_sdl_scancode, then adds the prefix and the
// release bit. A terminal byte takes a separate path over strings laid out like keyboard rows, and
// comes back as a make code and a shift flag, not as bytes to send. On both paths 0 means there is
// nothing to send.
struct KeyCode {
    int sdl;
    uint16_t set1;
};

// The low byte of a code must stay below 0x80, because set1_bytes_of_sdl_scancode uses that bit to
// mark a release. Rows may stand in any order, but the search stops at the first match, so a
// scancode listed twice would only use its earlier row.
constexpr KeyCode key_codes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    // Extended keys: the same codes behind a 0xE0 prefix.
    {SDL_SCANCODE_KP_ENTER, 0xE01C}, {SDL_SCANCODE_RCTRL, 0xE01D},
    {SDL_SCANCODE_KP_DIVIDE, 0xE035}, {SDL_SCANCODE_RALT, 0xE038},
    {SDL_SCANCODE_HOME, 0xE047}, {SDL_SCANCODE_UP, 0xE048},
    {SDL_SCANCODE_PAGEUP, 0xE049}, {SDL_SCANCODE_LEFT, 0xE04B},
    {SDL_SCANCODE_RIGHT, 0xE04D}, {SDL_SCANCODE_END, 0xE04F},
    {SDL_SCANCODE_DOWN, 0xE050}, {SDL_SCANCODE_PAGEDOWN, 0xE051},
    {SDL_SCANCODE_INSERT, 0xE052}, {SDL_SCANCODE_DELETE, 0xE053},
    {SDL_SCANCODE_LGUI, 0xE05B}, {SDL_SCANCODE_RGUI, 0xE05C},
    {SDL_SCANCODE_APPLICATION, 0xE05D},
};

}  // namespace

uint16_t set1_code_of_sdl_scancode(int sdl_scancode) {
    for (const KeyCode& k : key_codes)
        if (k.sdl == sdl_scancode) return k.set1;
    // Print Screen and Pause end up here too, as key_codes has no row for them.
    return 0;
}

int set1_bytes_of_sdl_scancode(int sdl_scancode, bool make, uint8_t* out) {
    // Tested before the table lookup, which would give 0 for this key. The release undoes the
    // press in reverse order: E0 37 goes up first as E0 B7, then E0 2A as E0 AA.
    if (sdl_scancode == SDL_SCANCODE_PRINTSCREEN) {
        const uint8_t down[] = {0xE0, 0x2A, 0xE0, 0x37};
        const uint8_t up[] = {0xE0, 0xB7, 0xE0, 0xAA};
        const uint8_t* seq = make ? down : up;
        for (int i = 0; i < 4; ++i) out[i] = seq[i];
        return 4;
    }
    if (sdl_scancode == SDL_SCANCODE_PAUSE) {
        // Pause sends its whole sequence on press and nothing on release.
        if (!make) return 0;
        // The second half repeats the first with the release bit set, so 1D 45 becomes 9D C5
        // behind another E1. This is the longest sequence written here and the reason out needs
        // room for 6 bytes.
        const uint8_t seq[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
        for (int i = 0; i < 6; ++i) out[i] = seq[i];
        return 6;
    }
    uint16_t code = set1_code_of_sdl_scancode(sdl_scancode);
    if (code == 0) return 0;
    int n = 0;
    // Up arrow, 0xE048, gives E0 48 when pressed and E0 C8 when released; Escape, 0x01, gives just
    // 01 and 81.
    if (code & 0xFF00) out[n++] = 0xE0;
    uint8_t low = static_cast<uint8_t>(code & 0x7F);
    out[n++] = make ? low : static_cast<uint8_t>(low | 0x80);
    return n;
}

uint16_t set1_code_of_terminal_char(uint8_t ch, bool* needs_shift) {
    static const char row_digits[] = "1234567890-=";
    static const char row_q[] = "qwertyuiop[]";
    static const char row_a[] = "asdfghjkl;'`";
    static const char row_z[] = "zxcvbnm,./";
    static const char shifted_digits[] = "!@#$%^&*()_+";
    static const char shifted_q[] = "QWERTYUIOP{}";
    static const char shifted_a[] = "ASDFGHJKL:\"~";
    static const char shifted_z[] = "ZXCVBNM<>?";
    // One index walks both strings and only the end of plain is tested, so the two must match in
    // length and key order. The codes run on along a row: 'e' is at index 2 of row_q, giving 0x10
    // + 2 = 0x12, and 'E' gives the same code with shift set.
    struct Row {
        const char* plain;
        const char* shifted;
        uint16_t first;
    };
    static const Row rows[] = {
        {row_digits, shifted_digits, 0x02},
        {row_q, shifted_q, 0x10},
        {row_a, shifted_a, 0x1E},
        {row_z, shifted_z, 0x2C},
    };
    bool shift = false;
    uint16_t code = 0;
    // These cases win over the Ctrl+letter rule below: 0x08, 0x09, 0x0A and 0x0D are also Ctrl+H,
    // I, J and M, but come out as Backspace, Tab and Enter.
    switch (ch) {
    case 0x1B: code = 0x01; break;
    case '\r': case '\n': code = 0x1C; break;
    case '\t': code = 0x0F; break;
    case 0x7F: case 0x08: code = 0x0E; break;
    case ' ': code = 0x39; break;
    // Backslash is not part of row_a, whose last code is 0x29: 0x2A is the left Shift key, so
    // counting on would give the wrong code.
    case '\\': code = 0x2B; break;
    case '|': code = 0x2B; shift = true; break;
    default:
        for (const Row& r : rows) {
            for (int i = 0; r.plain[i]; ++i) {
                if (r.plain[i] == ch) code = static_cast<uint16_t>(r.first + i);
                if (r.shifted[i] == ch) {
                    code = static_cast<uint16_t>(r.first + i);
                    shift = true;
                }
            }
        }
        // Byte 3 gives 'a' + 2 = 'c', at index 2 of row_z, so 0x2C + 2 = 0x2E. The result is the
        // same as for a plain 'c', with shift left false.
        if (code == 0 && ch >= 1 && ch <= 26) {
            // Ctrl+letter: the letter's key (Ctrl itself is not seen).
            char letter = static_cast<char>('a' + ch - 1);
            for (const Row& r : rows)
                for (int i = 0; r.plain[i]; ++i)
                    if (r.plain[i] == letter) code = static_cast<uint16_t>(r.first + i);
        }
    }
    // The caller may pass null when it has no use for the flag. A byte that matched nothing, such
    // as 0 or one above 0x7F, leaves code 0 and shift false.
    if (needs_shift) *needs_shift = shift;
    return code;
}
