// Interrupt controller: counts the end-of-interrupt commands the handlers send.
#include "machine/pic.h"

#include "machine/cpu.h"

namespace {

uint32_t eoi_count = 0;
// Kept so that a handler reading port 0x21 gets back what it wrote; it holds back no interrupt
// here.
uint8_t mask = 0;

uint8_t pic_read(uint16_t port) { return port == 0x21 ? mask : 0; }

// On port 0x20 only the exact value 0x20 counts.
void pic_write(uint16_t port, uint8_t value) {
    if (port == 0x21) {
        mask = value;
    } else if (value == 0x20) {
        ++eoi_count;
    }
}

}  // namespace

void pic_attach() { register_ports(0x20, 0x21, pic_read, pic_write); }
uint32_t pic_eoi_count() { return eoi_count; }

void pic_reset() {
    eoi_count = 0;
    mask = 0;
}
