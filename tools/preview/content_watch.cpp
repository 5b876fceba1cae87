/*
 * Keeps a built copy of a content folder up to date by comparing file listings and running forge
 * as a child process. Opening makes the work folder and waits for the first build; after that,
 * repeated polls compare listings, start builds and collect their results. The ContentWatch
 * carries all state between calls: child is -1 unless a build is running, building is that build's
 * folder, and current is the one handed to the caller. At most one build runs at a time, and a
 * change during it leads to another build afterwards. Closing ends the child before deleting the
 * work folder.
 */
#include "tools/preview/content_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace {

constexpr double look_interval = 0.25;   // seconds between two looks at the folder

// The steady clock never jumps when the system time is set, so the next look is neither skipped
// nor delayed.
double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void list_files(const std::string& dir, std::vector<std::string>* out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;   // ".", "..", and editors' hidden files
        const std::string path = dir + "/" + e->d_name;
        struct stat st{};
        // A file may vanish between readdir and stat, as when an editor replaces it; it is left
        // out of this listing.
        if (::stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            list_files(path, out);
        } else {
            // Size and time are part of the entry, so an edit in place changes the listing as
            // surely as a new or renamed file. The text is only compared, never parsed.
            out->push_back(path + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec));
        }
    }
    ::closedir(d);
}

std::vector<std::string> take_snapshot(const std::string& dir) {
    std::vector<std::string> files;
    list_files(dir, &files);
    // readdir promises no order; unsorted, two listings of an unchanged folder could differ and
    // start a build.
    std::sort(files.begin(), files.end());
    return files;
}

// Removes a folder and all it holds (a link inside is removed, not followed).
void remove_tree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// The last line forge wrote on its standard error, its message.
std::string last_line(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last.empty() ? "forge failed" : last;
}

bool start_build(ContentWatch* w, std::string* error) {
    // The number goes up even when the start fails, so a folder name is not used twice: build1,
    // build2 and so on.
    w->building = w->work_dir + "/build" + std::to_string(++w->builds);
    if (::mkdir(w->building.c_str(), 0755) != 0) {
        *error = "cannot make " + w->building + ": " + std::strerror(errno);
        return false;
    }
    // The log lies beside the build folder, so it does not end up among the show's data.
    const std::string log = w->building + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {w->forge, "--content", w->content_dir, "--out", w->building};
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive and unchanged until posix_spawn
    // returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = posix_spawn(&w->child, w->forge.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from status and not from
    // errno.
    if (status != 0) {
        w->child = -1;
        *error = "cannot run " + w->forge + ": " + std::strerror(status);
        return false;
    }
    return true;
}

// The running build's outcome once it has ended: true when it has.
bool build_ended(ContentWatch* w, bool wait, bool* ok, std::string* error) {
    int status = 0;
    const pid_t done = ::waitpid(w->child, &status, wait ? 0 : WNOHANG);
    if (done == 0) return false;
    // The child has been collected and its pid may be given to another process, so
    // content_watch_close must not signal it any more.
    w->child = -1;
    *ok = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The message has to be read before the log is deleted below.
    if (!*ok) *error = last_line(w->building + ".log");
    ::unlink((w->building + ".log").c_str());
    // A failed build's folder goes at once; a good one is left to the caller, which either makes
    // it current or drops it.
    if (!*ok) remove_tree(w->building);
    return true;
}

}  // namespace

bool content_watch_open(ContentWatch* w, const std::string& content_dir, const std::string& forge,
                        std::string* data_dir, std::string* error) {
    w->content_dir = content_dir;
    w->forge = forge;
    char pattern[] = "/tmp/zorbalux-preview-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        *error = std::string("cannot make a work folder: ") + std::strerror(errno);
        return false;
    }
    w->work_dir = made;
    // Taken before the build starts, so an edit made while forge runs shows up as a change at the
    // first look.
    w->snapshot = take_snapshot(content_dir);
    if (w->snapshot.empty()) {
        *error = "no files in " + content_dir;
        return false;
    }
    if (!start_build(w, error)) return false;
    bool ok = false;
    // With wait set this returns only after the child has ended, so ok alone tells the outcome.
    build_ended(w, true, &ok, error);
    if (!ok) return false;
    *data_dir = w->current = w->building;
    w->next_look = steady_seconds() + look_interval;
    return true;
}

ContentEvent content_watch_poll(ContentWatch* w, std::string* data_dir, std::string* error) {
    const double now = steady_seconds();
    if (now >= w->next_look) {
        w->next_look = now + look_interval;
        std::vector<std::string> files = take_snapshot(w->content_dir);
        if (files != w->snapshot) {
            // Stored before the build is tried, so a failing folder is not built over and over but
            // only after its next change.
            w->snapshot = std::move(files);
            if (w->child >= 0) w->changed_while_building = true;
            else if (!start_build(w, error)) return ContentEvent::failed;
        }
    }
    // From here on a running build is checked at every call, not just at the quarter-second looks.
    if (w->child < 0) return ContentEvent::none;
    bool ok = false;
    if (!build_ended(w, false, &ok, error)) return ContentEvent::none;
    if (w->changed_while_building) {
        // A file changed during the build: this one may have read half of it.
        w->changed_while_building = false;
        // A build overtaken by a change is dropped whether it succeeded or failed, and its error
        // is not reported.
        if (ok) remove_tree(w->building);
        if (!start_build(w, error)) return ContentEvent::failed;
        return ContentEvent::none;
    }
    if (!ok) return ContentEvent::failed;
    // The caller may still have this folder as its current directory and must move to data_dir
    // before opening files by relative names. After a failed build it stays in place.
    if (!w->current.empty()) remove_tree(w->current);
    *data_dir = w->current = w->building;
    return ContentEvent::rebuilt;
}

void content_watch_close(ContentWatch* w) {
    // The child is waited for after the signal, so it cannot write into the folder while that is
    // being removed.
    if (w->child >= 0) {
        ::kill(w->child, SIGTERM);
        ::waitpid(w->child, nullptr, 0);
        w->child = -1;
    }
    if (!w->work_dir.empty()) remove_tree(w->work_dir);
    w->work_dir.clear();
}
