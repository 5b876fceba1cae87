// The video card's VESA BIOS Extensions: controller and mode information,
// linear-frame-buffer mode set, protected-mode table.
#include "machine/vesa.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "machine/bios_video.h"
#include "machine/memory.h"
#include "machine/vga.h"

// Answers the guest's VBE calls on behalf of a configurable card. vbe_bios_call installs the card
// on first use and dispatches on AL; each handler reads its arguments from the real-mode
// registers, writes its results to guest memory or registers and reports through AX. Installing
// obtains host memory for the frame buffer, maps it at the card's physical base and writes the
// strings, mode list and protected-mode table into the card's ROM, which later answers point into.
// A successful mode set records the mode in vbe_state, and vbe_configure or vbe_leave_mode clears
// it again.
VbeState vbe_state{};

namespace {

// Used while the configured card has no list of its own. Whether an entry can really be set also
// depends on the card's memory, which set_mode checks.
const VbeModeEntry built_in_modes[] = {
    {0x100, 640, 400, 8},   {0x101, 640, 480, 8},   {0x103, 800, 600, 8},   {0x105, 1024, 768, 8},
    {0x10D, 320, 200, 15},  {0x10E, 320, 200, 16},  {0x110, 640, 480, 15},  {0x111, 640, 480, 16},
    {0x114, 800, 600, 16},  {0x117, 1024, 768, 16}, {0x130, 320, 200, 8},   {0x131, 320, 400, 8},
    {0x133, 320, 400, 16},  {0x135, 320, 240, 16},
};

// Where the card's ROM keeps what a VBE 1.x request points at.
constexpr uint16_t rom_segment = 0xC000;
constexpr uint16_t rom_strings = 0x0100;     // OEM, vendor, product, revision
constexpr uint16_t rom_pm_table = 0x0400;    // protected-mode table
constexpr uint16_t rom_window_function = 0x0480;
constexpr uint16_t rom_mode_list = 0x0800;   // up to 1024 entries
// One of the 1024 words from 0x0800 is kept for the 0xFFFF end mark, so the list ends at 0x0FFF at
// the latest.
constexpr int max_rom_modes = 1023;
constexpr int info_list_offset = 34;         // reserved area of the 512-byte block
// The list must end before the strings at offset 256: (256 - 34) / 2 = 111 words, less one for the
// end mark, leaves 110 modes.
constexpr int info_list_capacity = (256 - info_list_offset) / 2 - 1;
constexpr int info_oem_data = 256;

VbeCardConfig card = vbe_default_card();
bool card_installed = false;
uint8_t* frame_buffer = nullptr;
// Size actually allocated, which may exceed what the present card needs after a switch from a
// larger one; 0 when the allocation failed.
uint32_t frame_buffer_size = 0;

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
// Real-mode far pointers are stored offset first, then segment, both little-endian.
void put_far(uint8_t* p, uint16_t segment, uint16_t offset) {
    put16(p, offset);
    put16(p + 2, segment);
}

const VbeModeEntry* modes() { return card.modes ? card.modes : built_in_modes; }
// Goes with modes(): both test the same pointer, so a list and its count always belong together.
int mode_count() {
    return card.modes ? card.mode_count : static_cast<int>(std::size(built_in_modes));
}

// The first entry wins if a configured list repeats a number. The pointer refers into the list
// itself, so it lasts only as long as that list.
const VbeModeEntry* find_mode(uint16_t number) {
    for (int i = 0; i < mode_count(); ++i)
        if (modes()[i].number == number) return &modes()[i];
    return nullptr;
}

uint32_t card_bytes() { return static_cast<uint32_t>(card.total_memory) * 0x10000u; }
// Rounds the pixel up to whole bytes: 15 bits take (15 + 7) / 8 = 2, so a 640-pixel line is 1280
// bytes. There is no padding between lines.
uint16_t bytes_per_line(const VbeModeEntry& m) { return static_cast<uint16_t>(m.width * ((m.bits + 7) / 8)); }

// Copies a string into the ROM or a buffer; returns the bytes used.
uint16_t put_string(uint8_t* p, const char* s) {
    size_t n = s ? std::strlen(s) : 0;
    if (n) std::memcpy(p, s, n);
    p[n] = 0;
    return static_cast<uint16_t>(n + 1);
}

void build_rom() {
    uint8_t* rom = real_pointer(rom_segment, 0);
    if (!rom) return;
    uint16_t at = rom_strings;
    // The OEM string has to come first: controller_info points at rom_strings for callers that did
    // not ask for VBE 2.0 data.
    for (const char* s : {card.oem_string, card.vendor_name, card.product_name, card.product_revision})
        at = static_cast<uint16_t>(at + put_string(rom + at, s));
    // Protected-mode table: offsets of set window, set display start, set
    // primary palette, and of the port/memory list; each entry is a RET.
    uint8_t* table = rom + rom_pm_table;
    put16(table + 0, 8);
    put16(table + 2, 9);
    put16(table + 4, 10);
    put16(table + 6, 11);
    // The three one-byte routines sit at offsets 8, 9 and 10, as the words above announce. With
    // the 2-byte list at 11 the table is 13 bytes long, the size pm_interface returns in CX.
    table[8] = table[9] = table[10] = 0xC3;
    put16(table + 11, 0xFFFF);   // no ports or memory need I/O permission
    // A far return, since callers reach the window function through the far pointer in the mode
    // information.
    rom[rom_window_function] = 0xCB;
    int n = std::min(mode_count(), max_rom_modes);
    for (int i = 0; i < n; ++i) put16(rom + rom_mode_list + 2 * i, modes()[i].number);
    put16(rom + rom_mode_list + 2 * n, 0xFFFF);
}

void install_card() {
    // At least the whole 4 MB aperture is backed, even for the default card with 32 * 64 KB = 2
    // MB.
    uint32_t needed = std::max(card_bytes(), vbe_aperture_size);
    if (!frame_buffer || frame_buffer_size < needed) {
        // A larger card: a new buffer (the old one stays reserved but unused).
        frame_buffer = allocate_low_memory(needed);
        frame_buffer_size = frame_buffer ? needed : 0;
    }
    register_physical_region(card.frame_buffer_physical, frame_buffer, frame_buffer_size);
    build_rom();
    card_installed = true;
}

void ensure_card() {
    if (!card_installed) install_card();
}

// Only the low half changes; the caller's upper 16 bits of EAX survive.
void set_ax(RealModeRegisters& r, uint16_t ax) { r.eax = (r.eax & 0xFFFF0000u) | ax; }

void controller_info(RealModeRegisters& r) {
    uint8_t* block = real_pointer(r.es, static_cast<uint16_t>(r.edi));
    if (!block) {
        set_ax(r, 0x014F);
        return;
    }
    // The signature must be read before the block is cleared. It also decides the size: without it
    // the caller may have provided just 256 bytes, so nothing beyond them is written.
    const bool vbe2 = card.version >= 0x0200 && std::memcmp(block, "VBE2", 4) == 0;
    std::memset(block, 0, vbe2 ? 512 : 256);
    std::memcpy(block, "VESA", 4);
    put16(block + 4, card.version);
    put32(block + 10, 0);   // capabilities: fixed 6-bit DAC
    put16(block + 18, card.total_memory);
    put16(block + 20, card.software_revision);   // reserved before 2.0; such cards configure 0
    const int n = mode_count();
    if (vbe2 && !card.list_in_rom && n <= info_list_capacity) {
        // The list and the strings go into the caller's block, as 2.0 drivers do.
        uint16_t base = static_cast<uint16_t>(r.edi);
        for (int i = 0; i < n; ++i) put16(block + info_list_offset + 2 * i, modes()[i].number);
        put16(block + info_list_offset + 2 * n, 0xFFFF);
        put_far(block + 14, r.es, static_cast<uint16_t>(base + info_list_offset));
    } else {
        // Also taken when the list is too long for the block; build_rom has put a copy in the ROM.
        put_far(block + 14, rom_segment, rom_mode_list);
    }
    if (vbe2) {
        uint16_t base = static_cast<uint16_t>(r.edi);
        uint16_t at = info_oem_data;
        uint8_t* pointers[] = {block + 6, block + 22, block + 26, block + 30};
        const char* strings[] = {card.oem_string, card.vendor_name, card.product_name, card.product_revision};
        // Packs the strings one after another from offset 256. The default OEM string has 25
        // characters and a terminator, so the vendor name starts at 282.
        for (int i = 0; i < 4; ++i) {
            put_far(pointers[i], r.es, static_cast<uint16_t>(base + at));
            uint16_t room = static_cast<uint16_t>(512 - at - 1);
            size_t len = strings[i] ? std::min<size_t>(std::strlen(strings[i]), room) : 0;
            std::memcpy(block + at, strings[i] ? strings[i] : "", len);
            block[at + len] = 0;
            at = static_cast<uint16_t>(at + len + 1);
        }
    } else {
        put_far(block + 6, rom_segment, rom_strings);
    }
    set_ax(r, 0x004F);
}

void fill_mode_info(uint8_t* info, const VbeModeEntry& m) {
    std::memset(info, 0, 256);
    const uint16_t line = bytes_per_line(m);
    put16(info + 0, 0x009B);   // supported, colour, graphics, linear frame buffer
    info[2] = 0x07;            // window A relocatable, readable, writable
    put16(info + 4, 64);       // window granularity and size, KB
    put16(info + 6, 64);
    put16(info + 8, 0xA000);
    put_far(info + 12, rom_segment, rom_window_function);
    put16(info + 16, line);
    put16(info + 18, m.width);
    put16(info + 20, m.height);
    info[22] = 8;
    info[23] = 16;
    info[24] = 1;
    info[25] = m.bits;
    info[26] = 1;
    info[27] = m.bits == 8 ? 4 : 6;   // packed pixel or direct colour
    uint32_t page = static_cast<uint32_t>(line) * m.height;
    // Whole screens that fit in the card's memory; the field holds that number minus one. With 2
    // MB, 640x480 at 8 bits gives 2097152 / 307200 = 6, stored as 5. The test keeps a mode of zero
    // size from dividing by zero.
    uint32_t pages = page ? card_bytes() / page : 0;
    info[29] = static_cast<uint8_t>(pages ? std::min<uint32_t>(pages - 1, 255) : 0);
    info[30] = 1;
    // Width and lowest bit position of red, green, blue and the unused bits. At 16 bits, red is 5
    // bits from bit 11, so full red is 0xF800. Palette modes keep all zeros.
    struct Masks { uint8_t r, rp, g, gp, b, bp, x, xp; };
    Masks k{};
    if (m.bits == 15) k = {5, 10, 5, 5, 5, 0, 1, 15};
    if (m.bits == 16) k = {5, 11, 6, 5, 5, 0, 0, 0};
    if (m.bits == 24) k = {8, 16, 8, 8, 8, 0, 0, 0};
    if (m.bits == 32) k = {8, 16, 8, 8, 8, 0, 8, 24};
    const uint8_t masks[8] = {k.r, k.rp, k.g, k.gp, k.b, k.bp, k.x, k.xp};
    std::memcpy(info + 31, masks, 8);
    put32(info + 40, card.frame_buffer_physical);
}

bool info_fails(uint16_t number) {
    // Zero marks an unused slot, so it must not match a request for mode 0.
    for (uint16_t f : card.failing_info_modes)
        if (f && f == number) return true;
    return false;
}

void mode_info(RealModeRegisters& r) {
    // Drops the flag bits 14 and 15, so 0x4101 finds mode 0x101.
    const uint16_t number = static_cast<uint16_t>(r.ecx) & 0x3FFF;
    const VbeModeEntry* m = find_mode(number);
    uint8_t* info = real_pointer(r.es, static_cast<uint16_t>(r.edi));
    if (!m || info_fails(number) || !info) {
        set_ax(r, 0x014F);
        return;
    }
    fill_mode_info(info, *m);
    set_ax(r, 0x004F);
}

void set_mode(RealModeRegisters& r) {
    const uint16_t bx = static_cast<uint16_t>(r.ebx);
    const uint16_t number = bx & 0x01FF;
    const VbeModeEntry* m = find_mode(number);
    const uint32_t size = m ? static_cast<uint32_t>(bytes_per_line(*m)) * m->height : 0;
    // Everything is checked before anything is changed, so a refused call leaves the current mode
    // and picture as they were.
    if (card.fail_mode_set || !m || size > card_bytes() || !frame_buffer) {
        set_ax(r, 0x014F);
        return;
    }
    // Clears the card's own memory, not the rest of the aperture; bit 15 asks to keep the
    // contents.
    if (!(bx & 0x8000)) std::memset(frame_buffer, 0, std::min(card_bytes(), frame_buffer_size));
    vbe_state = {number, m->width, m->height, m->bits, bytes_per_line(*m), frame_buffer};
    // Direct-colour pixels carry their own colour; 8-bit pixels are DAC indices and need a defined
    // palette.
    if (m->bits == 8) video_bios_default_palette();
    // A mask left behind by an earlier program would fold palette indices together.
    vga_set_pel_mask(0xFF);
    vga_show();
    set_ax(r, 0x004F);
}

void pm_interface(RealModeRegisters& r) {
    if (!card.pm_interface) return;   // not supported: AX comes back unchanged
    if ((r.ebx & 0xFF) != 0) {
        set_ax(r, 0x014F);
        return;
    }
    // The table is handed out in place in the ROM; only the low halves of EDI and ECX are
    // replaced.
    r.es = rom_segment;
    r.edi = (r.edi & 0xFFFF0000u) | rom_pm_table;
    r.ecx = (r.ecx & 0xFFFF0000u) | 13;
    set_ax(r, 0x004F);
}

}  // namespace

