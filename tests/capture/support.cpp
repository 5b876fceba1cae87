/*
 * Runs a program as a child process with its output caught in files, and turns the files it leaves
 * into plain arrays that tests can compare. render puts the built content's --data option in front
 * of its arguments and hands over to run_tool, which takes a scratch directory from fresh_dir,
 * spawns the child, waits for it and collects both streams through read_bytes. run_tool removes
 * its scratch directory after a run; a directory a test gets from fresh_dir stays until somebody
 * deletes it.
 */
#include "tests/capture/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "tools/lib/png_io.h"

extern char** environ;

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                 const std::vector<std::pair<std::string, std::string>>& env, double time_limit) {
    ToolRun run;
    const std::string out_path = fresh_dir() + "/out";
    // Cuts the three letters of "out" and puts "err" in their place, so both files share one
    // scratch directory.
    const std::string err_path = out_path.substr(0, out_path.size() - 3) + "err";
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // The pointers lead into the strings of argv_text, which must not grow or change from here
    // until the spawn. The same holds for envp and env_text.
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    // A map keeps one entry per name, so a value from env replaces the inherited one instead of
    // standing beside it. Splitting at the first '=' leaves later ones in the value.
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (auto& [name, value] : env) variables[name] = value;
    std::vector<std::string> env_text;
    for (auto& [name, value] : variables) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads end of file at once instead of waiting on the terminal. Actions run in the
    // order added: the output files are opened before the directory changes, so a relative TMPDIR
    // still means this process's directory.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself; status keeps its initial -1.
    if (failed != 0) {
        run.err = std::string("cannot start ") + program + ": " + std::strerror(failed);
        return run;
    }
    int status = 0;
    bool timed_out = false;
    if (time_limit > 0.0) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        bool interrupted = false;
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop ends as soon as
        // it has exited.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (!interrupted && since() > time_limit) {
                kill(pid, SIGINT);
                interrupted = timed_out = true;
            } else if (interrupted && since() > time_limit + 5.0) {
                // SIGKILL cannot be caught, so a blocking wait is enough here. With a limit of 120
                // s it comes after 125 s.
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(20000);
        }
    } else {
        waitpid(pid, &status, 0);
    }
    // An interrupted program may still exit with 0, so a timeout overrides its own status. Death
    // by a signal gives -1 too.
    run.status = WIFEXITED(status) && !timed_out ? WEXITSTATUS(status) : -1;
    run.out = read_bytes(out_path);
    run.err = read_bytes(err_path);
    if (timed_out) run.err += "\n(timed out after " + std::to_string(time_limit) + " s)";
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    // Drops "/out" to get the directory, which rmdir removes only once both files are gone.
    rmdir(out_path.substr(0, out_path.size() - 4).c_str());
    return run;
}

std::string render_tool() { return std::string(ZL_BINARY_DIR) + "/bin/zorbalux-render"; }
std::string data_dir() { return std::string(ZL_BINARY_DIR) + "/data"; }

bool content_built() {
    return access((data_dir() + "/zorbalux.xm").c_str(), R_OK) == 0 &&
           access((data_dir() + "/zorbalux.rpk").c_str(), R_OK) == 0 && access(render_tool().c_str(), X_OK) == 0;
}

std::string fresh_dir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's, so it needs
    // this writable string; failure returns an empty path.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zl_capture_XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order. frame_files relies on this sort, which puts zero-padded numbers
    // in frame order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> frame_files(const std::string& dir) {
    std::vector<std::string> frames;
    for (const std::string& name : files_in(dir))
        if (name.rfind("frame_", 0) == 0) frames.push_back(name);
    return frames;
}

ToolRun render(const std::vector<std::string>& args, const std::string& dir,
               const std::vector<std::pair<std::string, std::string>>& env, double time_limit) {
    std::vector<std::string> all = {"--data", data_dir()};
    all.insert(all.end(), args.begin(), args.end());
    return run_tool(render_tool(), all, dir, env, time_limit);
}

// A file that cannot be opened reads as empty, just like an empty one.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool read_png(const std::string& path, Picture* picture) {
    RgbaImage image;
    std::string error;
    if (!png_read(path, &image, &error)) return false;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < picture->pixels.size(); ++i) {
        // Four bytes a pixel, the fourth dropped: 0x10, 0x20, 0x30 become 0x102030.
        const uint8_t* p = &image.pixels[4 * i];
        picture->pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    return true;
}

bool read_wav(const std::string& path, Wav* wav) {
    const std::string bytes = read_bytes(path);
    // Accepts only the plain 44-byte header with "data" at byte 36; another chunk in between is
    // refused. The size test comes first so that the fixed offsets below exist.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0)
        return false;
    // Little-endian, lowest byte first: 44 AC 00 00 in hex is 44100. The uint8_t casts stop a
    // signed char from spreading its sign into the higher bytes.
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const uint32_t data_size = u32(40);
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44. Both sizes must agree
    // with the file's real length, so a cut-off file fails.
    if (u32(4) != 36 + data_size || bytes.size() != 44 + size_t{data_size}) return false;
    wav->channels = uint8_t(bytes[22]) | uint8_t(bytes[23]) << 8;
    wav->rate = static_cast<int>(u32(24));
    wav->samples.resize(data_size / 2);
    // An odd last byte is left out: 5 bytes of data give 2 samples and copy 4 bytes.
    std::memcpy(wav->samples.data(), bytes.data() + 44, data_size & ~1u);
    return true;
}
