#include "platform/machine.h"

#include "platform/cpu.h"
#include "platform/keyboard_controller.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/scanout.h"

namespace {

bool powered_on = false;

}  // namespace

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
