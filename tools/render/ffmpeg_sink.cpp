#include "tools/render/ffmpeg_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tools/render/output_files.h"
#include "tools/render/interrupt.h"
#include "tools/render/processors.h"
#include "tools/render/wav_writer.h"

extern char** environ;

namespace {

constexpr int audio_input_fd = 3;
// What is queued for ffmpeg before the capture waits for it: frames at the
// scan-out's size (a 320 x 400 frame is 512 KB) and sound bytes. ffmpeg may
// ask for some sound ahead of the picture it is reading, or (an encoder that
// looks ahead) for many pictures before it takes more sound; while it waits
// for a stream whose queue is empty, the capture goes on making more.
constexpr size_t frames_ahead = 48;
constexpr size_t sound_ahead = 1u << 20;
constexpr size_t sound_ring_start = 1u << 20;
// FFV1 encodes slices of each picture on threads of its own.
constexpr int ffv1_slices = 24;
constexpr int max_encoder_threads = 16;
// MP4 for sharing: H.264 for pixel art enlarged by whole factors. x264's
// fastest preset leaves its deblocking filter off, so the blocks' hard edges
// are not smoothed (the animation tune would only add B-frames here, a third
// more time for the same size); a quality target with a ceiling on the bit
// rate (the static would take any amount) that video sites take without
// complaint at 1600 x 1200. Each of x264's threads holds pictures of that
// size (about 20 MB a thread), so they are held to 8, which the preset keeps busy.
constexpr const char* mp4_preset = "ultrafast";
constexpr const char* mp4_crf = "18";
constexpr int max_mp4_threads = 8;
constexpr const char* mp4_max_rate = "12M";
constexpr const char* mp4_buffer = "24M";

bool ends_with_mp4(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".mp4";
}

std::string stopped_message(const FfmpegSink* sink) {
    return "ffmpeg stopped before the capture was complete (its messages are above); " + sink->target.name +
           (sink->target.kind == OutputKind::stream ? " did not get the whole video" : " was not written");
}

bool video_queued(const FfmpegSink* sink) { return sink->video_fd >= 0 && !sink->frames.empty(); }
bool sound_queued(const FfmpegSink* sink) { return sink->audio_fd >= 0 && sink->sound_count > 0; }

void queue_sound(FfmpegSink* sink, const uint8_t* bytes, size_t count) {
    if (sink->sound_count + count > sink->sound.size()) {
        // Grow, keeping the queued bytes in order from the start.
        std::vector<uint8_t> grown(std::max({sink->sound.size() * 2, sound_ring_start, sink->sound_count + count}));
        for (size_t i = 0; i < sink->sound_count; ++i)
            grown[i] = sink->sound[(sink->sound_head + i) % sink->sound.size()];
        sink->sound.swap(grown);
        sink->sound_head = 0;
    }
    size_t at = (sink->sound_head + sink->sound_count) % sink->sound.size();
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min(count - done, sink->sound.size() - at);
        std::memcpy(sink->sound.data() + at, bytes + done, piece);
        done += piece;
        at = 0;
    }
    sink->sound_count += count;
}

// Writes what ffmpeg takes from either queue, waiting up to timeout
// milliseconds (-1: until it takes some) for it to take anything.
bool step(FfmpegSink* sink, int timeout, std::string* error) {
    pollfd fds[2];
    int count = 0;
    if (video_queued(sink)) fds[count++] = {sink->video_fd, POLLOUT, 0};
    if (sound_queued(sink)) fds[count++] = {sink->audio_fd, POLLOUT, 0};
    if (count == 0) return true;
    if (::poll(fds, static_cast<nfds_t>(count), timeout) < 0) {
        if (errno == EINTR && !capture_interrupted()) return true;
        *error = errno == EINTR ? std::string("interrupted; nothing was written")
                                : std::string("waiting for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            *error = stopped_message(sink);
            return false;
        }
        if (!(fds[i].revents & POLLOUT)) continue;
        const bool video = fds[i].fd == sink->video_fd;
        const uint8_t* from;
        size_t length;
        if (video) {
            const std::vector<uint32_t>& frame = sink->frames.front();
            from = reinterpret_cast<const uint8_t*>(frame.data()) + sink->frame_sent;
            length = frame.size() * sizeof(uint32_t) - sink->frame_sent;
        } else {
            from = sink->sound.data() + sink->sound_head;
            length = std::min(sink->sound_count, sink->sound.size() - sink->sound_head);
        }
        ssize_t done = ::write(fds[i].fd, from, length);
        if (done < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            *error = errno == EPIPE ? stopped_message(sink) : std::string("writing to ffmpeg: ") + std::strerror(errno);
            return false;
        }
        const size_t written = static_cast<size_t>(done);
        if (video) {
            sink->frame_sent += written;
            if (sink->frame_sent == sink->frames.front().size() * sizeof(uint32_t)) {
                sink->spare.push_back(std::move(sink->frames.front()));
                sink->frames.pop_front();
                sink->frame_sent = 0;
            }
        } else {
            sink->sound_head = (sink->sound_head + written) % sink->sound.size();
            sink->sound_count -= written;
        }
    }
    return true;
}

