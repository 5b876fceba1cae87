// Starts pulseaudio without its default script, with a configuration of two
// modules: a null sink at 44100 Hz float stereo (so that what the kit plays
// reaches the monitor sample for sample) and the native protocol on a socket
// in the server's own folder. No session bus, no autospawn, no idle exit.
#include "pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Runs a private pulseaudio process for a test, from finding the program to deleting its files.
// pulse_server_start makes a temporary folder, writes the configuration there, spawns the server
// with a filtered environment and polls the socket until it accepts a connection. The PulseServer
// struct carries the process id and folder on to pulse_server_stop. That call is needed after a
// failed start too, since the folder, and after a timeout the process, are still there.
extern char** environ;

namespace {

// Tells readiness by connecting and closing at once; a missing socket file or one nobody listens
// on makes connect fail.
bool socket_answers(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string find_pulseaudio() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current folder, so ":/usr/bin" tries "./pulseaudio" first.
        std::string candidate = (dir.empty() ? "." : dir) + "/pulseaudio";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

bool pulse_server_start(const std::string& program, PulseServer* server) {
    char folder[] = "/tmp/zl_pulse_XXXXXX";
    if (!mkdtemp(folder)) {
        server->log = "no temporary folder";
        return false;
    }
    server->folder = folder;
    const std::string socket_path = server->folder + "/native";
    server->address = "unix:" + socket_path;
    for (const char* sub : {"/run", "/state", "/config"}) mkdir((server->folder + sub).c_str(), 0700);
    const std::string config = server->folder + "/server.pa";
    {
        std::ofstream out(config);
        out << "load-module module-null-sink sink_name=" << pulse_test_sink
            << " rate=44100 channels=2 format=float32le\n"
            << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket_path << "\n"
            << "set-default-sink " << pulse_test_sink << "\n";
    }
    return pulse_server_restart(program, server);
}

bool pulse_server_restart(const std::string& program, PulseServer* server) {
    const std::string socket_path = server->folder + "/native";
    const std::string config = server->folder + "/server.pa";
    // Its environment: this process's, with every per-user folder moved into ours.
    std::vector<std::string> env_text;
    const char* moved[] = {"HOME=", "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "PULSE_RUNTIME_PATH=",
                           "PULSE_STATE_PATH=", "PULSE_SERVER=", "DBUS_SESSION_BUS_ADDRESS="};
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const char* name : moved) replaced |= std::strncmp(*e, name, std::strlen(name)) == 0;
        if (!replaced) env_text.emplace_back(*e);
    }
    env_text.push_back("HOME=" + server->folder);
    env_text.push_back("XDG_RUNTIME_DIR=" + server->folder + "/run");
    env_text.push_back("XDG_CONFIG_HOME=" + server->folder + "/config");
    env_text.push_back("PULSE_RUNTIME_PATH=" + server->folder + "/run");
    env_text.push_back("PULSE_STATE_PATH=" + server->folder + "/state");
    env_text.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    std::vector<char*> env;
    for (std::string& s : env_text) env.push_back(s.data());
    env.push_back(nullptr);

    // -n: no default script; --system=false as root too (a per-user server
    // that only this test talks to); real-time scheduling where the system
    // grants it, as a desktop's server has, so that a busy machine delays
    // the sink's clock no more than it would for a user.
    std::vector<std::string> args_text = {program, "-n", "-F", config, "--daemonize=no", "--system=false",
                                          "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-module-loading",
                                          "--realtime=yes", "--high-priority=yes", "--disable-shm=yes",
                                          "--log-target=stderr", "--log-level=warning"};
    std::vector<char*> args;
    for (std::string& s : args_text) args.push_back(s.data());
    args.push_back(nullptr);

    // A killed server leaves its socket behind; the new one takes its place.
    unlink(socket_path.c_str());
    const std::string log_path = server->folder + "/server.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int spawned = posix_spawn(&server->pid, program.c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        server->pid = -1;
        server->log = "cannot start " + program + ": " + std::strerror(spawned);
        return false;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        if (socket_answers(socket_path)) return true;
        int status = 0;
        if (waitpid(server->pid, &status, WNOHANG) == server->pid) {
            server->pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    server->log = read_file(log_path);
    return false;
}

void pulse_server_stop(PulseServer* server) {
    // The test matters beyond skipping work: kill with -1 would signal every process this user may
    // signal.
    if (server->pid > 0) {
        kill(server->pid, SIGTERM);
        int status = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Zero means the child is still running; its id or an error ends the loop. After five
        // seconds SIGKILL follows, and the blocking waitpid then reaps it.
        while (waitpid(server->pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(server->pid, SIGKILL);
                waitpid(server->pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        server->pid = -1;
    }
    if (!server->folder.empty()) {
        std::error_code ignored;
        // With an error code passed in, a failed removal does not throw. Clearing the folder name
        // afterwards makes a second call do nothing.
        std::filesystem::remove_all(server->folder, ignored);
        server->folder.clear();
    }
}
