#include "tools/render/output_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
// written so far and a directory the capture made.
constexpr int crash_slots = 8;
constexpr size_t crash_path_size = 4096;
char crash_files[crash_slots][crash_path_size];
char crash_frames_dir[crash_path_size];
volatile sig_atomic_t crash_frame_count = 0;
volatile sig_atomic_t crash_dir_made = 0;
volatile pid_t crash_child = 0;

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

void copy_path(char* to, const std::string& from) {
    if (from.size() >= crash_path_size) return;
    std::memcpy(to, from.c_str(), from.size() + 1);
}

// frame_NNNNNN.png of a frame number, without formatting functions.
void unlink_frame(long n) {
    char path[crash_path_size + 32];
    size_t at = 0;
    while (crash_frames_dir[at] && at < crash_path_size) {
        path[at] = crash_frames_dir[at];
        ++at;
    }
    const char prefix[] = "/frame_";
    for (size_t i = 0; prefix[i]; ++i) path[at++] = prefix[i];
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 || count < 6);
    while (count > 0) path[at++] = digits[--count];
    const char suffix[] = ".png";
    for (size_t i = 0; i < sizeof suffix; ++i) path[at++] = suffix[i];
    ::unlink(path);
}

void on_crash(int sig) {
    if (crash_child > 0) ::kill(crash_child, SIGKILL);
    for (auto& path : crash_files)
        if (path[0]) ::unlink(path);
    if (crash_frames_dir[0]) {
        for (long n = 0; n <= crash_frame_count; ++n) unlink_frame(n);
        if (crash_dir_made) ::rmdir(crash_frames_dir);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

void outputs_install_cleanup() {
    if (installed) return;
    installed = true;
    std::atexit(outputs_cleanup);
    for (int sig : crash_signals) {
        struct sigaction act{};
        act.sa_handler = on_crash;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &act, nullptr);
    }
}

void outputs_crash_frames(const std::string& dir, bool made, int64_t written) {
    if (crash_frames_dir[0] == 0) copy_path(crash_frames_dir, dir);
    crash_dir_made = made ? 1 : 0;
    crash_frame_count = static_cast<sig_atomic_t>(written);
}

int outputs_create_temporary(const std::string& target, std::string* temp_name, std::string* error) {
    std::string name = target + ".partial-XXXXXX";
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot create a file next to " + target + ": " + std::strerror(errno);
        return -1;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    outputs_track(name);
    for (auto& slot : crash_files)
        if (!slot[0]) {
            copy_path(slot, name);
            break;
        }
    *temp_name = name;
    return fd;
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
