// Screen pictures: the 4:3 whole-factor enlargement, PNG encoding and writing
// files so that a failed write never leaves a partial file behind.
#include "host/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "machine/fd_write.h"

namespace {

// A picture passes through screenshot_save in stages: it is enlarged, packed and compressed as
// PNG, and written to a temporary file that then gets its final name. The write_file_whole
// functions share the last stage but replace an existing file, where screenshot_save looks for a
// free number. Failures come back as false or an empty string with the reason in error. The
// screenshot directory and the last picture are kept between calls: screenshot_remember stores a
// copy, which screenshot_write_remembered later saves.
constexpr int max_factor = 8;
constexpr int max_width = 2560;
constexpr int max_height = 1920;

// Reads errno, so call it before any clean-up such as unlink that could change the value.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644. It is needed because the temporary files are created with mode 0600, which would
// otherwise stay on the finished file.
mode_t creation_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Fills the new file fd with bytes and closes it; on failure temp, its
// name, is removed.
bool fill_temporary(int fd, const std::string& temp, const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    bool ok = write_all(fd, bytes.data(), bytes.size());
    if (ok) ok = ::fchmod(fd, creation_mode()) == 0;
    // The data is synced before the caller gives the file its final name, so that name should not
    // lead to half-written contents after a crash. EINVAL means the file does not support syncing
    // and is not counted as a failure.
    if (ok) ok = ::fsync(fd) == 0 || errno == EINVAL;
    // Kept because close may overwrite errno, and the message should give the first failure.
    int saved = errno;
    // The close comes first in the condition so that it runs whatever happened before; its own
    // error counts only if all earlier steps succeeded.
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        errno = saved;
        *error = system_error("cannot write " + path);
        ::unlink(temp.c_str());
    }
    return ok;
}

// A complete temporary file next to path holding bytes; "" on failure.
std::string write_temporary(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // mkstemp replaces the six X in place, so temp holds the real name afterwards. Staying in the
    // directory of path keeps both names on one file system, which rename and link require.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = system_error("cannot create a file next to " + path);
        return "";
    }
    return fill_temporary(fd, temp, path, bytes, error) ? temp : "";
}

// rename swaps the new file in as one step, so a reader of path sees either the old contents or
// the new.
bool rename_into_place(const std::string& temp, const std::string& path, std::string* error) {
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        *error = system_error("cannot write " + path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Tries every pair of factors and measures how far the width is from 4/3 of the height. 320 x 200
// reaches 1600 x 1200 with 5 x 6, an exact fit. A picture that is empty or already over the limits
// keeps 1 x 1.
ScaleFactors screen_scale_factors(int width, int height) {
    ScaleFactors best{1, 1};
    if (width <= 0 || height <= 0) return best;
    // A negative value means no pair has been accepted yet, so the first one that fits is taken.
    double best_error = -1.0;
    int64_t best_area = 0;
    for (int fy = 1; fy <= max_factor; ++fy) {
        for (int fx = 1; fx <= max_factor; ++fx) {
            const int64_t w = static_cast<int64_t>(width) * fx;
            const int64_t h = static_cast<int64_t>(height) * fy;
            if (w > max_width || h > max_height) continue;
            const double error = std::fabs(static_cast<double>(w * 3 - h * 4)) / static_cast<double>(h * 4);
            const bool nearer = best_error < 0.0 || error < best_error - 1e-12;
            // The small tolerance treats rounding differences as a tie, which the larger area
            // wins: 320 x 240 is exact at every equal pair and ends at 8 x 8, 2560 x 1920.
            const bool as_near_larger = !nearer && std::fabs(error - best_error) <= 1e-12 && w * h > best_area;
            if (nearer || as_near_larger) {
                best = {fx, fy};
                best_error = error;
                best_area = w * h;
            }
        }
    }
    return best;
}

void scale_picture(const uint32_t* pixels, int width, int height, ScaleFactors f, uint32_t* dest) {
    const size_t out_width = static_cast<size_t>(width) * f.x;
    for (int y = 0; y < height; ++y) {
        const uint32_t* in = pixels + static_cast<size_t>(y) * width;
        // Each source row starts f.y output rows after the one before; at 5 x 6, row 1 of a
        // 320-wide picture starts at pixel 6 * 1600 = 9600.
        uint32_t* first = dest + static_cast<size_t>(y) * f.y * out_width;
        uint32_t* out = first;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < f.x; ++k) *out++ = in[x];
        // Starts at 1 because the loop above has already written the first copy of the row.
        for (int k = 1; k < f.y; ++k) std::memcpy(first + k * out_width, first, out_width * sizeof(uint32_t));
    }
}

bool png_encode_rgb(const uint32_t* pixels, int width, int height, bool fast, std::vector<uint8_t>* bytes,
                    std::string* error) {
    if (!pixels || width <= 0 || height <= 0) {
        *error = "no picture to write";
        return false;
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // Drops the unused top byte: 0x00123456 becomes 12 34 56.
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    png_image png;
    // libpng expects the structure zeroed, with the version set, before its first use.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
#ifdef PNG_IMAGE_FLAG_FAST
    if (fast) png.flags |= PNG_IMAGE_FLAG_FAST;
#endif
    // The picture is encoded twice: the first call only finds the size, the second writes into a
    // buffer of that size and sets size to the bytes written.
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(png, size, 0, rgb.data(), 0, nullptr)) {
        *error = std::string("PNG encoding failed: ") + png.message;
        return false;
    }
    bytes->resize(size);
    if (!png_image_write_to_memory(&png, bytes->data(), &size, 0, rgb.data(), 0, nullptr)) {
        *error = std::string("PNG encoding failed: ") + png.message;
        return false;
    }
    bytes->resize(size);
    return true;
}

bool write_file_whole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::string temp = write_temporary(path, bytes, error);
    // An empty name means the temporary file failed and error is already set, so the rename is
    // skipped.
    return !temp.empty() && rename_into_place(temp, path, error);
}

