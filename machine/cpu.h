// The stand-in PC's processor side: interrupt flag, protected-mode vectors,
// port input/output dispatched to the emulated devices, and the service point
// at which hardware interrupts are delivered.
#pragma once
#include <cstdint>

// Protected-mode interrupt address. The handler is a function of the system;
// the selector only makes saved/restored vectors comparable like on the PC.
using InterruptHandler = void (*)();
struct InterruptVector {
    InterruptHandler handler;
    uint16_t selector;
};

// Interrupts enabled, the BIOS's own handlers on vectors 8 and 9 (part of
// machine_reset).
void cpu_reset();

void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

InterruptVector get_interrupt_vector(uint8_t number);
void set_interrupt_vector(uint8_t number, InterruptVector vector);

// The selector of the program's own code, for vectors it installs.
uint16_t code_selector();

// Port I/O. Devices register the ports they answer; unclaimed reads give 0xFF.
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void port_out16(uint16_t port, uint16_t value);   // low byte to port, high byte to port + 1

using PortRead = uint8_t (*)(uint16_t port);
using PortWrite = void (*)(uint16_t port, uint8_t value);
void register_ports(uint16_t first, uint16_t last, PortRead read, PortWrite write);
// The handlers a port has now (null when none): a test listens to a device's
// traffic by registering its own and passing each access on to these.
PortRead port_reader(uint16_t port);
PortWrite port_writer(uint16_t port);

// Raises hardware interrupt line irq (0 timer, 1 keyboard): when interrupts are
// enabled, runs the handler on vector 8 + irq with interrupts disabled.
void raise_irq(int irq);

// A service point: the host's pending events become device input and IRQs,
// elapsed timer periods raise IRQ 0, and the monitor is refreshed when due.
// Called at every frame presentation, music-timer query and wait loop; the
// headless host advances virtual time by a fixed step at each frame point and
// a small step at each wait point.
enum class ServicePoint : uint8_t { frame, timer_query, wait };
void service_point(ServicePoint where);

// Hooks run in the order they were added; adding one twice keeps the first.
using ServiceHook = void (*)(ServicePoint where);
void add_service_hook(ServiceHook hook);
