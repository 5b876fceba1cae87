// Read-back of the DAC and the chained 256-colour screen for screenshots.
#include "machine/vga_read.h"

#include "machine/cpu.h"
#include "machine/vga.h"

void read_dac_entry(uint8_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    port_out(0x3C7, index);
    *red = port_in(0x3C9);
    *green = port_in(0x3C9);
    *blue = port_in(0x3C9);
}

void read_vga_screen(uint8_t* out) {
    for (uint32_t i = 0; i < 64000; ++i) out[i] = vga_load(i);
}
