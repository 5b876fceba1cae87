// A PulseAudio server of the test's own: a null sink (whose monitor can be
// recorded) behind a native socket in a temporary folder, nothing else.
#pragma once
#include <string>

#include <sys/types.h>

struct PulseServer {
    pid_t pid = -1;
    std::string folder;    // runtime, state and configuration of this server only
    std::string address;   // for PULSE_SERVER: "unix:<folder>/native"
    std::string log;       // the server's output, for a failure's message
};

// The pulseaudio program on PATH; "" when not installed.
std::string find_pulseaudio();
// Starts a server and waits until its socket answers. False (with the reason
// in server->log) when it does not come up.
bool pulse_server_start(const std::string& program, PulseServer* server);
// Starts the server of a folder again, at the same address (after it was
// killed); waits as pulse_server_start does.
bool pulse_server_restart(const std::string& program, PulseServer* server);
// Ends the server and removes its folder.
void pulse_server_stop(PulseServer* server);

// The null sink's name and the source that records what it plays.
constexpr const char* pulse_test_sink = "zl_null";
constexpr const char* pulse_test_monitor = "zl_null.monitor";
