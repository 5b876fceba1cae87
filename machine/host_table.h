// What the machine asks of the host it is shown on, as a table of functions
// the host fills in when it opens (host_open). Until then the machine runs on
// no host: time stands at 0, nothing waits, nothing is shown, no key comes.
#pragma once
#include <cstdint>

#include "machine/cpu.h"

struct MachineHost {
    double (*time_seconds)();                 // since the host opened; virtual time when headless
    void (*wait_until)(double seconds);       // sleeps until then; returns at once on virtual time
    void (*pump_events)();                    // pending host input to keyboard-controller bytes
    void (*show)(const uint32_t* pixels, int width, int height);   // a scanned-out picture, 0x00RRGGBB
    void (*service)(ServicePoint where);      // the host's part of a service point, after the devices'
    bool (*virtual_time)();                   // true when headless: no sound device is opened by default
    void (*console_lines)(bool on);           // line input for a console dialogue (on), the host's own keys again (off)
    double (*display_delay)(double refresh_at);   // from a refresh at that host time until its picture is seen
};

// The table in use (a copy of the one given).
void machine_set_host(const MachineHost& host);
const MachineHost& machine_host();
