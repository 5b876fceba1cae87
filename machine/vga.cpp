// The VGA's registers, DAC and planes, reached through its ports and the
// graphics window at 0xA0000.
#include "machine/vga.h"

#include <cstring>

#include "machine/cpu.h"
#include "machine/display_switch.h"
#include "machine/vga_even_bytes.h"

// Keeps the whole VGA in one vga_state and gives it three ways in. The guest's port accesses go
// through read_port and write_port, which follow the index, flip-flop and protection rules; the
// vga_set and vga_load_registers calls change the same registers directly; and window accesses go
// through the store, fill and load functions. How a window offset maps to planes is decided at
// each access from the sequencer and graphics registers, so a register change affects the next
// access at once. vga_attach must run before the ports respond.
VgaState vga_state{};

namespace {

// Kept outside vga_state so that vga_reset does not forget that the ports are registered.
bool attached = false;

uint8_t read_port(uint16_t port) {
    VgaState& v = vga_state;
    switch (port) {
        case 0x3C0: return v.attribute_index;
        // Bit 5 of the index is the display-on flag, not part of the register number, so it is
        // masked off before the range check.
        case 0x3C1: return (v.attribute_index & 0x1F) < 21 ? v.attribute[v.attribute_index & 0x1F] : 0xFF;
        case 0x3C4: return v.sequencer_index;
        case 0x3C5: return v.sequencer_index < 5 ? v.sequencer[v.sequencer_index] : 0xFF;
        case 0x3C6: return v.pel_mask;
        case 0x3C7: return v.dac_reading ? 0x03 : 0x00;
        case 0x3C8: return v.dac_write_index;
        case 0x3C9: {
            uint8_t value = v.dac[v.dac_read_index][v.dac_read_component];
            // Three reads deliver red, green and blue, then the index moves on by itself. As an
            // 8-bit value it wraps from 255 to 0, so it cannot leave the DAC.
            if (++v.dac_read_component == 3) {
                v.dac_read_component = 0;
                ++v.dac_read_index;
            }
            return value;
        }
        case 0x3CC: return v.misc_output;
        case 0x3CE: return v.graphics_index;
        case 0x3CF: return v.graphics_index < 9 ? v.graphics[v.graphics_index] : 0xFF;
        case 0x3D4: return v.crtc_index;
        case 0x3D5: return v.crtc_index < 25 ? v.crtc[v.crtc_index] : 0xFF;
        case 0x3DA:
            // Reading the status resets the attribute flip-flop; retrace and
            // display enable toggle so that wait loops always end.
            v.attribute_data_next = false;
            // Odd-numbered reads return bits 0 and 3 set, even-numbered ones return both clear, so
            // a loop waiting for either state ends within two reads.
            return (++v.status_reads & 1) ? 0x09 : 0x00;
        default: return 0xFF;
    }
}

void write_crtc(uint8_t index, uint8_t value) {
    VgaState& v = vga_state;
    if (index >= 25) return;
    if ((v.crtc[crtc_vertical_retrace_end] & crtc_protect_bit) && index <= 7) {
        // Under protection only bit 4 of the overflow register gets through: with 0x1F stored,
        // writing 0x00 leaves 0x0F.
        if (index == crtc_overflow) v.crtc[crtc_overflow] = static_cast<uint8_t>((v.crtc[crtc_overflow] & ~0x10) | (value & 0x10));
        return;
    }
    v.crtc[index] = value;
}

void write_port(uint16_t port, uint8_t value) {
    VgaState& v = vga_state;
    switch (port) {
        case 0x3C0:
            // One port takes index and data in turn. A program that does not know whose turn it is
            // reads 0x3DA first, which makes the next write an index.
            if (!v.attribute_data_next) {
                v.attribute_index = value & 0x3F;
            } else if ((v.attribute_index & 0x1F) < 21) {
                v.attribute[v.attribute_index & 0x1F] = value;
            }
            // Flips even when the data was dropped for an index past 20, so the index/data order
            // stays in step.
            v.attribute_data_next = !v.attribute_data_next;
            break;
        case 0x3C2: v.misc_output = value; break;
        case 0x3C4: v.sequencer_index = value; break;
        case 0x3C5:
            if (v.sequencer_index < 5) v.sequencer[v.sequencer_index] = value;
            break;
        case 0x3C6: v.pel_mask = value; break;
        case 0x3C7:
            // Reading and writing have separate indices and component counters. Setting an index
            // restarts its colour at red, even if the previous triple was incomplete.
            v.dac_read_index = value;
            v.dac_read_component = 0;
            v.dac_reading = true;
            break;
        case 0x3C8:
            v.dac_write_index = value;
            v.dac_write_component = 0;
            v.dac_reading = false;
            break;
        case 0x3C9:
            v.dac[v.dac_write_index][v.dac_write_component] = value & 0x3F;
            if (++v.dac_write_component == 3) {
                v.dac_write_component = 0;
                ++v.dac_write_index;
            }
            break;
        case 0x3CE: v.graphics_index = value; break;
        case 0x3CF:
            if (v.graphics_index < 9) v.graphics[v.graphics_index] = value;
            break;
        case 0x3D4: v.crtc_index = value; break;
        case 0x3D5: write_crtc(v.crtc_index, value); break;
        default: break;
    }
}

inline bool chain4() { return vga_state.sequencer[seq_memory_mode] & 0x08; }
// Odd/even addressing is on while bit 2 is clear. Chain-4 takes precedence, so the store functions
// test that first.
inline bool odd_even() { return !(vga_state.sequencer[seq_memory_mode] & 0x04); }

}  // namespace

