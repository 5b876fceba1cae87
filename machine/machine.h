// The stand-in PC as a whole: switching it on and resetting it.
#pragma once

// Attaches every device once, in a fixed order (the VGA, the Hercules card
// and the monitor; the interrupt controller, the interval timer and the
// keyboard controller; then the host's part, from the table the host fills
// in, machine/host_table.h), then puts the machine in its power-on state.
// Later calls do nothing: the program that runs the show opens its host and
// then calls it, test programs before their first test.
void machine_power_on();

// Power-on state without re-attaching: BIOS handlers on vectors 8 and 9 with
// interrupts enabled, every device's registers, memory, DPMI blocks, the
// default VBE card, BIOS text mode 3, the monitor's refresh count and grid.
// Test fixtures call it between tests; the show's own state and the music kit
// are reset above the machine (driver/intro_reset.h).
void machine_reset();

// The video part of each: the VGA, the Hercules card and the monitor
// attached; memory, DPMI, the Hercules card, the default VBE card and the
// BIOS's mode 3 at power-on.
void video_hardware_attach();
void video_hardware_reset();
