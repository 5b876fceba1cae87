#include "tools/preview/preview_reset.h"

#include "driver/intro_reset.h"
#include "host/headless_host.h"

void preview_reset_show() {
    intro_reset();
    headless_reset();
}
