/*
 * Keeps one table of host functions, filled at first with stubs that do nothing, so callers need
 * no null test before a host is set.
 */
#include "machine/host_table.h"

namespace {

double no_time() { return 0.0; }
void no_wait(double) {}
void no_pump() {}
void no_show(const uint32_t*, int, int) {}
void no_service(ServicePoint) {}
bool no_host_virtual_time() { return true; }
void no_console_lines(bool) {}
double no_display_delay(double) { return 0.0; }

const MachineHost no_host = {no_time,    no_wait,           no_pump,         no_show,
                             no_service, no_host_virtual_time, no_console_lines, no_display_delay};
MachineHost current = no_host;

}  // namespace

// References obtained earlier from machine_host see the new functions too, because current is
// overwritten in place.
void machine_set_host(const MachineHost& host) { current = host; }
const MachineHost& machine_host() { return current; }
