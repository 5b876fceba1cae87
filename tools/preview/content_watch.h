// A content folder watched for changes: built with forge into a folder of
// its own (a new one for every build), and built again whenever a file in it
// changes, without waiting: the build runs as a child process and is polled.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct ContentWatch {
    std::string content_dir;
    std::string forge;          // the forge program
    std::string work_dir;       // holds the builds, removed at the end
    std::vector<std::string> snapshot;   // every file's name, size and time
    int builds = 0;
    pid_t child = -1;
    std::string building;       // the folder the running build writes into
    std::string current;        // the last good build, the show's data folder
    bool changed_while_building = false;
    double next_look = 0.0;     // seconds of the steady clock
};

enum class ContentEvent { none, rebuilt, failed };

// Makes the work folder and builds the content once, waiting for it; false
// with forge's message when that fails.
bool content_watch_open(ContentWatch* watch, const std::string& content_dir, const std::string& forge,
                        std::string* data_dir, std::string* error);
// Looks for changes now and then and follows a running build: rebuilt with
// the new data folder (the one before it is removed: the show in memory is
// all that is left of it), or failed with forge's message.
ContentEvent content_watch_poll(ContentWatch* watch, std::string* data_dir, std::string* error);
// Stops a running build and removes the work folder.
void content_watch_close(ContentWatch* watch);
