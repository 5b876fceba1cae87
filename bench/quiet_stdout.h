// Standard output to /dev/null while a benchmark's own call runs (the
// packer prints its table, the intro its console lines).
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

template <typename F>
auto quietly(F f) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    auto result = f();
    std::fflush(stdout);
    if (saved >= 0) {
        ::dup2(saved, 1);
        ::close(saved);
    }
    if (null >= 0) ::close(null);
    return result;
}
