// Encoding a capture with ffmpeg: raw frames on one pipe, 16-bit stereo
// samples on another. FFV1 video and FLAC sound in Matroska (lossless), or
// H.264 and AAC in MP4 when the target ends in .mp4. ffmpeg is started with
// an argument vector (no shell) and writes to a temporary file that replaces
// the target only after it finished successfully, or straight into a device
// or named pipe (MP4 then in fragments, which need no seeking back). The
// capture waits for ffmpeg only while both pipes have bytes queued, so it
// never waits on one pipe while ffmpeg waits for the other.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/screenshot.h"
#include "machine/scanout.h"
#include "tools/render/output_target.h"

struct FfmpegSink {
    std::string program;          // the ffmpeg found in PATH
    OutputTarget target;
    std::string temp;             // where ffmpeg writes a file target
    bool mp4 = false;
    int fps = 0;
    int rate = 0;
    pid_t pid = 0;
    int video_fd = -1;
    int audio_fd = -1;
    // Frames go to ffmpeg at the scan-out's own size, fixed by the first
    // frame. MP4, and Matroska when asked to enlarge, are enlarged by ffmpeg
    // by the whole factors (nearest neighbour); otherwise Matroska keeps the
    // screen's own pixels and is marked to be shown at 4:3.
    bool enlarge = false;
    int width = 0;
    int height = 0;
    ScaleFactors factors{1, 1};
    // The frames queued for ffmpeg (the first one partly sent), and spare
    // buffers to take the next ones in without allocating.
    std::deque<std::vector<uint32_t>> frames;
    size_t frame_sent = 0;        // bytes of frames.front() already written
    std::vector<std::vector<uint32_t>> spare;
    // The sound queued for ffmpeg: a ring of bytes, grown only when ffmpeg
    // holds back the sound while it waits for pictures.
    std::vector<uint8_t> sound;
    size_t sound_head = 0;
    size_t sound_count = 0;
    std::vector<int16_t> pcm;
};

// The full path of an executable found through PATH, or "".
std::string find_in_path(const std::string& name);

// Finds ffmpeg and reserves the temporary output; ffmpeg starts with the first frame.
bool ffmpeg_prepare(FfmpegSink* sink, const OutputTarget& target, int fps, int rate, bool enlarge,
                    std::string* error);
// Queues a frame, taking the picture's pixels (a spare buffer is left in their place).
bool ffmpeg_frame(FfmpegSink* sink, ScanoutPicture& picture, std::string* error);
bool ffmpeg_audio(FfmpegSink* sink, const float* stereo, size_t frames, std::string* error);
// Sends what is left and waits for ffmpeg; the file stays under its
// temporary name until ffmpeg_commit, so that a later failure of another
// output can still remove it.
bool ffmpeg_finish(FfmpegSink* sink, std::string* error);
// Puts the finished file in place.
bool ffmpeg_commit(FfmpegSink* sink, std::string* error);

// The arguments ffmpeg is run with (without the program name).
std::vector<std::string> ffmpeg_arguments(const FfmpegSink& sink, int input_audio_fd);