VbeCardConfig vbe_default_card() {
    VbeCardConfig c{};
    c.present = true;
    c.version = 0x0200;
    c.total_memory = 32;
    c.software_revision = 0x0103;
    c.oem_string = "Lumenar LX-2 VBE 2.0 BIOS";
    c.vendor_name = "Lumenar Graphics";
    c.product_name = "LX-2 PCI Accelerator";
    c.product_revision = "Rev. B";
    c.pm_interface = true;
    c.frame_buffer_physical = vbe_frame_buffer_physical;
    return c;
}

// The configuration is copied, but its strings and mode list are kept as pointers. The mode is
// cleared first because vbe_state may point to a buffer that install_card replaces.
void vbe_configure(const VbeCardConfig& config) {
    card = config;
    // A negative count becomes an empty list, so build_rom writes just the end mark at the list's
    // start.
    if (card.modes && card.mode_count < 0) card.mode_count = 0;
    vbe_state = {};
    install_card();
}

const VbeCardConfig& vbe_card() { return card; }

void vbe_leave_mode() { vbe_state = {}; }

void vbe_bios_call(RealModeRegisters& r) {
    ensure_card();
    if (!card.present) return;   // no extensions: AH = 4Fh is unknown, AX unchanged
    switch (r.eax & 0xFF) {
        case 0x00: controller_info(r); break;
        case 0x01: mode_info(r); break;
        case 0x02: set_mode(r); break;
        case 0x03:
            // Reports the number without the flag bits given at the mode set, and 0 when no VBE
            // mode is active.
            r.ebx = (r.ebx & 0xFFFF0000u) | vbe_state.mode;
            set_ax(r, 0x004F);
            break;
        case 0x0A:
            // Before version 2.0 the function does not exist, so AX stays unchanged rather than
            // reporting failure.
            if (card.version >= 0x0200) pm_interface(r);
            break;
        default: set_ax(r, 0x014F); break;
    }
}
