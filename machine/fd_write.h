// Writing a whole buffer, or all a file holds, to a file descriptor.
#pragma once
#include <cstddef>

// Writes all size bytes of data to fd, again after interrupted or short
// writes; false once a write fails (errno tells why; ENOSPC when a write
// takes nothing). Calls only write(2),
// so a signal handler may use it.
bool write_all(int fd, const void* data, size_t size);

// Writes to to_fd everything the file from_fd holds, from its start (output
// held back in a temporary file, for one). Also only read, write and lseek.
void copy_from_start(int from_fd, int to_fd);
