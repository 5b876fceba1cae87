/*
 * Points descriptor 1 at a temporary file, later restores it and copies the file out; a non-null
 * held marks the swap as active.
 */
#include "tools/render/console_capture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "machine/fd_write.h"

namespace {

int saved_stdout = -1;
FILE* held = nullptr;
bool exit_hook = false;

}  // namespace

bool console_hold() {
    if (held) return true;
    // Text buffered before the hold belongs to the real output.
    std::fflush(stdout);
    held = std::tmpfile();
    if (!held) return false;
    saved_stdout = ::dup(STDOUT_FILENO);
    if (saved_stdout < 0 || ::dup2(::fileno(held), STDOUT_FILENO) < 0) {
        if (saved_stdout >= 0) ::close(saved_stdout);
        saved_stdout = -1;
        std::fclose(held);
        held = nullptr;
        return false;
    }
    if (!exit_hook) {
        exit_hook = true;
        // Covers exit() being called while output is held.
        std::atexit(console_release);
    }
    return true;
}

void console_release() {
    if (!held) return;
    // Must precede the switch back, or the last buffered lines would come out ahead of the held
    // ones.
    std::fflush(stdout);
    ::dup2(saved_stdout, STDOUT_FILENO);
    ::close(saved_stdout);
    saved_stdout = -1;
    copy_from_start(::fileno(held), STDOUT_FILENO);
    std::fclose(held);
    held = nullptr;
}
