// zorbalux-preview driven by control scripts: every seek, step, order jump
// and loop turn lands on the frame a straight run shows at that moment, and
// a content folder changed under it is rebuilt and shown again at the same
// moment, while a broken one leaves the last good show playing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/capture/support.h"
#include "tools/lib/show_timing.h"

namespace {

std::string preview_tool() { return std::string(ZL_BINARY_DIR) + "/bin/zorbalux-preview"; }
std::string forge_tool() { return std::string(ZL_BINARY_DIR) + "/bin/forge"; }

// The temporary stream closes at the end of its statement, so the script is complete on disk
// before the returned path can reach a tool.
std::string write_script(const std::string& dir, const std::string& text) {
    const std::string path = dir + "/script.txt";
    std::ofstream(path) << text;
    return path;
}

// The frame a straight run shows at frame / 70 s: frame 0 of a capture that
// starts there (the same as the whole show's, as the start tests show).
std::string straight_frame(const std::string& data, int64_t frame) {
    // A directory of its own for each call: several of these captures run at once and all write
    // their frames to a folder named f.
    const std::string dir = fresh_dir();
    char start[32];
    // Most frame times have no short decimal form: frame 2101 is 30.0142857... s and goes out as
    // 30.014285714, far nearer to its own frame than to a neighbour.
    std::snprintf(start, sizeof start, "%.9f", static_cast<double>(frame) / 70.0);
    ToolRun run = run_tool(render_tool(), {"--data", data, "--start", start, "--seconds", "0.05", "--png", "f"}, dir);
    const std::vector<std::string> frames = frame_files(dir + "/f");
    // A failed capture comes back as text, which equals no picture, so the caller's comparison
    // fails.
    if (run.status != 0 || frames.empty()) return "no frame: " + run.err;
    return read_bytes(dir + "/f/" + frames[0]);
}

// Rounds instead of truncating, so a product that falls a hair below a whole number keeps its
// frame: 1.2 s is 84, 20.5 s is 1435.
int64_t frame_at(double seconds) { return std::llround(seconds * 70.0); }

// Reads the order starts from the built module itself. EXPECT, not ASSERT, because a function that
// returns a value cannot use ASSERT; the caller checks the size before it indexes.
std::vector<OrderTime> order_times(const std::string& data) {
    const std::string bytes = read_bytes(data + "/zorbalux.xm");
    std::vector<OrderTime> orders;
    std::string error;
    EXPECT_TRUE(module_order_times(std::vector<uint8_t>(bytes.begin(), bytes.end()), &orders, &error)) << error;
    return orders;
}

// Polls every 20 ms until the file exists or the time is up. Existing does not mean fully written,
// so the test reads the pictures only after the preview has ended.
bool wait_for_file(const std::string& path, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (::access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Changes the first occurrence only. If the text is missing, the ASSERT leaves this helper with
// the file untouched, but does not end the calling test.
void replace_in_file(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = read_bytes(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

TEST(Preview, EveryLandingIsTheFrameAStraightRunShowsThen) {
    REQUIRE_CONTENT();
    const std::vector<OrderTime> orders = order_times(data_dir());
    ASSERT_GT(orders.size(), 8u);
    const std::string dir = fresh_dir();
    // A loop of 20 to 20.5 s played for 1.2 s from its start: 35 frames to
    // its end, back to 20 s, 35 more, back again, then 14.
    const int64_t loop_from = frame_at(20.0), loop_to = frame_at(20.5);
    // 84 frames in a loop of 35: 84 % 35 = 14, so the landing is frame 1400 + 14 = 1414, which is
    // 20.20 s.
    const int64_t played = frame_at(1.2);
    struct Landing {
        const char* what;
        int64_t frame;
    };
    // Entry i is compared with the script's picture i.png, so the table and the shot commands must
    // keep the same order.
    const Landing landings[] = {
        {"seek 30", frame_at(30.0)},
        {"step", frame_at(30.0) + 1},
        {"next: order 7 begins", frame_at(orders[7].start)},
        {"seek back to 10 (from power-on again)", frame_at(10.0)},
        {"previous: order 2 begins (9.60 s)", frame_at(orders[2].start)},
        {"two turns of the loop and 14 frames", loop_from + played % (loop_to - loop_from)},
        {"seek into order 26, in minutes", frame_at(175.5)},
    };
    // Nothing resumes after the pause, yet play 1.2 still advances the show, and the second status
    // line still says paused. From 10 s, previous goes to the start of the order playing then.
    const std::string script = write_script(dir,
                                            "# every landing followed by a picture\n"
                                            "seek 30\nstatus\nshot 0.png\n"
                                            "pause\nstep\nshot 1.png\n"
                                            "next\nshot 2.png\n"
                                            "seek 10\nshot 3.png\n"
                                            "previous\nshot 4.png\n"
                                            "loop 20 20.5\nplay 1.2\nstatus\nshot 5.png\n"
                                            "loop off\nseek 2:55.5\nshot 6.png\n");
    // The straight runs go on in parallel with the preview. If an ASSERT leaves the test early,
    // the futures' destructors still wait for them.
    std::vector<std::future<std::string>> expected;
    for (const Landing& l : landings)
        expected.push_back(std::async(std::launch::async, [&, l] { return straight_frame(data_dir(), l.frame); }));
    ToolRun run = run_tool(preview_tool(), {"--data", data_dir(), "--control", script}, dir, {}, 300.0);
    ASSERT_EQ(run.status, 0) << run.err;
    // Compared whole, so the other commands must print nothing to standard output.
    EXPECT_EQ(run.out, "order 6  row 22  0:30.00  second\n"
                       "order 5  row 4  0:20.20  opening  paused  loop 0:20.00-0:20.50\n")
        << "the status lines";
    for (size_t i = 0; i < std::size(landings); ++i) {
        const std::string shot = read_bytes(dir + "/" + std::to_string(i) + ".png");
        ASSERT_FALSE(shot.empty()) << landings[i].what;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two pictures' bytes.
        EXPECT_TRUE(shot == expected[i].get()) << landings[i].what << ": not frame " << landings[i].frame;
    }
}

TEST(Preview, AChangedContentFolderReloadsAtTheSameMomentAndABrokenOneKeepsTheLastShow) {
    REQUIRE_CONTENT();
    const std::string dir = fresh_dir();
    const std::string content = dir + "/content";
    // The test edits a recipe, so it works on a copy and leaves the source tree as it was.
    ASSERT_EQ(std::system(("cp -r " + std::string(ZL_SOURCE_DIR) + "/content " + content).c_str()), 0);
    const std::string logo = content + "/pictures/logo5.recipe";
    const std::string script = write_script(dir,
                                            "seek 20\nshot before.png\n"
                                            "await-change\nshot after.png\n"
                                            "await-change\nstatus\nplay 0.5\nshot broken.png\n");
    // run_tool returns only when the preview ends, so it gets its own thread while this one edits
    // the files the preview watches.
    auto preview = std::async(std::launch::async, [&] {
        return run_tool(preview_tool(), {"--content", content, "--control", script}, dir, {}, 300.0);
    });
    // The picture files are the signal between the two sides: an edit made before this one appears
    // could already show in it.
    ASSERT_TRUE(wait_for_file(dir + "/before.png", 120.0)) << "no first picture";
    // The sunset disc behind the logo in other colours.
    replace_in_file(logo, "radial 136 40 64 ffe060 e02050", "radial 136 40 64 60e0ff 2050e0");
    // The reference build must be forged before the broken line is appended below; it serves both
    // the changed picture and the one after the failed reload.
    const std::string changed = dir + "/changed";
    ASSERT_EQ(std::system(("mkdir " + changed).c_str()), 0);
    ASSERT_EQ(run_tool(forge_tool(), {"--content", content, "--out", changed}, dir).status, 0);
    // Breaking the recipe sooner could spoil the good change before the preview had rebuilt and
    // shown it.
    ASSERT_TRUE(wait_for_file(dir + "/after.png", 120.0)) << "no picture after the change";
    // Then a recipe forge refuses.
    std::ofstream(logo, std::ios::app) << "frobnicate 1 2\n";
    const ToolRun run = preview.get();
    // A content error is reported in the output but does not make the preview fail.
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string before = read_bytes(dir + "/before.png");
    const std::string after = read_bytes(dir + "/after.png");
    EXPECT_TRUE(before == straight_frame(data_dir(), frame_at(20.0))) << "the show before the change";
    // Without this, an edit that altered nothing visible at 20 s would let the next comparison
    // pass even if no reload had happened.
    EXPECT_FALSE(after == before) << "the logo at 20 s did not change";
    EXPECT_TRUE(after == straight_frame(changed, frame_at(20.0))) << "the changed show at the same moment";
    EXPECT_NE(run.out.find("0:20.00"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("content error: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frobnicate"), std::string::npos) << run.out;
    // The show stood at 20 s through both changes, so play 0.5 ends at 20.5 s, frame 1435 of the
    // changed show.
    EXPECT_TRUE(read_bytes(dir + "/broken.png") == straight_frame(changed, frame_at(20.5)))
        << "the last good show goes on";
}

TEST(Preview, ABadCommandLineEndsWithItsLineAndWhy) {
    REQUIRE_CONTENT();
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"seek soon", "line 2: 'soon' is not a time (seconds or M:SS.s)"},
        {"loop 5 3", "line 2: a loop must end after it begins"},
        {"shot", "line 2: shot needs one file name"},
        {"step 3", "line 2: step takes nothing after it"},
        {"frobnicate", "line 2: unknown command 'frobnicate'"},
        {"await-change", "line 2: no content folder to watch"},
    };
    for (const auto& c : cases) {
        const std::string dir = fresh_dir();
        const std::string script = write_script(dir, std::string("# a comment\n") + c.line + "\nshot never.png\n");
        ToolRun run = run_tool(preview_tool(), {"--data", data_dir(), "--control", script}, dir, {}, 120.0);
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.line << ": " << run.err;
        EXPECT_EQ(::access((dir + "/never.png").c_str(), F_OK), -1) << c.line << ": the script went on";
    }
}
