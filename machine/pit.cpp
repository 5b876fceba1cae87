// Interval timer channel 0: takes mode and divisor as a handler programs them
// (low byte, then high byte) and raises IRQ 0 for every period that has passed
// on the host clock since the divisor was loaded.
#include "machine/pit.h"

#include <cmath>

#include "machine/cpu.h"
#include "machine/host_table.h"

namespace {

double host_clock() { return machine_host().time_seconds(); }

}  // namespace

PitClock pit_clock = host_clock;

namespace {

// Periods delivered at one service point at most, so a host that stalled for
// minutes does not flood the handler (the PC would have lost them as well).
constexpr int64_t max_catch_up = 1 << 20;

uint8_t control = 0x36;
uint32_t divisor = 65536;
bool expect_high = false;
uint8_t low_byte = 0;
double start_seconds = 0.0;
int64_t delivered = 0;
bool started = false;

void restart_count() {
    start_seconds = pit_clock();
    delivered = 0;
    started = true;
}

uint8_t pit_read(uint16_t port) { return 0; }

void pit_write(uint16_t port, uint8_t value) {
    if (port == 0x43) {
        if ((value >> 6) == 0) {   // channel 0
            control = value;
            expect_high = false;
        }
        return;
    }
    if (port != 0x40) return;
    uint8_t access = (control >> 4) & 3;
    if (access == 3 && !expect_high) {
        low_byte = value;
        expect_high = true;
        return;
    }
    uint32_t v;
    if (access == 3) {
        v = low_byte | (static_cast<uint32_t>(value) << 8);
        expect_high = false;
    } else if (access == 2) {
        v = static_cast<uint32_t>(value) << 8;
    } else {
        v = value;
    }
    divisor = v == 0 ? 65536 : v;
    restart_count();
}

void pit_service(ServicePoint) {
    if (!started) restart_count();
    double elapsed = pit_clock() - start_seconds;
    if (!(elapsed > 0.0)) return;
    int64_t due = static_cast<int64_t>(std::floor(elapsed * pit_input_hz / divisor));
    int64_t count = due - delivered;
    if (count > max_catch_up) {
        delivered = due - max_catch_up;
        count = max_catch_up;
    }
    for (; count > 0; --count) {
        ++delivered;
        raise_irq(0);
    }
}

}  // namespace

void pit_attach() {
    register_ports(0x40, 0x43, pit_read, pit_write);
    add_service_hook(pit_service);
}

// The count restarts at the next service point, not here: switching the
// machine on must not read the host clock, which would open the host before
// a program has chosen which one it wants.
void pit_reset() {
    control = 0x36;
    divisor = 65536;
    expect_high = false;
    delivered = 0;
    started = false;
}

uint8_t pit_control_word() { return control; }
uint32_t pit_divisor() { return divisor; }
