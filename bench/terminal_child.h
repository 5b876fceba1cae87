// A child of a benchmark's own on a pseudo-terminal, as the terminal host
// sees one, and the terminal's side read and dropped meanwhile.
#pragma once
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace bench_terminal {

// Forks a child on a 160 x 50 pseudo-terminal with the terminal host's
// environment (no display, ZL_HOST=terminal, an xterm's TERM). Returns 0 in
// the child, its pid in the parent with the terminal's side in *master, or
// -1 when there is no pseudo-terminal.
inline pid_t fork_child(int* master) {
    winsize size{};
    size.ws_col = 160;
    size.ws_row = 50;
    const pid_t child = ::forkpty(master, nullptr, nullptr, &size);
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("ZL_HOST", "terminal", 1);
        ::setenv("TERM", "xterm-256color", 1);
    }
    return child;
}

// Reads and drops what the child draws; ends once the child's side is
// closed (the child has ended), so join it after stopping the child.
inline std::thread drain(int master) {
    return std::thread([master] {
        char buffer[65536];
        while (::read(master, buffer, sizeof buffer) > 0) {
        }
    });
}

}  // namespace bench_terminal
