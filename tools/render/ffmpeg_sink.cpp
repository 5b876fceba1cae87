#include "tools/render/ffmpeg_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/render/output_files.h"
#include "tools/render/interrupt.h"
#include "tools/render/wav_writer.h"

extern char** environ;

namespace {

constexpr int audio_input_fd = 3;
// Bytes queued for ffmpeg before the capture waits for it. ffmpeg may ask
// for some sound ahead of the picture it is reading, or (an encoder that
// looks ahead) for many pictures before it takes more sound; while it waits
// for a stream whose queue is empty, the capture goes on making more.
constexpr size_t video_ahead = 256u << 20;
constexpr size_t audio_ahead = 1u << 20;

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

size_t video_queued(const FfmpegSink* sink) {
    return sink->video_fd >= 0 ? sink->video_pending.size() - sink->video_sent : 0;
}

size_t audio_queued(const FfmpegSink* sink) {
    return sink->audio_fd >= 0 ? sink->audio_pending.size() - sink->audio_sent : 0;
}

// Writes what ffmpeg takes from either queue, waiting up to timeout
// milliseconds (-1: until it takes some) for it to take anything.
bool step(FfmpegSink* sink, int timeout, std::string* error) {
    const size_t video_left = video_queued(sink);
    const size_t audio_left = audio_queued(sink);
    pollfd fds[2];
    int count = 0;
    if (video_left > 0) fds[count++] = {sink->video_fd, POLLOUT, 0};
    if (audio_left > 0) fds[count++] = {sink->audio_fd, POLLOUT, 0};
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
        std::vector<uint8_t>& pending = video ? sink->video_pending : sink->audio_pending;
        size_t& sent = video ? sink->video_sent : sink->audio_sent;
        ssize_t done = ::write(fds[i].fd, pending.data() + sent, pending.size() - sent);
        if (done < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            *error = errno == EPIPE ? stopped_message(sink) : std::string("writing to ffmpeg: ") + std::strerror(errno);
            return false;
        }
        sent += static_cast<size_t>(done);
        if (sent == pending.size()) {
            pending.clear();
            sent = 0;
        } else if (sent > (8u << 20)) {
            // Keep the queue from growing at its front.
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(sent));
            sent = 0;
        }
    }
    return true;
}

// Writes what ffmpeg takes now, then waits for it while more than the
// limits are queued, but only as long as both queues hold bytes: ffmpeg
// may be waiting for the stream whose queue is empty, which only the
// capture going on can fill.
bool pump(FfmpegSink* sink, size_t video_limit, size_t audio_limit, std::string* error) {
    if (!step(sink, 0, error)) return false;
    while ((video_queued(sink) > video_limit || audio_queued(sink) > audio_limit) && video_queued(sink) > 0 &&
           audio_queued(sink) > 0)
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
    if (sink.mp4) {
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "16", "-pix_fmt", "yuv420p",
                           "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:a", "aac", "-b:a", "192k", "-movflags",
                           stream ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart", "-f", "mp4"});
    } else {
        a.insert(a.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-c:a", "flac", "-f", "matroska"});
    }
    // The file: protocol keeps any name from being read as another protocol.
    a.push_back("file:" + (stream ? sink.target.path : sink.temp));
    return a;
}

bool ffmpeg_prepare(FfmpegSink* sink, const OutputTarget& target, int fps, int rate, std::string* error) {
    sink->program = find_in_path("ffmpeg");
    if (sink->program.empty()) {
        *error = "--video needs ffmpeg, which was not found in PATH (install ffmpeg, or capture with --png)";
        return false;
    }
    sink->target = target;
    sink->mp4 = ends_with_mp4(target.name);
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

bool ffmpeg_frame(FfmpegSink* sink, const ScanoutPicture& picture, std::string* error) {
    const ScaleFactors f = screen_scale_factors(picture.width, picture.height);
    const int w = picture.width * f.x;
    const int h = picture.height * f.y;
    if (sink->pid == 0) {
        sink->width = w;
        sink->height = h;
        if (!start(sink, error)) return false;
    }
    sink->scaled.resize(static_cast<size_t>(w) * h);
    scale_picture(picture.pixels.data(), picture.width, picture.height, f, sink->scaled.data());
    const uint32_t* out = sink->scaled.data();
    if (w != sink->width || h != sink->height) {
        // A mode change mid-capture: fit the picture to the stream's size.
        sink->frame.resize(static_cast<size_t>(sink->width) * sink->height);
        for (int y = 0; y < sink->height; ++y) {
            const uint32_t* row = sink->scaled.data() + static_cast<size_t>(y) * h / sink->height * w;
            for (int x = 0; x < sink->width; ++x)
                sink->frame[static_cast<size_t>(y) * sink->width + x] = row[static_cast<size_t>(x) * w / sink->width];
        }
        out = sink->frame.data();
    }
    // 0x00RRGGBB in memory order is blue, green, red, 0: ffmpeg's bgr0.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(out);
    sink->video_pending.insert(sink->video_pending.end(), bytes,
                               bytes + static_cast<size_t>(sink->width) * sink->height * 4);
    return pump(sink, video_ahead, audio_ahead, error);
}

bool ffmpeg_audio(FfmpegSink* sink, const float* stereo, size_t frames, std::string* error) {
    std::vector<int16_t> pcm(frames * 2);
    pcm16_from_float(stereo, frames * 2, pcm.data());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    sink->audio_pending.insert(sink->audio_pending.end(), bytes, bytes + pcm.size() * sizeof(int16_t));
    if (sink->pid == 0) return true;
    return pump(sink, video_ahead, audio_ahead, error);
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
        if (sink->video_fd >= 0 && sink->video_pending.size() == sink->video_sent) {
            ::close(sink->video_fd);
            sink->video_fd = -1;
        }
        if (sink->audio_fd >= 0 && sink->audio_pending.size() == sink->audio_sent) {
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
    if (ok && sink->target.kind == OutputKind::file) ok = outputs_commit(sink->temp, sink->target.path, error);
    return ok;
}
