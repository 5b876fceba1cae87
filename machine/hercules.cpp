// The Hercules card's ports. Its memory is plain memory at 0xB0000 (memory.h).
#include "machine/hercules.h"

#include "machine/cpu.h"
#include "machine/display_switch.h"

HerculesState hercules_state{};

namespace {

bool attached = false;

uint8_t read_port(uint16_t port) {
    HerculesState& h = hercules_state;
    switch (port) {
        case 0x3B4: return h.crtc_index;
        case 0x3B5: return h.crtc_index < 18 ? h.crtc[h.crtc_index] : 0xFF;
        case 0x3BA:
            // Bit 7 (vertical sync) toggles so that polling loops end; bit 0 horizontal sync.
            return (++h.status_reads & 1) ? 0x81 : 0x00;
        default: return 0xFF;
    }
}

void write_port(uint16_t port, uint8_t value) {
    HerculesState& h = hercules_state;
    switch (port) {
        case 0x3B4: h.crtc_index = value; break;
        case 0x3B5:
            if (h.crtc_index < 18) h.crtc[h.crtc_index] = value;
            break;
        case 0x3B8:
            // Without the configuration switch, graphics and page 1 cannot be selected.
            if (!(h.config_switch & 1)) value &= static_cast<uint8_t>(~0x02);
            if (!(h.config_switch & 2)) value &= static_cast<uint8_t>(~0x80);
            h.mode_control = value;
            if (value & 0x08) h.shown_since = display_switch_stamp();
            break;
        case 0x3BF: h.config_switch = value & 3; break;
        default: break;
    }
}

}  // namespace

void hercules_attach() {
    if (attached) return;
    attached = true;
    register_ports(0x3B4, 0x3B5, read_port, write_port);
    register_ports(0x3B8, 0x3BA, read_port, write_port);
    register_ports(0x3BF, 0x3BF, read_port, write_port);
}

void hercules_reset() { hercules_state = HerculesState{}; }

uint32_t hercules_shown_since() { return hercules_state.shown_since; }

bool hercules_graphics_shown() {
    const HerculesState& h = hercules_state;
    return (h.config_switch & 1) && (h.mode_control & 0x02) && (h.mode_control & 0x08);
}
