// The program's binding to the music kit: music_start's steps and failure
// lines, playback through the binding, and the no-op player.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/framework.h"
#include "framework/keyboard.h"
#include "framework/music.h"
#include "framework/music_clock.h"
#include "machine/cpu.h"
#include "host/headless_host.h"
#include "host/host.h"
#include "machine/scanout.h"
#include "sound/music_kit.h"
#include "xm_fixture.h"

namespace {

// The comma expression runs while globals are initialised, before main and so before the fixture
// opens the host. The last argument of setenv overwrites values the caller's shell may have set,
// and the closing 0 only gives the constant a value.
const int headless_env = (setenv("ZL_HOST", "headless", 1), setenv("SDL_AUDIODRIVER", "dummy", 1), 0);

// A file that cannot be opened gives an empty string rather than an error, so a child that never
// wrote its output shows up as a mismatch in the comparison.
std::string read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class MusicBinding : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        // The settings below are globals that tests here change (one sets player to 0, another
        // names a device that does not exist), so each test starts by putting them back.
        host_open();
        framework_config.player = 1;
        framework_config.keyboard_mode = 2;
        manual_sound_setup = 0;
        music_kit_preset.output = KitOutput::automatic;
        music_kit_preset.device_name[0] = '\0';
        // The death-test child runs anew (another pid), so the name comes
        // from the test, not the process.
        const char* dir = std::getenv("TMPDIR");
        stdout_path = std::string(dir && *dir ? dir : ZL_BINARY_DIR) + "/zl_music_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".out";
        // The re-run child passes through here too, before it opens the file, so output left by an
        // earlier run cannot be mistaken for its own.
        std::remove(stdout_path.c_str());
    }
    void TearDown() override {
        music_stop();
        if (keyboard_installed) keyboard_remove();
        std::remove(stdout_path.c_str());
    }
    // Runs music_start in a child with standard output going to a file.
    void expect_failure(const std::string& path, const std::string& expected_output) {
        // Threadsafe death tests start the binary again and repeat the test up to this point, so
        // settings made before the call also hold in the child.
        std::string out = stdout_path;
        // The exit code tells the outcomes apart: 2 means the output could not be redirected, 0
        // that music_start returned, and 1, the only one accepted, that it ended the program
        // itself. _Exit does not flush stdio, hence the fflush before it. The empty pattern
        // accepts whatever is on standard error.
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "wb", stdout)) std::_Exit(2);
                music_start(path.c_str());
                std::fflush(stdout);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), "");
        // Opening with "wb" truncates the file, so a test that calls this twice compares only the
        // output of the latest child.
        EXPECT_EQ(read_all(out), expected_output);
    }
    std::string stdout_path;
};

TEST_F(MusicBinding, MissingFileIsAForcedExit) {
    std::string path = "/nonexistent/zorbalux.xm";
    expect_failure(path, "\xFE Forced Exit (2): \xFE " + path + " not found\n\n");
}

TEST_F(MusicBinding, ModuleThePlayerRejectsCannotBeLoaded) {
    // Both files exist, so they get past the missing-file line and must produce the load line
    // instead: one holds 3000 bytes that are no module, the other nothing.
    std::vector<uint8_t> not_xm(3000, 0x11);
    std::string path = write_temp_file("bad.xm", not_xm);
    expect_failure(path, "\xFE Unable to load " + path + "\n");
    std::string empty = write_temp_file("empty.xm", {});
    expect_failure(empty, "\xFE Unable to load " + empty + "\n");
    std::remove(path.c_str());
    std::remove(empty.c_str());
}

TEST_F(MusicBinding, SoundSystemThatWillNotStart) {
    // The module is good, which leaves the unknown device name as the only reason for the start to
    // fail.
    std::string path = write_temp_file("good.xm", make_xm());
    music_kit_preset.output = KitOutput::device;
    std::snprintf(music_kit_preset.device_name, sizeof music_kit_preset.device_name, "no such output");
    expect_failure(path, "\xFE Sound Init Failed!!!\r\n");
    std::remove(path.c_str());
}

