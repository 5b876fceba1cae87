/*
 * Loops until size reaches 0, stepping past the bytes write(2) took; a size of 0 returns true
 * without any call.
 */
#include "platform/fd_write.h"

#include <unistd.h>

#include <cerrno>

bool write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}
