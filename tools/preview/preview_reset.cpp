#include "tools/preview/preview_reset.h"

#include "platform/host/headless_host.h"
#include "platform/machine.h"
#include "scenes/scenes.h"

void preview_reset_show() {
    machine_reset();
    headless_reset();
    scenes_reset();
}
