// Capture frames as numbered PNG files, DIR/frame_000000.png onwards, each
// scan-out enlarged to 4:3.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scanout.h"

struct PngFrames {
    std::string dir;
    bool created_dir = false;
    std::vector<uint32_t> scaled;
    std::vector<std::string> written;
};

// Creates the directory when missing; refuses one that already holds frames,
// so an earlier capture is never mixed with or overwritten by this one.
bool png_frames_open(PngFrames* frames, const std::string& dir, std::string* error);
bool png_frames_write(PngFrames* frames, int64_t n, const ScanoutPicture& picture, std::string* error);
// The frames are complete: they stay.
void png_frames_finish(PngFrames* frames);

std::string png_frame_name(int64_t n);
