#include "tools/render/output_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

std::set<std::string> tracked;
std::vector<std::string> tracked_dirs;
pid_t child = 0;
bool installed = false;

// What a crash (a fatal signal) removes, kept in plain arrays so that the
// signal handler needs no allocation: the temporary files, the frames
// begun so far and their temporary files, and a directory the capture made.
constexpr int crash_slots = 8;
constexpr size_t crash_path_size = 4096;
char crash_files[crash_slots][crash_path_size];
char crash_frames_dir[crash_path_size];
char crash_suffix[64];
volatile sig_atomic_t crash_frames_active = 0;
volatile sig_atomic_t crash_frame_highest = -1;
volatile sig_atomic_t crash_dir_made = 0;
volatile pid_t crash_child = 0;
// Files being made on other threads, and the crash path under way. Lock-free
// atomics, so the handler may use them.
std::atomic<int> files_in_progress{0};
std::atomic<int> crashing{0};
static_assert(std::atomic<int>::is_always_lock_free);
// How long the crash path waits for files in progress (the crashing thread
// may be one of them): 200 times 10 ms.
constexpr int crash_waits = 200;

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// Copies a path into a slot the handler reads; its first byte, which makes
// the slot count, goes in last.
void copy_path(char* to, const std::string& from) {
    if (from.empty() || from.size() >= crash_path_size) return;
    std::memcpy(to + 1, from.c_str() + 1, from.size());
    to[0] = from[0];
}

size_t append(char* to, size_t at, size_t size, const char* text) {
    while (*text && at + 1 < size) to[at++] = *text++;
    to[at] = 0;
    return at;
}

// Removes frame_NNNNNN.png of a frame number and its temporary file, built
// without formatting functions.
void unlink_frame(long n) {
    char path[crash_path_size + 128];
    size_t at = append(path, 0, sizeof path, crash_frames_dir);
    at = append(path, at, sizeof path, "/frame_");
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 || count < 6);
    while (count > 0 && at + 1 < sizeof path) path[at++] = digits[--count];
    at = append(path, at, sizeof path, ".png");
    ::unlink(path);
    append(path, at, sizeof path, crash_suffix);
    ::unlink(path);
}

void on_crash(int sig) {
    crashing.store(1);
    if (crash_child > 0) ::kill(crash_child, SIGKILL);
    const timespec pause{0, 10 * 1000 * 1000};
    for (int i = 0; i < crash_waits && files_in_progress.load() > 0; ++i) ::nanosleep(&pause, nullptr);
    for (auto& path : crash_files)
        if (path[0]) ::unlink(path);
    if (crash_frames_active) {
        for (long n = 0; n <= crash_frame_highest; ++n) unlink_frame(n);
        if (crash_dir_made) ::rmdir(crash_frames_dir);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void outputs_install_cleanup() {
    if (installed) return;
    installed = true;
    outputs_partial_suffix();
    std::atexit(outputs_cleanup);
    for (int sig : crash_signals) {
        struct sigaction act{};
        act.sa_handler = on_crash;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &act, nullptr);
    }
}

const std::string& outputs_partial_suffix() {
    static const std::string suffix = [] {
        const std::string s = ".partial-" + std::to_string(::getpid());
        append(crash_suffix, 0, sizeof crash_suffix, s.c_str());
        return s;
    }();
    return suffix;
}

void outputs_crash_frames_open(const std::string& dir, bool made) {
    crash_frames_active = 0;
    crash_frames_dir[0] = 0;
    copy_path(crash_frames_dir, dir);
    crash_frame_highest = -1;
    crash_dir_made = made ? 1 : 0;
    crash_frames_active = 1;
}

void outputs_crash_frames_reach(int64_t n) {
    if (n > crash_frame_highest) crash_frame_highest = static_cast<sig_atomic_t>(n);
}

void outputs_crash_frames_done() { crash_frames_active = 0; }

int outputs_create_temporary(const std::string& target, std::string* temp_name, std::string* error) {
    char* slot = nullptr;
    for (auto& s : crash_files)
        if (!s[0]) {
            slot = s;
            break;
        }
    // The name is known to the crash path before the file exists. A name
    // already taken (a file left by another process) gets a number on top.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + outputs_partial_suffix();
        if (attempt > 0) name.append(1, '-').append(std::to_string(attempt));
        if (slot) copy_path(slot, name);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            outputs_track(name);
            *temp_name = name;
            return fd;
        }
        if (slot) slot[0] = 0;
        if (errno != EEXIST) break;
    }
    *error = "cannot create a file next to " + target + ": " + std::strerror(errno);
    return -1;
}

bool outputs_commit(const std::string& temp, const std::string& target, std::string* error) {
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        *error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    outputs_untrack(temp);
    return true;
}

void outputs_track(const std::string& path) { tracked.insert(path); }

void outputs_untrack(const std::string& path) {
    tracked.erase(path);
    for (auto& slot : crash_files)
        if (path == slot) slot[0] = 0;
}

void outputs_track_dir(const std::string& path) { tracked_dirs.push_back(path); }

void outputs_untrack_dir(const std::string& path) {
    tracked_dirs.erase(std::remove(tracked_dirs.begin(), tracked_dirs.end(), path), tracked_dirs.end());
}

bool outputs_begin_file() {
    files_in_progress.fetch_add(1);
    if (crashing.load() == 0) return true;
    files_in_progress.fetch_sub(1);
    return false;
}

void outputs_end_file() { files_in_progress.fetch_sub(1); }

void outputs_track_child(pid_t pid) {
    child = pid;
    crash_child = pid;
}

void outputs_cleanup() {
    if (child > 0) {
        // Its output is discarded: it is stopped at once rather than asked to
        // finish (which would wait for the end of its input).
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        child = 0;
    }
    for (const std::string& path : tracked) ::unlink(path.c_str());
    tracked.clear();
    for (const std::string& path : tracked_dirs) ::rmdir(path.c_str());
    tracked_dirs.clear();
}

std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return path;
        buffer.resize(buffer.size() * 2);
    }
    std::string dir = buffer.data();
    return dir == "/" ? "/" + path : dir + "/" + path;
}
