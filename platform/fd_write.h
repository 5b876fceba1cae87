// Writing a whole buffer to a file descriptor.
#pragma once
#include <cstddef>

// Writes all size bytes of data to fd, again after interrupted or short
// writes; false once a write fails (errno tells why). Calls only write(2),
// so a signal handler may use it.
bool write_all(int fd, const void* data, size_t size);
