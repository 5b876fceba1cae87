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

}  // namespace

void outputs_install_cleanup() {
    if (installed) return;
    installed = true;
    std::atexit(outputs_cleanup);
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
    *temp_name = name;
    return fd;
}

void outputs_track(const std::string& path) { tracked.insert(path); }

void outputs_untrack(const std::string& path) { tracked.erase(path); }

void outputs_track_dir(const std::string& path) { tracked_dirs.push_back(path); }

void outputs_untrack_dir(const std::string& path) {
    tracked_dirs.erase(std::remove(tracked_dirs.begin(), tracked_dirs.end(), path), tracked_dirs.end());
}

void outputs_track_child(pid_t pid) { child = pid; }

void outputs_cleanup() {
    if (child > 0) {
        ::kill(child, SIGTERM);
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