// Writes what ffmpeg takes now, then waits for it while more than the
// limits are queued, but only as long as both queues hold bytes: ffmpeg
// may be waiting for the stream whose queue is empty, which only the
// capture going on can fill.
bool pump(FfmpegSink* sink, std::string* error) {
    if (!step(sink, 0, error)) return false;
    while ((sink->frames.size() > frames_ahead || sink->sound_count > sound_ahead) && video_queued(sink) &&
           sound_queued(sink))
        if (!step(sink, -1, error)) return false;
    return true;
}

// A pipe whose ends are above the standard descriptors and close on exec.
bool make_pipe(int* read_end, int* write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    *read_end = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    *write_end = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[0]);
    ::close(fds[1]);
    if (*read_end < 0 || *write_end < 0) {
        if (*read_end >= 0) ::close(*read_end);
        if (*write_end >= 0) ::close(*write_end);
        return false;
    }
    ::fcntl(*write_end, F_SETFL, ::fcntl(*write_end, F_GETFL) | O_NONBLOCK);
    return true;
}

bool start(FfmpegSink* sink, std::string* error) {
    int video_read = -1, video_write = -1, audio_read = -1, audio_write = -1;
    if (!make_pipe(&video_read, &video_write) || !make_pipe(&audio_read, &audio_write)) {
        *error = std::string("cannot make pipes for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> args = ffmpeg_arguments(*sink, audio_input_fd);
    std::vector<char*> argv;
    argv.push_back(sink->program.data());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video_read, 0);
    posix_spawn_file_actions_adddup2(&actions, audio_read, audio_input_fd);
    pid_t pid = 0;
    int failed = ::posix_spawn(&pid, sink->program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(video_read);
    ::close(audio_read);
    if (failed != 0) {
        ::close(video_write);
        ::close(audio_write);
        *error = "cannot run " + sink->program + ": " + std::strerror(failed);
        return false;
    }
    sink->pid = pid;
    outputs_track_child(pid);
    sink->video_fd = video_write;
    sink->audio_fd = audio_write;
    return true;
}

}  // namespace

std::string find_in_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos) return "";
    std::string all = path;
    size_t begin = 0;
    while (begin <= all.size()) {
        size_t end = all.find(':', begin);
        if (end == std::string::npos) end = all.size();
        const std::string dir = all.substr(begin, end - begin);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st{};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return "";
}

