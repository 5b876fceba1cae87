/*
 * Repeats write until a buffer is out, and uses that loop to copy a file through a small stack
 * buffer.
 */
#include "machine/fd_write.h"

#include <unistd.h>

#include <cerrno>

bool write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t done = ::write(fd, bytes, size);
        if (done < 0) {
            // The interrupted call took nothing, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) {   // nothing taken and no error: a full device, not a reason to spin
            errno = ENOSPC;
            return false;
        }
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Moves from_fd's file offset, and copies nothing when the descriptor cannot seek, such as a pipe.
void copy_from_start(int from_fd, int to_fd) {
    char buffer[4096];
    ssize_t n;
    if (::lseek(from_fd, 0, SEEK_SET) == 0)
        while ((n = ::read(from_fd, buffer, sizeof buffer)) > 0) write_all(to_fd, buffer, static_cast<size_t>(n));
}
