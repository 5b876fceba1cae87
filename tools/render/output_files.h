// Files the capture is writing. Until a file is complete it lives under a
// temporary name next to its target; whatever way the process ends early
// (a failed sink, a fatal error inside the show), the unfinished files are
// removed and a running encoder is stopped, so no partial output remains.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// Registers the clean-up with atexit (once).
void outputs_install_cleanup();

// A new empty temporary file next to target (same directory, so it can be
// renamed over it); returns its descriptor and name, or -1 with the reason.
int outputs_create_temporary(const std::string& target, std::string* temp_name, std::string* error);

// Files to remove on an early end, and their release once finished.
void outputs_track(const std::string& path);
void outputs_untrack(const std::string& path);

// A directory the capture made: removed (when empty) after the files.
void outputs_track_dir(const std::string& path);
void outputs_untrack_dir(const std::string& path);

// The frames of a PNG capture so far (frame_000000.png to the one being
// written), removed with the directory, if the capture made it, on a crash.
// Cleared with written < 0 once the frames are complete.
void outputs_crash_frames(const std::string& dir, bool made, int64_t written);

// The encoder process to stop on an early end (0: none).
void outputs_track_child(pid_t pid);

// Removes tracked files and stops the tracked child now.
void outputs_cleanup();

// path made absolute against the current directory.
std::string absolute_path(const std::string& path);