std::vector<std::string> ffmpeg_arguments(const FfmpegSink& sink, int input_audio_fd) {
    std::vector<std::string> a = {
        "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
        // Both inputs are fully described: no reading ahead to learn them.
        "-probesize", "32", "-analyzeduration", "0",
        "-f", "rawvideo", "-pix_fmt", "bgr0",
        "-video_size", std::to_string(sink.width) + "x" + std::to_string(sink.height),
        "-framerate", std::to_string(sink.fps), "-i", "pipe:0",
        "-probesize", "32", "-analyzeduration", "0",
        "-f", "s16le", "-ar", std::to_string(sink.rate), "-ac", "2",
        "-i", "pipe:" + std::to_string(input_audio_fd),
        "-map", "0:v", "-map", "1:a"};
    const bool stream = sink.target.kind == OutputKind::stream;
    // The encoders' threads: as many as the processors this process may use.
    const int threads = std::clamp(usable_processors(), 1, max_encoder_threads);
    // ffmpeg's own nearest-neighbour scaler repeats every pixel whole.
    std::string filters;
    if (sink.factors.x > 1 || sink.factors.y > 1)
        filters = "scale=" + std::to_string(sink.width * sink.factors.x) + ":" +
                  std::to_string(sink.height * sink.factors.y) + ":flags=neighbor";
    if (sink.mp4) {
        filters += std::string(filters.empty() ? "" : ",") + "pad=ceil(iw/2)*2:ceil(ih/2)*2";
        a.insert(a.end(), {"-vf", filters, "-c:v", "libx264", "-preset", mp4_preset, "-crf",
                           mp4_crf, "-maxrate", mp4_max_rate, "-bufsize", mp4_buffer, "-pix_fmt", "yuv420p",
                           "-threads", std::to_string(std::min(threads, max_mp4_threads)), "-c:a", "aac", "-b:a", "192k", "-movflags",
                           stream ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart", "-f", "mp4"});
    } else {
        if (!filters.empty())
            a.insert(a.end(), {"-vf", filters});
        else
            a.insert(a.end(), {"-aspect", "4:3"});  // the monitor's shape, whatever the count of pixels
        // The range coder: a little slower than Golomb-Rice, and less than half the size.
        a.insert(a.end(), {"-c:v", "ffv1", "-level", "3", "-coder", "1", "-g", "1", "-slices",
                           std::to_string(ffv1_slices), "-threads", std::to_string(threads), "-c:a", "flac", "-f",
                           "matroska"});
    }
    // The file: protocol keeps any name from being read as another protocol.
    a.push_back("file:" + (stream ? sink.target.path : sink.temp));
    return a;
}

bool ffmpeg_prepare(FfmpegSink* sink, const OutputTarget& target, int fps, int rate, bool enlarge,
                    std::string* error) {
    sink->program = find_in_path("ffmpeg");
    if (sink->program.empty()) {
        *error = "--video needs ffmpeg, which was not found in PATH (install ffmpeg, or capture with --png)";
        return false;
    }
    sink->target = target;
    sink->mp4 = ends_with_mp4(target.name);
    sink->enlarge = enlarge || sink->mp4;
    sink->fps = fps;
    sink->rate = rate;
    if (target.kind == OutputKind::file) {
        int fd = outputs_create_temporary(target.path, &sink->temp, error);
        if (fd < 0) return false;
        ::close(fd);
    }
    // A write to a pipe whose reader has gone must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

bool ffmpeg_frame(FfmpegSink* sink, ScanoutPicture& picture, std::string* error) {
    if (sink->pid == 0) {
        sink->width = picture.width;
        sink->height = picture.height;
        if (sink->enlarge) sink->factors = screen_scale_factors(picture.width, picture.height);
        if (!start(sink, error)) return false;
    }
    std::vector<uint32_t> frame;
    if (!sink->spare.empty()) {
        frame.swap(sink->spare.back());
        sink->spare.pop_back();
    }
    if (picture.width == sink->width && picture.height == sink->height) {
        // 0x00RRGGBB in memory order is blue, green, red, 0: ffmpeg's bgr0.
        // The picture keeps the spare buffer for the next scan-out.
        frame.swap(picture.pixels);
    } else {
        // A mode change mid-capture: fit the picture to the stream's size.
        frame.resize(static_cast<size_t>(sink->width) * sink->height);
        for (int y = 0; y < sink->height; ++y) {
            const uint32_t* row =
                picture.pixels.data() + static_cast<size_t>(y) * picture.height / sink->height * picture.width;
            for (int x = 0; x < sink->width; ++x)
                frame[static_cast<size_t>(y) * sink->width + x] =
                    row[static_cast<size_t>(x) * picture.width / sink->width];
        }
    }
    sink->frames.push_back(std::move(frame));
    return pump(sink, error);
}

bool ffmpeg_audio(FfmpegSink* sink, const float* stereo, size_t frames, std::string* error) {
    sink->pcm.resize(frames * 2);
    pcm16_from_float(stereo, frames * 2, sink->pcm.data());
    queue_sound(sink, reinterpret_cast<const uint8_t*>(sink->pcm.data()), sink->pcm.size() * sizeof(int16_t));
    if (sink->pid == 0) return true;
    return pump(sink, error);
}

bool ffmpeg_finish(FfmpegSink* sink, std::string* error) {
    if (sink->pid == 0) {
        *error = "no frame was captured; " + sink->target.name + " was not written";
        return false;
    }
    // Each pipe is closed as soon as its queue is empty: ffmpeg may wait for
    // the end of the picture before it takes the rest of the sound.
    bool ok = true;
    while (ok && (sink->video_fd >= 0 || sink->audio_fd >= 0)) {
        if (sink->video_fd >= 0 && sink->frames.empty()) {
            ::close(sink->video_fd);
            sink->video_fd = -1;
        }
        if (sink->audio_fd >= 0 && sink->sound_count == 0) {
            ::close(sink->audio_fd);
            sink->audio_fd = -1;
        }
        if (sink->video_fd < 0 && sink->audio_fd < 0) break;
        ok = step(sink, -1, error);
    }
    if (sink->video_fd >= 0) ::close(sink->video_fd);
    if (sink->audio_fd >= 0) ::close(sink->audio_fd);
    sink->video_fd = sink->audio_fd = -1;
    int status = 0;
    while (::waitpid(sink->pid, &status, 0) < 0 && errno == EINTR) {
    }
    sink->pid = 0;
    outputs_track_child(0);
    if (ok && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        ok = false;
        *error = stopped_message(sink);
    }
    return ok;
}

bool ffmpeg_commit(FfmpegSink* sink, std::string* error) {
    return sink->target.kind != OutputKind::file || outputs_commit(sink->temp, sink->target.path, error);
}
