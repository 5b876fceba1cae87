// Hercules card programming (graphics 720 x 348 and text 80 x 25) and the
// store of a converted frame into its memory at 0xB0000.
#include <cstring>

#include "machine/cpu.h"
#include "machine/memory.h"
#include "video/hercules_renderer.h"

namespace {

// Switches the card by writing twelve 6845 registers with the picture off, then turns the picture
// on and clears memory; frames go through hercules_convert. Where dos_pointer gives null, memory
// is left alone.
constexpr uint8_t graphics_registers[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                            0x57, 0x57, 0x02, 0x03, 0x00, 0x00};
constexpr uint8_t text_registers[12] = {0x61, 0x50, 0x52, 0x0F, 0x19, 0x06,
                                        0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C};

void program_6845(const uint8_t* values) {
    // The word puts the register number on 0x3B4 and the value on 0x3B5: 0x2D for register 1 goes
    // out as 0x2D01.
    for (int n = 0; n < 12; ++n) port_out16(0x3B4, static_cast<uint16_t>(values[n] << 8 | n));
}

void clear_memory(size_t count) {
    if (uint8_t* memory = dos_pointer(hercules_memory_address)) std::memset(memory, 0, count);
}

}  // namespace

void hercules_graphics_on() {
    port_out(0x3BF, 0x03);
    port_out(0x3B8, 0x02);
    program_6845(graphics_registers);
    port_out(0x3B8, 0x0A);
    clear_memory(0x7FFF);
}

void hercules_text_on() {
    port_out(0x3B8, 0x20);
    program_6845(text_registers);
    port_out(0x3B8, 0x28);
    // 80 x 25 cells of two bytes each.
    clear_memory(4000);
}

void render_hercules(const uint16_t* frame) {
    if (uint8_t* memory = dos_pointer(hercules_memory_address)) hercules_convert(frame, memory);
}
