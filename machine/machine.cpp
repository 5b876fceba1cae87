#include "machine/machine.h"

#include "machine/bios_video.h"
#include "machine/cpu.h"
#include "machine/dpmi.h"
#include "machine/hercules.h"
#include "machine/host_table.h"
#include "machine/keyboard_controller.h"
#include "machine/memory.h"
#include "machine/pic.h"
#include "machine/pit.h"
#include "machine/scanout.h"
#include "machine/vesa.h"
#include "machine/vga.h"

namespace {

bool powered_on = false;

void host_service(ServicePoint where) { machine_host().service(where); }

}  // namespace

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
    // The host's part of a service point comes after every device's: a
    // byte that becomes due at a service point is handed over at the next.
    add_service_hook(host_service);
    machine_reset();
}

void machine_reset() {
    cpu_reset();
    pic_reset();
    pit_reset();
    kbc_reset();
    video_hardware_reset();
    monitor_reset();
}
