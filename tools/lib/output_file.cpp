/*
 * Moves whole files between disk and byte vectors. The writer carries one success flag through
 * writing, setting the mode, closing and renaming, and a failure at any of them removes the
 * temporary file.
 */
#include "tools/lib/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool write_output_file(const std::string& path, const std::vector<uint8_t>& bytes,
                       std::string* error) {
    // mkstemp fills in the X characters in place, so this string then holds the real name for
    // rename and remove.
    std::string temporary = path + ".partXXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted call is retried; a short write goes on from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // errno is kept now because the calls below may overwrite it.
    int saved_errno = errno;
    bool ok = done == bytes.size();
    // mkstemp makes the file private; give it the mode a plain create would.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one goes straight back. A mask of 022
    // gives mode 0644.
    umask(mask);
    if (ok && fchmod(fd, 0666 & ~mask) != 0) ok = false, saved_errno = errno;
    if (::close(fd) != 0 && ok) ok = false, saved_errno = errno;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false, saved_errno = errno;
    if (!ok) {
        std::remove(temporary.c_str());
        *error = "cannot write " + path + ": " + std::strerror(saved_errno);
    }
    return ok;
}

bool read_input_file(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) *error = "cannot read " + path;
    return ok;
}
