/*
 * Spreads the encoding and writing of PNG frames over worker threads. png_frames_open checks the
 * directory and starts the workers; png_frames_write passes a picture on through a bounded queue,
 * and a worker encodes it, writes it and gives its pixel buffer back. One mutex guards the queue,
 * the spare buffers, the busy count, the stop flag and the first error. A complete capture calls
 * open, write for its frames, finish, then keep: finish joins the workers but leaves the files
 * marked for removal until keep.
 */
#include "tools/render/png_frames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/screenshot.h"
#include "tools/render/output_files.h"
#include "tools/render/png_scaled.h"
#include "tools/render/processors.h"

namespace {

constexpr int max_workers = 8;

// Runs without the lock and takes it just to record a failure, where the first error wins. When
// outputs_begin_file says no, the frame is skipped without an error, since the process is already
// ending.
void write_job(PngFrames* frames, const PngJob& job, std::vector<uint8_t>* bytes) {
    std::string error;
    const ScanoutPicture& p = job.picture;
    const std::string path = frames->dir + "/" + png_frame_name(job.n);
    bool ok = png_encode_scaled(p.pixels.data(), p.width, p.height, screen_scale_factors(p.width, p.height), bytes,
                                &error);
    // The crash path is waited for (or waits for us) around making files.
    if (ok && outputs_begin_file()) {
        ok = write_file_whole_as(path, path + outputs_partial_suffix(), *bytes, &error);
        outputs_end_file();
    }
    if (!ok) {
        std::lock_guard<std::mutex> guard(frames->lock);
        if (frames->error.empty()) frames->error = error;
    }
}

void worker(PngFrames* frames) {
    std::vector<uint8_t> bytes;
    std::unique_lock<std::mutex> guard(frames->lock);
    for (;;) {
        frames->work.wait(guard, [&] { return frames->stop || !frames->jobs.empty(); });
        // After a stop or a failure the jobs still queued are dropped, not written.
        if (frames->stop || !frames->error.empty()) break;
        PngJob job = std::move(frames->jobs.front());
        frames->jobs.pop_front();
        // Counted before the lock is let go: the job has left the queue but its file is not done,
        // and png_frames_finish must not take the empty queue for the end.
        ++frames->busy;
        guard.unlock();
        write_job(frames, job, &bytes);
        guard.lock();
        frames->spare.push_back(std::move(job.picture.pixels));
        --frames->busy;
        frames->room.notify_all();
    }
    frames->room.notify_all();
}

}  // namespace

std::string png_frame_name(int64_t n) {
    char name[32];
    // Six digits are the least width: 42 gives frame_000042.png and 1000000 gives
    // frame_1000000.png. The longest int64_t needs 31 bytes with the closing null, so it fits.
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(n));
    return name;
}

bool png_frames_open(PngFrames* frames, const std::string& dir, int workers, std::string* error) {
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
        // The prefix and the ending alone make 10 characters, so at least one more must stand
        // between them.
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
    if (workers <= 0)
        workers = std::clamp(usable_processors(), 1, max_workers);
    // Two waiting pictures per worker: 8 workers allow 16 in the queue besides the 8 in hand.
    frames->capacity = static_cast<size_t>(2 * workers);
    for (int i = 0; i < workers; ++i) frames->workers.emplace_back(worker, frames);
    return true;
}

bool png_frames_write(PngFrames* frames, int64_t n, ScanoutPicture& picture, std::string* error) {
    const std::string path = frames->dir + "/" + png_frame_name(n);
    // Registered before the job is queued, so no worker can make a file the clean-up has not heard
    // of.
    outputs_track(path);
    outputs_crash_frames_reach(n);
    frames->written.push_back(path);
    std::unique_lock<std::mutex> guard(frames->lock);
    // A full queue holds the capture back. A failure must end the wait too, because workers leave
    // after one and would never make room.
    frames->room.wait(guard, [&] { return frames->jobs.size() < frames->capacity || !frames->error.empty(); });
    if (!frames->error.empty()) {
        *error = frames->error;
        return false;
    }
    PngJob job;
    job.n = n;
    job.picture.width = picture.width;
    job.picture.height = picture.height;
    job.picture.pixels.swap(picture.pixels);
    if (!frames->spare.empty()) {
        picture.pixels.swap(frames->spare.back());
        frames->spare.pop_back();
    }
    frames->jobs.push_back(std::move(job));
    frames->work.notify_one();
    return true;
}

bool png_frames_finish(PngFrames* frames, std::string* error) {
    {
        std::unique_lock<std::mutex> guard(frames->lock);
        frames->room.wait(guard, [&] {
            return (frames->jobs.empty() && frames->busy == 0) || !frames->error.empty();
        });
    }
    png_frames_stop(frames);
    // The workers are joined by now, so the error can be read without the lock.
    if (!frames->error.empty()) {
        *error = frames->error;
        return false;
    }
    return true;
}

void png_frames_keep(PngFrames* frames) {
    for (const std::string& path : frames->written) outputs_untrack(path);
    outputs_crash_frames_done();
    if (frames->created_dir) outputs_untrack_dir(frames->dir);
}

void png_frames_stop(PngFrames* frames) {
    {
        std::lock_guard<std::mutex> guard(frames->lock);
        // Set under the lock, so a worker between testing its condition and falling asleep cannot
        // miss the wake-up.
        frames->stop = true;
    }
    frames->work.notify_all();
    for (std::thread& t : frames->workers)
        if (t.joinable()) t.join();
    frames->workers.clear();
}
