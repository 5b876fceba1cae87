/*
 * Attaching is done once, guarded by powered_on, while resetting can be repeated; power-on
 * attaches every device before it runs the same reset that later callers use.
 */
#include "platform/machine.h"

#include "platform/bios_video.h"
#include "platform/cpu.h"
#include "platform/dpmi.h"
#include "platform/hercules.h"
#include "platform/keyboard_controller.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/scanout.h"
#include "platform/vesa.h"
#include "platform/vga.h"

namespace {

bool powered_on = false;

}  // namespace

// Does not look at powered_on, so calling this as well as machine_power_on would attach the video
// devices twice.
void video_hardware_attach() {
    vga_attach();
    hercules_attach();
    monitor_attach();
}

void video_hardware_reset() {
    memory_reset();
    dpmi_reset();
    hercules_reset();
    vbe_configure(vbe_default_card());
    video_bios_reset();
}

void machine_power_on() {
    if (powered_on) return;
    powered_on = true;
    video_hardware_attach();
    pic_attach();
    pit_attach();
    kbc_attach();
    machine_reset();
}

void machine_reset() {
    cpu_reset();
    pic_reset();
    pit_reset();
    kbc_reset();
    video_hardware_reset();
}
