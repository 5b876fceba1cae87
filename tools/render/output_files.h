// Files the capture is writing. Until a file is complete it lives under a
// temporary name next to its target; whatever way the process ends early
// (a failed sink, a fatal error inside the show, a crash), the unfinished
// files are removed and a running encoder is stopped, so no partial output
// remains. Every temporary name is fixed before the file is made, so the
// crash path, which can only remove names it already knows, misses none.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// Registers the clean-up with atexit and for the fatal signals (once).
void outputs_install_cleanup();

// ".partial-<process id>": the ending of the temporary file of every output.
const std::string& outputs_partial_suffix();

// A new empty temporary file next to target (same directory, so it can be
// renamed over it), target + the partial suffix; returns its descriptor and
// name, or -1 with the reason.
int outputs_create_temporary(const std::string& target, std::string* temp_name, std::string* error);

// Puts a complete temporary file in place of target and stops tracking it.
bool outputs_commit(const std::string& temp, const std::string& target, std::string* error);

// Files to remove on an early end, and their release once finished.
void outputs_track(const std::string& path);
void outputs_untrack(const std::string& path);

// A directory the capture made: removed (when empty) after the files.
void outputs_track_dir(const std::string& path);
void outputs_untrack_dir(const std::string& path);

// The frames of a PNG capture, for the crash path: the frames up to the
// highest one begun and their temporary files (frame_NNNNNN.png and
// frame_NNNNNN.png + the partial suffix) are removed, then the directory if
// the capture made it. reach(n) comes before frame n's files are made.
void outputs_crash_frames_open(const std::string& dir, bool made);
void outputs_crash_frames_reach(int64_t n);
void outputs_crash_frames_done();   // the frames are complete: they stay

// Around making and renaming a file on a worker thread: false when a crash
// is being cleaned up (make nothing then). The crash path waits for those
// in progress before it removes what they made.
bool outputs_begin_file();
void outputs_end_file();

// The encoder process to stop on an early end (0: none).
void outputs_track_child(pid_t pid);

// Removes tracked files and stops the tracked child now.
void outputs_cleanup();

// path made absolute against the current directory.
std::string absolute_path(const std::string& path);
