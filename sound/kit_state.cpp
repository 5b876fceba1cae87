#include "sound/kit_state.h"

#include "machine/host_table.h"

Kit kit;

double kit_now() { return machine_host().time_seconds(); }