TEST_F(MusicBinding, StartPlayPollStop) {
    std::string path = write_temp_file("good.xm", make_xm());
    keyboard_install();
    // Kept to check that after music_start interrupt 9 has the same handler again, not merely that
    // the installed flag is set.
    InterruptVector ours = get_interrupt_vector(9);
    ASSERT_TRUE(keyboard_installed);

    music_start(path.c_str());
    EXPECT_EQ(music_loaded, 1);
    EXPECT_TRUE(keyboard_installed) << "the handler is put back after the set-up";
    EXPECT_EQ(get_interrupt_vector(9).handler, ours.handler);

    music_play();
    clock_set(0);
    // Stopping half-way through row 10 leaves half a row of slack on either side, so a small
    // timing error cannot change the row. The clock runs at 70 ticks a second, hence the factor
    // below.
    headless_advance(10.5 * xm_row_seconds);
    music_poll();
    EXPECT_EQ(music_order, 0u);
    EXPECT_EQ(music_row, 10u);
    EXPECT_NEAR(clock_read(), 10.5 * xm_row_seconds * 70, 1.0);

    // The jump leaves from the middle of row 10, so row 0 half a row later shows that the new
    // order starts at its top.
    music_next_order();
    headless_advance(0.5 * xm_row_seconds);
    music_poll();
    EXPECT_EQ(music_order, 1u);
    EXPECT_EQ(music_row, 0u);
    music_previous_order();
    music_previous_order();   // from order 0 it stays at order 0
    headless_advance(0.5 * xm_row_seconds);
    music_poll();
    EXPECT_EQ(music_order, 0u);
    EXPECT_EQ(music_row, 0u);

    uint32_t before = music_timer();
    music_stop();
    EXPECT_EQ(music_loaded, 0);
    EXPECT_FALSE(music_kit_ready());
    headless_advance(1.0);
    // Each reading is for the moment the monitor's next refresh is seen: up
    // to one refresh after the host time of the reading.
    EXPECT_NEAR(static_cast<double>(music_timer() - before), 65536.0, 65536.0 * monitor_refresh_interval + 1.0)
        << "the timer runs on";
    music_stop();   // a second stop changes nothing
    EXPECT_EQ(music_loaded, 0);

    // A second start on a loaded kit stops the first one.
    music_start(path.c_str());
    music_start(path.c_str());
    EXPECT_EQ(music_loaded, 1);
    std::remove(path.c_str());
}

TEST_F(MusicBinding, TimerQueryIsAServicePoint) {
    // Static, so that the lambda can count without a capture and the counter outlives the test;
    // nothing here takes the hook off again.
    static int queries;
    queries = 0;
    add_service_hook([](ServicePoint where) { queries += where == ServicePoint::timer_query; });
    music_timer();
    music_timer();
    EXPECT_EQ(queries, 2);
}

TEST_F(MusicBinding, OtherPlayerMakesEverythingANoOp) {
    framework_config.player = 0;
    std::string path = write_temp_file("good.xm", make_xm());
    music_play();
    music_next_order();
    music_previous_order();
    music_stop();
    EXPECT_EQ(music_timer(), 0u);
    // Starting at 7 shows that music_position writes zeros even without a player, rather than
    // leaving its outputs alone.
    uint32_t order = 7, row = 7;
    music_position(&order, &row);
    EXPECT_EQ(order, 0u);
    EXPECT_EQ(row, 0u);
    EXPECT_EQ(music_loaded, 0);
    // music_start is the exception among these calls: with no player chosen it ends the program,
    // even though the module is good.
    expect_failure(path, "\xFE Forced Exit (2): No music player selected!\n");
    std::remove(path.c_str());
}

}  // namespace
