// Processor side of the stand-in PC: interrupt flag, vector table, port
// dispatch and service points. The devices attach through machine_power_on.
#include "machine/cpu.h"

namespace {

constexpr uint16_t bios_selector = 0xF000;
constexpr uint16_t program_selector = 0x0167;
constexpr int max_hooks = 16;

bool interrupt_flag = true;
InterruptVector vectors[256];
PortRead port_readers[65536];
PortWrite port_writers[65536];
ServiceHook hooks[max_hooks];
int hook_count = 0;

// The machine's own handlers on IRQ 0 and 1: acknowledge and drop.
void bios_timer_handler() { port_out(0x20, 0x20); }

void bios_keyboard_handler() {
    (void)port_in(0x60);
    port_out(0x20, 0x20);
}

}  // namespace

// Restores the flag and vectors 8 and 9 only. Other vectors, the port tables and the service hooks
// keep what they had.
void cpu_reset() {
    interrupt_flag = true;
    vectors[8] = {bios_timer_handler, bios_selector};
    vectors[9] = {bios_keyboard_handler, bios_selector};
}

void disable_interrupts() { interrupt_flag = false; }
void enable_interrupts() { interrupt_flag = true; }
bool interrupts_enabled() { return interrupt_flag; }

InterruptVector get_interrupt_vector(uint8_t number) {
    return vectors[number];
}

void set_interrupt_vector(uint8_t number, InterruptVector vector) {
    vectors[number] = vector;
}

uint16_t code_selector() { return program_selector; }

uint8_t port_in(uint16_t port) {
    PortRead read = port_readers[port];
    // A port with no reader gives 0xFF, and a write to a port with no writer is dropped.
    return read ? read(port) : 0xFF;
}

void port_out(uint16_t port, uint8_t value) {
    if (PortWrite write = port_writers[port]) write(port, value);
}

// The low byte goes first, to the port itself, so one call can set an index register and then the
// data register after it. Port 0xFFFF wraps to 0 for the high byte.
void port_out16(uint16_t port, uint16_t value) {
    port_out(port, static_cast<uint8_t>(value & 0xFF));
    port_out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void register_ports(uint16_t first, uint16_t last, PortRead read, PortWrite write) {
    // The counter is wider than a port number, because a 16-bit one would wrap at 0xFFFF and never
    // pass last.
    for (uint32_t p = first; p <= last; ++p) {
        port_readers[p] = read;
        port_writers[p] = write;
    }
}

PortRead port_reader(uint16_t port) {
    return port_readers[port];
}

PortWrite port_writer(uint16_t port) {
    return port_writers[port];
}

// IRQ 0 to 7 map to vectors 8 to 15 and the handler runs at once on the caller's stack. A request
// made while interrupts are off is lost, not held for later.
void raise_irq(int irq) {
    if (!interrupt_flag || irq < 0 || irq > 7) return;
    InterruptHandler handler = vectors[8 + irq].handler;
    if (!handler) return;
    // Keeps a handler from being interrupted by another IRQ unless it enables interrupts itself.
    interrupt_flag = false;
    handler();
    interrupt_flag = true;   // the return from interrupt restores the flag
}

void service_point(ServicePoint where) {
    for (int i = 0; i < hook_count; ++i) hooks[i](where);
}

// Hooks run in the order they were added. Null, a repeated hook and one beyond max_hooks are
// ignored without a report.
void add_service_hook(ServiceHook hook) {
    if (!hook) return;
    for (int i = 0; i < hook_count; ++i)
        if (hooks[i] == hook) return;
    if (hook_count < max_hooks) hooks[hook_count++] = hook;
}
