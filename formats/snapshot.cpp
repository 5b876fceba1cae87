// The screenshot operation: reads the VGA palette and screen and saves them.
#include "formats/snapshot.h"

#include "machine/vga_read.h"

void save_snapshot(const char* prefix) {
    static uint8_t dac[256 * 3];
    static uint8_t screen[snapshot_pixel_count];
    for (int i = 0; i < 256; ++i)
        read_dac_entry(uint8_t(i), &dac[3 * i], &dac[3 * i + 1], &dac[3 * i + 2]);
    read_vga_screen(screen);
    save_snapshot_from(prefix, dac, screen);
}
