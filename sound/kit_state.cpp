/*
 * Holds the one shared Kit and reads the host time it runs on.
 */
#include "sound/kit_state.h"

#include <algorithm>

#include "machine/host_table.h"
#include "machine/scanout.h"

Kit kit;

double kit_now() { return machine_host().time_seconds(); }

double kit_moment() { return std::max(kit_now(), monitor_seen_at()); }
