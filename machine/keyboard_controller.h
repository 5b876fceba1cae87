// The keyboard controller of the stand-in PC: port 0x60 (data) and 0x61
// (control, bit 7 acknowledges a byte). Bytes from the host wait in a queue;
// at each service point every queued byte in turn is put in the data register
// and raises IRQ 1, so the handler sees each byte and the last one counts.
#pragma once
#include <cstddef>
#include <cstdint>

void kbc_attach();
void kbc_reset();                    // empty queue, data 0, control 0, counters 0
void kbc_receive(uint8_t byte);      // a scan-code byte from the host
size_t kbc_pending();                // bytes waiting for delivery
uint32_t kbc_acknowledge_count();    // bit 7 of port 0x61 set then cleared
uint8_t kbc_control();

// Called at each service point, including those a handler waits through
// while it polls the data port for a byte that has not come yet; the host's
// event pump by default.
using KbcPump = void (*)();
extern KbcPump kbc_pump;
