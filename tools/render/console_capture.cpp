#include "tools/render/console_capture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fd_write.h"

namespace {

int saved_stdout = -1;
FILE* held = nullptr;
bool exit_hook = false;

}  // namespace

bool console_hold() {
    if (held) return true;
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
        std::atexit(console_release);
    }
    return true;
}

void console_release() {
    if (!held) return;
    std::fflush(stdout);
    ::dup2(saved_stdout, STDOUT_FILENO);
    ::close(saved_stdout);
    saved_stdout = -1;
    char buffer[4096];
    ssize_t n;
    int fd = ::fileno(held);
    if (::lseek(fd, 0, SEEK_SET) == 0)
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) write_all(STDOUT_FILENO, buffer, static_cast<size_t>(n));
    std::fclose(held);
    held = nullptr;
}
