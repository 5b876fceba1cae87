// The executable is linked with --wrap for set_display_mode (see
// CMakeLists.txt): the capture puts its display mode in place right before
// the intro sets it, so any of the nine modes can be recorded while the
// intro's own command line and code stay as they are.
#include "tools/render/capture.h"

extern "C" const char* __real__Z16set_display_modev();

extern "C" const char* __wrap__Z16set_display_modev() {
    capture_before_display();
    return __real__Z16set_display_modev();
}
