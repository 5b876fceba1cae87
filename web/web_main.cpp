// Program entry of the web build. The page passes the intro's own switches
// (from its address) as the command line; "--capture ..." instead runs the
// show on virtual time as the capture tool does (web_capture.cpp).
#include <emscripten.h>

#include <cstring>

#include "driver/intro.h"
#include "framework/cpu_features.h"
#include "host/host.h"
#include "machine/console.h"
#include "machine/machine.h"
#include "web/web_capture.h"

// The page shows its console again with the farewell and the status.
EM_JS(void, page_ended, (int status), { Module.zlPage.ended(status); });
// The instruction-set level the kernels run at, for the page's tests and benchmark.
EM_JS(void, page_simd_level, (const char* name), { Module.zlPage.simdLevel = UTF8ToString(name); });

int main(int argc, char** argv) {
    page_simd_level(simd_level_name(simd_level()));
    if (argc > 1 && std::strcmp(argv[1], "--capture") == 0) return web_capture_main(argc - 1, argv + 1);
    console_init();
    host_open();
    machine_power_on();
    const int status = intro_main(argc, argv);
    page_ended(status);
    return status;
}
