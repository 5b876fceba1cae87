// Output names that are not plain files: a device node and a named pipe are
// written into and stay what they are, a symbolic link stays a link while
// its target gets the file, and a directory is refused before anything is
// captured.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/capture/support.h"
#include "tools/render/ffmpeg_sink.h"

namespace {

const std::vector<std::string> short_show = {"--seconds", "0.2", "--fps", "5"};

std::vector<std::string> with(std::vector<std::string> args) {
    args.insert(args.begin(), short_show.begin(), short_show.end());
    return args;
}

mode_t kind_of(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A null device node of the test's own where it may make one (as root);
// otherwise the system's, which such a user cannot replace anyway.
std::string null_device(const std::string& dir) {
    const std::string node = dir + "/null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 && ::access(node.c_str(), W_OK) == 0) return node;
    ::unlink(node.c_str());
    return "/dev/null";
}

// Runs the capture while cat reads the named pipe; returns what cat read.
std::string read_through_pipe(const std::string& dir, const std::string& pipe, const std::vector<std::string>& args,
                              ToolRun* run) {
    ToolRun cat;
    std::thread reader([&] { cat = run_tool("/bin/cat", {pipe}, dir, {}, 120.0); });
    *run = render(args, dir, {}, 120.0);
    if (run->status != 0) {
        // cat may still wait for a writer: open the pipe once so that it ends.
        FILE* f = std::fopen((dir + "/" + pipe).c_str(), "w");
        if (f) std::fclose(f);
    }
    reader.join();
    EXPECT_EQ(cat.status, 0) << cat.err;
    return cat.out;
}

}  // namespace

TEST(CaptureTargets, DevicesPipesAndLinksAreWrittenThroughNeverReplaced) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    ToolRun plain = render(with({"--png", "f0", "--wav", "plain.wav"}), dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string wav = read_bytes(dir + "/plain.wav");
    ASSERT_GT(wav.size(), 44u);

    // A character device.
    const std::string device = null_device(dir);
    ToolRun run = render(with({"--png", "f1", "--wav", device}), dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(kind_of(device), static_cast<mode_t>(S_IFCHR)) << device;

    // A symbolic link, relative, to a file that is there and to one that is not yet.
    for (const char* existing : {"old", ""}) {
        const std::string sub = fresh_dir();
        ASSERT_EQ(::mkdir((sub + "/sound").c_str(), 0777), 0);
        std::string error;
        if (*existing) {
            ASSERT_TRUE(write_file_whole(sub + "/sound/real.wav", {'o', 'l', 'd'}, &error)) << error;
        }
        ASSERT_EQ(::symlink("sound/real.wav", (sub + "/link.wav").c_str()), 0);
        run = render(with({"--png", "f", "--wav", "link.wav"}), sub);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(kind_of(sub + "/link.wav"), static_cast<mode_t>(S_IFLNK));
        EXPECT_TRUE(read_bytes(sub + "/sound/real.wav") == wav) << (*existing ? "replacing" : "making") << " the target";
        EXPECT_EQ(files_in(sub + "/sound"), std::vector<std::string>{"real.wav"});
    }

    // A named pipe: the WAV whole, once complete.
    ASSERT_EQ(::mkfifo((dir + "/sound.wav").c_str(), 0666), 0);
    EXPECT_TRUE(read_through_pipe(dir, "sound.wav", with({"--png", "f2", "--wav", "sound.wav"}), &run) == wav);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(kind_of(dir + "/sound.wav"), static_cast<mode_t>(S_IFIFO));

    // A video into a named pipe, which ffmpeg writes as a stream.
    if (!find_in_path("ffmpeg").empty() && !find_in_path("ffprobe").empty()) {
        ASSERT_EQ(::mkfifo((dir + "/show.mkv").c_str(), 0666), 0);
        const std::string video = read_through_pipe(dir, "show.mkv", with({"--video", "show.mkv"}), &run);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(kind_of(dir + "/show.mkv"), static_cast<mode_t>(S_IFIFO));
        std::string error;
        ASSERT_TRUE(write_file_whole(dir + "/read.mkv", std::vector<uint8_t>(video.begin(), video.end()), &error))
            << error;
        ToolRun probe = run_tool(find_in_path("ffprobe"),
                                 {"-v", "error", "-count_frames", "-show_entries", "stream=codec_name,nb_read_frames",
                                  "-of", "csv=p=0", "read.mkv"},
                                 dir);
        EXPECT_NE(probe.out.find("ffv1," + std::to_string(frame_files(dir + "/f0").size())), std::string::npos)
            << probe.out << probe.err;
        EXPECT_NE(probe.out.find("flac"), std::string::npos) << probe.out;
    }
    // Nothing else was made beside them.
    for (const std::string& name : files_in(dir))
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

TEST(CaptureTargets, ADirectoryIsRefusedBeforeTheCaptureStarts) {
    REQUIRE_CONTENT();
    for (const char* option : {"--video", "--wav"}) {
        const std::string dir = fresh_dir();
        ASSERT_EQ(::mkdir((dir + "/out").c_str(), 0777), 0);
        ASSERT_EQ(::symlink("out", (dir + "/link").c_str()), 0);
        for (const char* name : {"out", "link"}) {
            std::vector<std::string> args = {"--seconds", "600", option, name};
            if (std::string(option) == "--wav") args.insert(args.end(), {"--png", "f"});
            // Ten minutes of show would take far longer than the limit.
            ToolRun run = render(args, dir, {}, 60.0);
            EXPECT_EQ(run.status, 1) << option << " " << name << ": " << run.err;
            EXPECT_NE(run.err.find("is a directory"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("frames at"), std::string::npos) << run.err;
            EXPECT_EQ(files_in(dir), (std::vector<std::string>{"link", "out"})) << option << " " << name;
            EXPECT_TRUE(files_in(dir + "/out").empty());
        }
    }
}
