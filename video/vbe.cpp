// VBE calls through DPMI: conventional blocks (0100h/0101h), the real-mode
// interrupt (0300h) and the physical mapping of the frame buffer (0800h/0801h).
#include "video/vbe.h"

#include <cstdlib>
#include <cstring>

#include "machine/memory.h"
#include "video/vbe_far.h"

// State shared by every call here: a function sets its registers, the interrupt writes the answers
// back over them, and the next call starts from what is left. Results must therefore be read
// before another call is made.
RealModeRegisters RealModeCall{};
VbePmEntries vbe_pm_entries{};

namespace {

// Callers receive pointers into these two buffers, not copies, so the next query of the same kind
// overwrites what an earlier pointer shows.
uint8_t controller_copy[vbe_controller_info_size];
uint8_t mode_copy[vbe_mode_info_size];
uint16_t last_mode = 0;

// The block borrowed for the current exchange.
struct ConventionalBlock {
    uint16_t selector;
    uint16_t segment;
    uint8_t* linear;
};
ConventionalBlock block{};

// Linear range of the block that the last 4F00h call used; pointers into it
// are read from controller_copy.
uint32_t controller_block_flat = 0;
// While this is false the address test in vbe_far_data is off; a flat start of 0 would otherwise
// claim the first 512 bytes of real-mode memory.
bool controller_block_known = false;

// A paragraph is 16 bytes, so 0x20 gives the 512 bytes of controller information and 0x10 the 256
// of a mode. DPMI returns the segment, which the BIOS needs, in AX and the selector, which freeing
// needs, in DX.
bool allocate_block(uint16_t paragraphs) {
    DpmiRegisters r{};
    r.eax = 0x0100;
    r.ebx = paragraphs;
    dpmi_int31(r);
    if (r.carry) return false;
    block.segment = static_cast<uint16_t>(r.eax);
    block.selector = static_cast<uint16_t>(r.edx);
    block.linear = real_pointer(block.segment, 0);
    return block.linear != nullptr;
}

// Uses registers of its own, so the VBE status in RealModeCall can still be tested after the block
// is released.
bool free_block() {
    DpmiRegisters r{};
    r.eax = 0x0101;
    r.edx = block.selector;
    dpmi_int31(r);
    return !r.carry;
}

void simulate_video_interrupt() {
    DpmiRegisters r{};
    r.eax = 0x0300;
    // BL is the interrupt number, 10h, and BH the flags, 0. CX = 0 copies no stack words to the
    // real-mode side.
    r.ebx = 0x0010;
    r.ecx = 0;
    r.edi = reinterpret_cast<uintptr_t>(&RealModeCall);
    dpmi_int31(r);
}

void point_at_block() {
    RealModeCall.es = block.segment;
    // With DI cleared, ES:DI is segment:0000, the start of the block.
    RealModeCall.edi &= 0xFFFF0000u;
}

// Looks at AL alone, so it tells whether the function exists, not whether it succeeded: AX = 014Fh
// passes. Where success matters, the whole of AX is compared with 004Fh.
bool supported() { return (RealModeCall.eax & 0xFF) == 0x4F; }

}  // namespace

const uint8_t* vbe_controller_info() {
    if (!allocate_block(0x20)) return nullptr;
    point_at_block();
    RealModeCall.eax = (RealModeCall.eax & 0xFFFF0000u) | 0x4F00;
    // The signature has to be in the block before the interrupt, because the BIOS reads it there
    // to decide whether to fill in the VBE 2.0 fields.
    std::memcpy(block.linear, "VBE2", 4);
    simulate_video_interrupt();
    std::memcpy(controller_copy, block.linear, sizeof controller_copy);
    // Far pointers inside the information may point back into this block. Its address is kept
    // after the release so that they can be redirected to the copy; segment 0x1234 gives 0x12340.
    controller_block_flat = static_cast<uint32_t>(block.segment) * 16;
    controller_block_known = true;
    if (!free_block()) return nullptr;
    if (!supported()) return nullptr;
    return controller_copy;
}

