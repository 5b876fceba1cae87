// Capture frames as numbered PNG files, DIR/frame_000000.png onwards, each
// scan-out enlarged to 4:3. Frames are independent once drawn, so they are
// enlarged, encoded and written by worker threads; a bounded queue of
// pictures stands between the capture and them.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/scanout.h"

struct PngJob {
    int64_t n = 0;
    ScanoutPicture picture;
};

struct PngFrames {
    std::string dir;
    bool created_dir = false;
    std::vector<std::string> written;   // every frame handed to the workers
    // The workers and their queue.
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable work;       // a job queued, or stop
    std::condition_variable room;       // a job taken or finished
    std::deque<PngJob> jobs;
    std::vector<std::vector<uint32_t>> spare;   // picture buffers to hand back
    size_t capacity = 0;
    int busy = 0;
    bool stop = false;
    std::string error;                  // the first failure of a worker
};

// Creates the directory when missing; refuses one that already holds frames,
// so an earlier capture is never mixed with or overwritten by this one.
// workers 0: one per processor (at most 8).
bool png_frames_open(PngFrames* frames, const std::string& dir, int workers, std::string* error);
// Queues frame n, taking the picture's pixels (a spare buffer is left in
// their place). False when a frame could not be written.
bool png_frames_write(PngFrames* frames, int64_t n, ScanoutPicture& picture, std::string* error);
// Waits for every frame. False when one could not be written. The frames
// are still removed by an early end until png_frames_keep.
bool png_frames_finish(PngFrames* frames, std::string* error);
// The capture is complete: the frames (and a directory made for them) stay.
void png_frames_keep(PngFrames* frames);
// Stops the workers after their current frame (an early end; the clean-up
// then removes what was written). Safe to call more than once.
void png_frames_stop(PngFrames* frames);

std::string png_frame_name(int64_t n);