void vga_attach() {
    if (attached) return;
    attached = true;
    register_ports(0x3C0, 0x3CF, read_port, write_port);
    register_ports(0x3D4, 0x3D5, read_port, write_port);
    register_ports(0x3DA, 0x3DA, read_port, write_port);
}

void vga_reset() {
    vga_state = VgaState{};
    // With a mask of 0 each colour lookup would end at DAC entry 0.
    vga_state.pel_mask = 0xFF;
}

// Copies whole register files, so the CRTC protection does not apply even if the old or new
// register 0x11 has it on. The DAC colours and plane contents stay as they are.
void vga_load_registers(const VgaRegisterSet& set) {
    VgaState& v = vga_state;
    v.misc_output = set.misc;
    std::memcpy(v.sequencer, set.sequencer, sizeof v.sequencer);
    std::memcpy(v.crtc, set.crtc, sizeof v.crtc);
    std::memcpy(v.graphics, set.graphics, sizeof v.graphics);
    std::memcpy(v.attribute, set.attribute, sizeof v.attribute);
    v.attribute_index = 0x20;   // palette address source: display on
    // The next write to 0x3C0 must be taken as an index, whatever state the last program left.
    v.attribute_data_next = false;
    v.sequencer[seq_reset] = 0x03;   // out of reset
    v.pel_mask = 0xFF;
    vga_show();
}

void vga_set_misc_output(uint8_t value) { vga_state.misc_output = value; }

void vga_set_sequencer(uint8_t index, uint8_t value) {
    if (index < sizeof vga_state.sequencer) vga_state.sequencer[index] = value;
}

// Bypasses the write protection that write_crtc enforces; an index past the last register is
// ignored.
void vga_set_crtc(uint8_t index, uint8_t value) {
    if (index < sizeof vga_state.crtc) vga_state.crtc[index] = value;
}

// Leaves the DAC port indices alone, so a guest's half-finished colour sequence is not disturbed.
void vga_set_dac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* entry = vga_state.dac[index];
    entry[0] = red & 0x3F;
    entry[1] = green & 0x3F;
    entry[2] = blue & 0x3F;
}

void vga_set_pel_mask(uint8_t mask) { vga_state.pel_mask = mask; }

// Records the moment of the switch, so the display side can tell whether the VGA was shown more
// recently than another source.
void vga_show() { vga_state.shown_since = display_switch_stamp(); }
uint32_t vga_shown_since() { return vga_state.shown_since; }

void vga_clear_plane(int plane) {
    if (plane >= 0 && plane < 4) std::memset(vga_state.planes[plane], 0, vga_plane_size);
}

// Ignores the map mask and addressing mode: offset counts bytes within the plane. Data past the
// plane's end is cut off.
void vga_write_plane(int plane, uint32_t offset, const uint8_t* data, size_t count) {
    if (plane < 0 || plane >= 4 || offset >= vga_plane_size) return;
    if (count > vga_plane_size - offset) count = vga_plane_size - offset;
    std::memcpy(vga_state.planes[plane] + offset, data, count);
}

