#include "tools/render/png_frames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/screenshot.h"
#include "tools/render/output_files.h"

std::string png_frame_name(int64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(n));
    return name;
}

bool png_frames_open(PngFrames* frames, const std::string& dir, std::string* error) {
    frames->dir = dir;
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(dir.c_str(), 0777) != 0) {
            *error = "cannot create the directory " + dir + ": " + std::strerror(errno);
            return false;
        }
        frames->created_dir = true;
        outputs_track_dir(dir);   // an early end removes it again
    } else if (!S_ISDIR(st.st_mode)) {
        *error = dir + " is not a directory";
        return false;
    }
    outputs_crash_frames_open(dir, frames->created_dir);
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        *error = "cannot read the directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    std::string found;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 10 && name.rfind("frame_", 0) == 0 && name.compare(name.size() - 4, 4, ".png") == 0) {
            found = name;
            break;
        }
    }
    ::closedir(d);
    if (!found.empty()) {
        *error = dir + " already holds captured frames (" + found + "); choose an empty directory";
        return false;
    }
    if (::access(dir.c_str(), W_OK) != 0) {
        *error = "cannot write into " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool png_frames_write(PngFrames* frames, int64_t n, const ScanoutPicture& picture, std::string* error) {
    const ScaleFactors f = screen_scale_factors(picture.width, picture.height);
    const int w = picture.width * f.x;
    const int h = picture.height * f.y;
    frames->scaled.resize(static_cast<size_t>(w) * h);
    scale_picture(picture.pixels.data(), picture.width, picture.height, f, frames->scaled.data());
    std::vector<uint8_t> bytes;
    if (!png_encode_rgb(frames->scaled.data(), w, h, true, &bytes, error)) return false;
    const std::string path = frames->dir + "/" + png_frame_name(n);
    outputs_track(path);
    outputs_crash_frames_reach(n);
    if (!write_file_whole_as(path, path + outputs_partial_suffix(), bytes, error)) return false;
    frames->written.push_back(path);
    return true;
}

void png_frames_finish(PngFrames* frames) {
    for (const std::string& path : frames->written) outputs_untrack(path);
    outputs_crash_frames_done();
    if (frames->created_dir) outputs_untrack_dir(frames->dir);
}
