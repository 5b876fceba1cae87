// The browser's key codes as PC set-1 scan codes.
#include "host/web_keys.h"

#include <cstring>

namespace {

struct WebKey {
    const char* code;
    // The high byte is 0 or 0xE0 and the low byte is the make code, below 0x80 in each entry. The
    // value 0 is the search's answer for "not found", so no entry may use it.
    uint16_t set1;
};

constexpr WebKey keys[] = {
    {"Escape", 0x01}, {"Digit1", 0x02}, {"Digit2", 0x03}, {"Digit3", 0x04}, {"Digit4", 0x05},
    {"Digit5", 0x06}, {"Digit6", 0x07}, {"Digit7", 0x08}, {"Digit8", 0x09}, {"Digit9", 0x0A},
    {"Digit0", 0x0B}, {"Minus", 0x0C}, {"Equal", 0x0D}, {"Backspace", 0x0E}, {"Tab", 0x0F},
    {"KeyQ", 0x10}, {"KeyW", 0x11}, {"KeyE", 0x12}, {"KeyR", 0x13}, {"KeyT", 0x14},
    {"KeyY", 0x15}, {"KeyU", 0x16}, {"KeyI", 0x17}, {"KeyO", 0x18}, {"KeyP", 0x19},
    {"BracketLeft", 0x1A}, {"BracketRight", 0x1B}, {"Enter", 0x1C}, {"ControlLeft", 0x1D},
    {"KeyA", 0x1E}, {"KeyS", 0x1F}, {"KeyD", 0x20}, {"KeyF", 0x21}, {"KeyG", 0x22},
    {"KeyH", 0x23}, {"KeyJ", 0x24}, {"KeyK", 0x25}, {"KeyL", 0x26}, {"Semicolon", 0x27},
    {"Quote", 0x28}, {"Backquote", 0x29}, {"ShiftLeft", 0x2A}, {"Backslash", 0x2B},
    {"KeyZ", 0x2C}, {"KeyX", 0x2D}, {"KeyC", 0x2E}, {"KeyV", 0x2F}, {"KeyB", 0x30},
    {"KeyN", 0x31}, {"KeyM", 0x32}, {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35},
    {"ShiftRight", 0x36}, {"NumpadMultiply", 0x37}, {"AltLeft", 0x38}, {"Space", 0x39},
    {"CapsLock", 0x3A}, {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F},
    {"F6", 0x40}, {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"NumLock", 0x45},
    {"ScrollLock", 0x46}, {"Numpad7", 0x47}, {"Numpad8", 0x48}, {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A}, {"Numpad4", 0x4B}, {"Numpad5", 0x4C}, {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E}, {"Numpad1", 0x4F}, {"Numpad2", 0x50}, {"Numpad3", 0x51},
    {"Numpad0", 0x52}, {"NumpadDecimal", 0x53}, {"IntlBackslash", 0x56}, {"F11", 0x57},
    {"F12", 0x58},
    // Extended keys.
    {"NumpadEnter", 0xE01C}, {"ControlRight", 0xE01D}, {"NumpadDivide", 0xE035},
    {"AltRight", 0xE038}, {"Home", 0xE047}, {"ArrowUp", 0xE048}, {"PageUp", 0xE049},
    {"ArrowLeft", 0xE04B}, {"ArrowRight", 0xE04D}, {"End", 0xE04F}, {"ArrowDown", 0xE050},
    {"PageDown", 0xE051}, {"Insert", 0xE052}, {"Delete", 0xE053}, {"MetaLeft", 0xE05B},
    {"MetaRight", 0xE05C}, {"ContextMenu", 0xE05D},
};

}  // namespace

// Walks the table from the top and returns the first exact, case-sensitive match, so a duplicate
// name further down would have no effect. A null name and an unlisted one both give 0.
uint16_t set1_code_of_web_key(const char* code) {
    if (!code) return 0;
    for (const WebKey& k : keys)
        if (std::strcmp(k.code, code) == 0) return k.set1;
    return 0;
}

// ArrowUp is 0xE048, so it gives E0 48 going down and E0 C8 coming up. KeyA is 0x1E and gives the
// single byte 1E, then 9E. With no matching key, out is left untouched.
int set1_bytes_of_web_key(const char* code, bool make, uint8_t* out) {
    const uint16_t set1 = set1_code_of_web_key(code);
    if (set1 == 0) return 0;
    int n = 0;
    if (set1 & 0xFF00) out[n++] = 0xE0;
    // The mask drops the prefix byte and leaves bit 7 free, since that bit alone tells a release
    // from a press.
    out[n++] = static_cast<uint8_t>((set1 & 0x7F) | (make ? 0 : 0x80));
    return n;
}
