// Keyboard controller: a queue of bytes from the host, delivered one IRQ 1 per
// byte at service points. A handler that reads the data port again while it
// is running (waiting for a further byte) gets the next queued one, or waits
// a service point for the host to send it.
#include "machine/keyboard_controller.h"

#include "machine/cpu.h"
#include "machine/host_table.h"

namespace {

void host_pump() { machine_host().pump_events(); }

}  // namespace

KbcPump kbc_pump = host_pump;

namespace {

constexpr size_t queue_size = 256;

uint8_t queue[queue_size];
size_t queue_head = 0;   // next byte to deliver
size_t queue_count = 0;
uint8_t data = 0;
bool data_read = false;
bool delivering = false;
uint8_t control = 0;
uint32_t acknowledges = 0;

bool take_next() {
    if (queue_count == 0) return false;
    data = queue[queue_head];
    queue_head = (queue_head + 1) % queue_size;
    --queue_count;
    data_read = false;
    return true;
}

uint8_t kbc_read(uint16_t port) {
    if (port == 0x61) return control;
    if (delivering && data_read && !take_next()) {
        // The handler is polling for a byte that has not come yet. Wait like
        // any wait loop: the host is pumped, its time moves on, and timer
        // periods pass unserved since interrupts are off.
        service_point(ServicePoint::wait);
        take_next();
    }
    data_read = true;
    return data;
}

void kbc_write(uint16_t port, uint8_t value) {
    if (port != 0x61) return;
    if ((control & 0x80) && !(value & 0x80)) ++acknowledges;
    control = value;
}

void kbc_service(ServicePoint) {
    if (kbc_pump) kbc_pump();
    while (queue_count > 0 && interrupts_enabled()) {
        take_next();
        delivering = true;
        raise_irq(1);
        delivering = false;
    }
}

}  // namespace

void kbc_attach() {
    register_ports(0x60, 0x61, kbc_read, kbc_write);
    add_service_hook(kbc_service);
}

void kbc_reset() {
    queue_head = 0;
    queue_count = 0;
    data = 0;
    data_read = false;
    delivering = false;
    control = 0;
    acknowledges = 0;
}

void kbc_receive(uint8_t byte) {
    if (queue_count == queue_size) return;   // controller buffer full: byte lost
    queue[(queue_head + queue_count) % queue_size] = byte;
    ++queue_count;
}

size_t kbc_pending() { return queue_count; }
uint32_t kbc_acknowledge_count() { return acknowledges; }
uint8_t kbc_control() { return control; }
