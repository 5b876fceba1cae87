/*
 * Runs a program as a child process on a headless host and gathers its output and exit status for
 * the tests. Standard output comes through a pipe, which the parent drains before it waits;
 * standard error goes to a temporary file read afterwards, so the child cannot block on a second,
 * full pipe. The other helpers prepare the directories and files a run starts from.
 */
#include "run_process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory,
                          const std::vector<std::pair<std::string, std::string>>& env) {
    ProcessResult result;
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return result;
    FILE* err = std::tmpfile();
    if (!err) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fd[1], 1);
        dup2(fileno(err), 2);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);   // no terminal: the sound set-up takes its defaults
        close(pipe_fd[0]);
        close(pipe_fd[1]);
        if (chdir(directory.c_str()) != 0) _exit(127);
        setenv("ZL_HOST", "headless", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Set last, so the caller's values win over the two defaults above.
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent's copy of the write end has to go, or read would never see the end of the output.
    close(pipe_fd[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipe_fd[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
    close(pipe_fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal keeps the initial -1, while a failed chdir or execv shows as 127.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    // The child's descriptor shares this file's offset, which now stands after its last write.
    std::rewind(err);
    while ((n = static_cast<ssize_t>(std::fread(buffer, 1, sizeof buffer, err))) > 0) result.err.append(buffer, n);
    std::fclose(err);
    return result;
}

std::string make_temp_dir() {
    char pattern[] = "/tmp/zorbalux_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

std::string intro_without_data() {
    static const std::string copy = [] {
        const std::string dir = make_temp_dir() + "/bin";
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(std::string(ZL_BINARY_DIR) + "/data/zorbalux", dir + "/zorbalux");
        return dir + "/zorbalux";
    }();
    return copy;
}

void write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