const uint8_t* vbe_mode_info(uint16_t mode) {
    last_mode = mode;
    if (!allocate_block(0x10)) return nullptr;
    RealModeCall.ecx = (RealModeCall.ecx & 0xFFFF0000u) | mode;
    point_at_block();
    RealModeCall.eax = (RealModeCall.eax & 0xFFFF0000u) | 0x4F01;
    simulate_video_interrupt();
    // A mode the BIOS has no information for answers AX = 014Fh (supported,
    // failed); its block holds no mode, so the status counts too.
    if ((RealModeCall.eax & 0xFFFF) != 0x004F) {
        free_block();
        return nullptr;
    }
    std::memcpy(mode_copy, block.linear, sizeof mode_copy);
    free_block();
    return mode_copy;
}

int vbe_pm_interface() {
    RealModeCall.eax = (RealModeCall.eax & 0xFFFF0000u) | 0x4F0A;
    // BL = 0 asks for the table's address. The BIOS answers with ES:DI pointing at its own table,
    // so no block is borrowed.
    RealModeCall.ebx &= 0xFFFFFF00u;
    simulate_video_interrupt();
    if (!supported()) return -1;
    const uint8_t* table = real_pointer(RealModeCall.es, static_cast<uint16_t>(RealModeCall.edi));
    if (!table) return -1;
    // The table begins with 16-bit offsets counted from its own start: a first word of 0x0010 puts
    // set_window 16 bytes into it.
    vbe_pm_entries.set_window = table + read_le16(table);
    vbe_pm_entries.set_display_start = table + read_le16(table + 2);
    vbe_pm_entries.set_primary_palette = table + read_le16(table + 4);
    return 0;
}

int vbe_check() {
    const uint8_t* info = vbe_controller_info();
    if (!info) return 1;
    // The major version is in the high byte: 0x0102 returns 2, 0x0200 goes on. As the comparison
    // is signed, words from 0x8000 up return 2 as well.
    if (static_cast<int16_t>(read_le16(info + vbe_field::version)) < 0x0200) return 2;
    if (vbe_pm_interface() != 0) return 3;
    return 0;
}

uint16_t vbe_find_mode(uint16_t width, uint16_t height, uint8_t bits) {
    const uint8_t* info = vbe_controller_info();
    if (!info) return 0;
    // The list is copied, terminator included, before any mode query borrows
    // conventional memory that may overlap it.
    uint32_t list = vbe_far_pointer_at(info, vbe_field::video_modes);
    // Starts at 1 to count the terminator: 0x101, 0x103, 0xFFFF gives 3. An unreadable list reads
    // as 0xFFFF at once, leaving only the terminator, and the search returns 0.
    uint32_t count = 1;
    while (vbe_far_mode_at(list, count - 1) != 0xFFFF) ++count;
    uint16_t* modes = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
    if (!modes) return 0;
    for (uint32_t i = 0; i < count; ++i) modes[i] = vbe_far_mode_at(list, i);
    uint16_t found = 0;
    for (const uint16_t* m = modes; *m != 0xFFFF; ++m) {
        const uint8_t* mode = vbe_mode_info(*m);
        if (mode && read_le16(mode + vbe_field::x_resolution) == width &&
            read_le16(mode + vbe_field::y_resolution) == height && mode[vbe_field::bits_per_pixel] == bits) {
            found = *m;
            break;
        }
    }
    std::free(modes);
    return found;
}

