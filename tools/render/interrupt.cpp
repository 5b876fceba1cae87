#include "tools/render/interrupt.h"

#include <signal.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t interrupted = 0;

void on_signal(int) { interrupted = 1; }

}  // namespace

void capture_catch_interrupts() {
    struct sigaction act{};
    act.sa_handler = on_signal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = 0;   // no restart: a wait for ffmpeg returns and looks at the flag
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &act, nullptr);
}

bool capture_interrupted() { return interrupted != 0; }
