// An Xvfb display of a benchmark's own, and the children it starts: their
// output silenced, ended by their pid.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace bench_xvfb {

// In a child: standard input, output and error to /dev/null (input and
// output kept when they are the child's terminal).
inline void silence(bool keep_terminal = false) {
    const int null = ::open("/dev/null", O_RDWR);
    if (!keep_terminal) {
        ::dup2(null, 0);
        ::dup2(null, 1);
    }
    ::dup2(null, 2);
}

inline void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Starts Xvfb with one screen (1024 x 768 unless asked); returns its display
// name, or "" when it did not start (*xvfb is then -1 or the pid to stop).
inline std::string start(pid_t* xvfb, const char* screen = "1024x768x24") {
    int fds[2];
    *xvfb = -1;
    if (::pipe(fds) != 0) return "";
    *xvfb = ::fork();
    if (*xvfb == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char number[16] = {};
    const ssize_t n = ::read(fds[0], number, sizeof number - 1);
    ::close(fds[0]);
    if (n <= 0) return "";
    return ":" + std::string(number, std::strlen(number) - (number[n - 1] == '\n'));
}

}  // namespace bench_xvfb