void vga_store(uint32_t offset, uint8_t value) {
    if (offset >= vga_plane_size) return;
    VgaState& v = vga_state;
    uint8_t mask = v.sequencer[seq_map_mask] & 0x0F;
    if (chain4()) {
        uint32_t plane = offset & 3;
        // The low two bits choose the plane and are cleared in the address: offset 5 goes to plane
        // 1 at 4, if map mask bit 1 is set.
        if (mask & (1u << plane)) v.planes[plane][offset & ~3u] = value;
    } else if (odd_even()) {
        // Even offsets reach planes 0 and 2, odd ones planes 1 and 3, each under its own mask bit.
        // Offset 5 is stored at address 4 of planes 1 and 3.
        uint32_t plane = offset & 1;
        uint32_t address = offset & ~1u;
        if (mask & (1u << plane)) v.planes[plane][address] = value;
        if (mask & (4u << plane)) v.planes[plane + 2][address] = value;
    } else {
        for (int p = 0; p < 4; ++p)
            if (mask & (1u << p)) v.planes[p][offset] = value;
    }
}

void vga_store_block(uint32_t offset, const uint8_t* data, size_t count) {
    if (offset >= vga_plane_size) return;
    // Subtracting from the plane size, rather than adding count to offset, cannot overflow for a
    // huge count.
    if (count > vga_plane_size - offset) count = vga_plane_size - offset;
    // Unchained, neighbouring bytes stay in the same planes, so one copy per enabled plane is
    // enough. In the other modes the plane changes with the offset and each byte takes vga_store.
    if (!chain4() && !odd_even()) {
        uint8_t mask = vga_state.sequencer[seq_map_mask] & 0x0F;
        for (int p = 0; p < 4; ++p)
            if (mask & (1u << p)) std::memcpy(vga_state.planes[p] + offset, data, count);
        return;
    }
    for (size_t i = 0; i < count; ++i) vga_store(static_cast<uint32_t>(offset + i), data[i]);
}

void vga_store_strided(uint32_t offset, const uint8_t* data, size_t count, uint32_t stride) {
    if (offset >= vga_plane_size || count == 0) return;
    // Must be handled before the division by stride below; count is already known to be at least
    // 1.
    if (stride == 0) {
        vga_store(offset, data[count - 1]);   // every store hits the same address; the last one stays
        return;
    }
    // Number of stores that land inside the window. Offset 0xFFFA with stride 2 gives 5 / 2 + 1 =
    // 3: 0xFFFA, 0xFFFC and 0xFFFE.
    const size_t fit = (vga_plane_size - 1 - offset) / stride + 1;
    if (count > fit) count = fit;
    if (stride == 1) {
        vga_store_block(offset, data, count);
        return;
    }
    // Works on each enabled plane directly. The trimmed count matters here, because the routine
    // does no bounds check of its own.
    if (stride == 2 && !chain4() && !odd_even()) {
        const uint8_t mask = vga_state.sequencer[seq_map_mask] & 0x0F;
        const VgaEvenBytes even_bytes = vga_even_bytes_best();
        for (int p = 0; p < 4; ++p)
            if (mask & (1u << p)) even_bytes(vga_state.planes[p] + offset, data, count);
        return;
    }
    for (size_t i = 0; i < count; ++i) vga_store(static_cast<uint32_t>(offset + i * stride), data[i]);
}

// Gives the same result as count single stores of value; unchained mode fills each enabled plane
// in one go.
void vga_fill(uint32_t offset, uint8_t value, size_t count) {
    if (offset >= vga_plane_size) return;
    if (count > vga_plane_size - offset) count = vga_plane_size - offset;
    if (!chain4() && !odd_even()) {
        uint8_t mask = vga_state.sequencer[seq_map_mask] & 0x0F;
        for (int p = 0; p < 4; ++p)
            if (mask & (1u << p)) std::memset(vga_state.planes[p] + offset, value, count);
        return;
    }
    for (size_t i = 0; i < count; ++i) vga_store(static_cast<uint32_t>(offset + i), value);
}

uint8_t vga_load(uint32_t offset) {
    if (offset >= vga_plane_size) return 0xFF;
    const VgaState& v = vga_state;
    if (chain4()) return v.planes[offset & 3][offset & ~3u];
    // Loads take odd/even from the graphics mode register, not from the sequencer bit that stores
    // use. The read map supplies the plane pair and the offset the plane within it: map 2 and
    // offset 5 read plane 3 at address 4.
    if (v.graphics[gc_mode] & 0x10) {
        uint32_t plane = (v.graphics[gc_read_map] & 2) | (offset & 1);
        return v.planes[plane][offset & ~1u];
    }
    // The map mask plays no part in loads; one plane is read, chosen by the read map.
    return v.planes[v.graphics[gc_read_map] & 3][offset];
}
