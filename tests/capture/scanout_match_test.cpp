// The capture's PNG frames against the show run here, in this process, on
// the headless host at its own pace (one pass per refresh): frame n must be
// the scan-out at the first frame presentation past n / fps seconds,
// enlarged 5 x 3 from 320 x 400. (One show per process: this is the only
// test here that runs the intro in-process.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver/intro.h"
#include "machine/cpu.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "sound/music_kit.h"
#include "machine/scanout.h"
#include "tests/capture/support.h"
#include "tests/lib/intro_run.h"

namespace {

constexpr int fps = 20;
const int chosen[] = {0, 7, 25, 44, 59};
std::map<int, ScanoutPicture> fresh;

void take(ServicePoint where) {
    if (where != ServicePoint::frame) return;
    for (int n : chosen)
        if (!fresh.count(n) && static_cast<double>(n) / fps < host_time_seconds() - 1e-7)
            scanout_picture(fresh[n]);
}

}  // namespace

TEST(CaptureFrames, EqualAFreshScanOutOfTheSameMoment) {
    if (!content_built()) GTEST_SKIP() << "the default content or the tool is not built";
    const std::string dir = fresh_dir();
    ToolRun run = run_tool(render_tool(), {"--data", data_dir(), "--seconds", "3", "--fps", "20", "--png", "f"}, dir);
    ASSERT_EQ(run.status, 0) << run.err;

    ASSERT_EQ(chdir(data_dir().c_str()), 0);
    setenv("ZL_HOST", "headless", 1);
    host_open();
    headless_script_key(3.0, 0x01);
    music_kit_preset.output = KitOutput::offline;
    add_service_hook(take);
    ASSERT_EQ(run_intro_quietly().status, 0);
    // The show moves from frame to frame, so an offset of one would show.
    ASSERT_NE(fresh[0].pixels, fresh[7].pixels);

    for (int n : chosen) {
        const ScanoutPicture& expected = fresh[n];
        ASSERT_EQ(expected.width, 320) << "frame " << n;
        ASSERT_EQ(expected.height, 400) << "frame " << n;
        Picture captured;
        char name[32];
        std::snprintf(name, sizeof name, "/f/frame_%06d.png", n);
        ASSERT_TRUE(read_png(dir + name, &captured)) << name;
        ASSERT_EQ(captured.width, 1600);
        ASSERT_EQ(captured.height, 1200);
        int wrong = 0;
        for (int y = 0; y < 1200; ++y)
            for (int x = 0; x < 1600; ++x)
                wrong += captured.pixels[y * 1600 + x] != expected.pixels[(y / 3) * 320 + x / 5];
        EXPECT_EQ(wrong, 0) << "frame " << n;
    }
}