uint8_t* vbe_set_linear_mode(uint16_t mode) {
    last_mode = mode;
    const uint8_t* info = vbe_mode_info(mode);
    if (!info) return nullptr;
    RealModeCall.eax = (RealModeCall.eax & 0xFFFF0000u) | 0x4F02;
    // Bit 14 selects the linear frame buffer, so mode 0x101 is sent as 0x4101. Bit 15, which would
    // keep the old display memory, is not added.
    RealModeCall.ebx = (RealModeCall.ebx & 0xFFFF0000u) | static_cast<uint16_t>(mode | 0x4000);
    simulate_video_interrupt();
    if ((RealModeCall.eax & 0xFFFF) != 0x004F) return nullptr;
    // info still points at mode_copy, which the mode set above does not touch.
    uint32_t physical = read_le32(info + vbe_field::phys_base);
    DpmiRegisters r{};
    r.eax = 0x0800;
    r.ebx = physical >> 16;
    r.ecx = physical & 0xFFFF;
    // SI:DI is the size to map, 0x003FFFFF, one byte short of 4 MB. BX:CX carries the physical
    // address in and the linear address out.
    r.esi = 0x003F;
    r.edi = 0xFFFF;
    dpmi_int31(r);
    if (r.carry) return nullptr;
    uintptr_t linear = (static_cast<uintptr_t>(r.ebx & 0xFFFF) << 16) | (r.ecx & 0xFFFF);
    return reinterpret_cast<uint8_t*>(linear);
}

void vbe_unmap(uint8_t* address) {
    uintptr_t linear = reinterpret_cast<uintptr_t>(address);
    DpmiRegisters r{};
    r.eax = 0x0801;
    r.ebx = static_cast<uint32_t>(linear >> 16) & 0xFFFF;
    r.ecx = static_cast<uint32_t>(linear & 0xFFFF);
    dpmi_int31(r);
}

// Far pointers of the controller information.

uint32_t vbe_far_pointer_at(const uint8_t* info, int offset) { return read_le32(info + offset); }

const uint8_t* vbe_far_data(uint32_t far_pointer, uint32_t* available) {
    uint16_t segment = static_cast<uint16_t>(far_pointer >> 16);
    uint16_t offset = static_cast<uint16_t>(far_pointer);
    uint32_t flat = static_cast<uint32_t>(segment) * 16 + offset;
    // Compares flat addresses, so any segment and offset pair naming the same byte matches. With
    // the block at segment 0x2000, 2000:0100 is flat 0x20100 and yields controller_copy + 256 with
    // 256 bytes available.
    if (controller_block_known && flat >= controller_block_flat &&
        flat < controller_block_flat + vbe_controller_info_size) {
        *available = controller_block_flat + vbe_controller_info_size - flat;
        return controller_copy + (flat - controller_block_flat);
    }
    const uint8_t* host = real_pointer(segment, offset);
    if (!host || flat >= conventional_memory_size) {
        *available = 0;
        return nullptr;
    }
    *available = conventional_memory_size - flat;
    // Stop at the graphics window, which is not plain memory.
    if (flat < vga_window_address && *available > vga_window_address - flat) *available = vga_window_address - flat;
    return host;
}

std::string vbe_far_string(uint32_t far_pointer) {
    uint32_t available = 0;
    const uint8_t* p = vbe_far_data(far_pointer, &available);
    std::string text;
    if (!p) return text;
    for (uint32_t i = 0; i < available && i < 255 && p[i]; ++i) text.push_back(static_cast<char>(p[i]));
    return text;
}

uint16_t vbe_far_mode_at(uint32_t far_pointer, uint32_t i) {
    uint32_t available = 0;
    const uint8_t* p = vbe_far_data(far_pointer, &available);
    // Fewer than two bytes are refused first, since the unsigned subtraction would wrap. With 5
    // bytes available the last index is (5 - 2) / 2 = 1; entry 2 would need a sixth byte.
    if (!p || available < 2 || i > (available - 2) / 2) return 0xFFFF;
    return read_le16(p + 2 * i);
}

// Only clears the state held here and makes no DPMI call, so a mapped frame buffer stays mapped.
void vbe_reset() {
    RealModeCall = RealModeRegisters{};
    vbe_pm_entries = VbePmEntries{};
    std::memset(controller_copy, 0, sizeof controller_copy);
    std::memset(mode_copy, 0, sizeof mode_copy);
    last_mode = 0;
    block = ConventionalBlock{};
    controller_block_flat = 0;
    controller_block_known = false;
}
