// Helpers of the capture tests: running zorbalux-render as a process, fresh
// directories, and reading its PNG and WAV outputs.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ToolRun {
    int status = -1;   // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args in directory; env entries are set ("NAME", "value")
// on top of this process's environment. With a time limit, a program still
// running after it is interrupted (SIGINT, then SIGKILL 5 s later) and the
// run counts as failed (status -1, "timed out" in err).
ToolRun run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                 const std::vector<std::pair<std::string, std::string>>& env = {}, double time_limit = 0.0);

#define REQUIRE_CONTENT()                                                             \
    if (!content_built()) GTEST_SKIP() << "the default content or the tool is not built"

std::string render_tool();      // build/bin/zorbalux-render
std::string data_dir();         // build/data
bool content_built();
std::string fresh_dir();        // an empty directory of its own
std::vector<std::string> files_in(const std::string& dir);
// The names of the captured frames in dir, in order.
std::vector<std::string> frame_files(const std::string& dir);

// zorbalux-render with --data on the built content and then args, in dir.
ToolRun render(const std::vector<std::string>& args, const std::string& dir,
               const std::vector<std::pair<std::string, std::string>>& env = {}, double time_limit = 0.0);
std::string read_bytes(const std::string& path);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB
};
bool read_png(const std::string& path, Picture* picture);

struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;   // interleaved
};
bool read_wav(const std::string& path, Wav* wav);