bool write_file_whole_as(const std::string& path, const std::string& temp, const std::vector<uint8_t>& bytes,
                         std::string* error) {
    // O_EXCL makes the open fail if temp already exists, so a file left there is neither
    // overwritten nor removed.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = system_error("cannot create " + temp);
        return false;
    }
    return fill_temporary(fd, temp, path, bytes, error) && rename_into_place(temp, path, error);
}

std::string screenshot_save(const std::string& directory, const uint32_t* pixels, int width, int height,
                            std::string* error) {
    if (!pixels || width <= 0 || height <= 0) {
        *error = "no picture to write";
        return "";
    }
    const ScaleFactors f = screen_scale_factors(width, height);
    std::vector<uint32_t> scaled(static_cast<size_t>(width) * f.x * height * f.y);
    scale_picture(pixels, width, height, f, scaled.data());
    std::vector<uint8_t> bytes;
    if (!png_encode_rgb(scaled.data(), width * f.x, height * f.y, false, &bytes, error)) return "";
    const std::string prefix = (directory.empty() ? std::string(".") : directory) + "/zorbalux_";
    std::string temp = write_temporary(prefix + "shot", bytes, error);
    if (temp.empty()) return "";
    // Claiming the name by a hard link fails when it is taken, so an existing
    // screenshot (or another program's file) is never replaced.
    for (int number = 0; number < 1000000; ++number) {
        char digits[16];
        // Three digits are a minimum: 7 gives 007 and 1000 gives 1000.
        std::snprintf(digits, sizeof digits, "%03d", number);
        const std::string path = prefix + digits + ".png";
        // The link gives the finished file a second name; removing the temporary one then leaves
        // only path.
        if (::link(temp.c_str(), path.c_str()) == 0) {
            ::unlink(temp.c_str());
            return path;
        }
        if (errno == EEXIST) continue;
        // File systems without hard links: claim the name, then move the picture over it.
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
            // The exclusive open reserves the number with an empty file, so the rename below
            // replaces only that placeholder.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd >= 0) {
                ::close(fd);
                if (::rename(temp.c_str(), path.c_str()) == 0) return path;
                ::unlink(path.c_str());
            }
        }
        *error = system_error("cannot write " + path);
        ::unlink(temp.c_str());
        return "";
    }
    *error = "every screenshot number is taken in " + directory;
    ::unlink(temp.c_str());
    return "";
}

namespace {

std::string shot_directory = ".";
std::vector<uint32_t> remembered;
int remembered_width = 0;
int remembered_height = 0;

}  // namespace

void screenshot_set_directory(const std::string& directory) { shot_directory = directory.empty() ? "." : directory; }

void screenshot_remember(const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    // Copies the pixels, so the caller may reuse its buffer. A call with no valid picture returns
    // earlier and keeps the previous one.
    remembered.assign(pixels, pixels + static_cast<size_t>(width) * height);
    remembered_width = width;
    remembered_height = height;
}

void screenshot_write_remembered() {
    std::string error;
    std::string path = remembered.empty() ? std::string()
                                          : screenshot_save(shot_directory, remembered.data(), remembered_width,
                                                            remembered_height, &error);
    if (remembered.empty()) error = "nothing has been shown yet";
    // An empty path covers both a failed save and nothing remembered. With the default directory
    // the leading "./" is cut from the name shown.
    if (path.empty()) std::fprintf(stderr, "zorbalux: no screenshot: %s\n", error.c_str());
    else std::fprintf(stderr, "zorbalux: screenshot %s\n", shot_directory == "." ? path.substr(2).c_str() : path.c_str());
}
