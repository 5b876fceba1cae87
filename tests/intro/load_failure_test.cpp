// Fatal errors while the archive is open, in-process: by the time the program
// ends the archive's directory is gone. The forced exit releases the memory
// table that holds the directory's records, so a directory still held then
// has lost the names its records own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/intro.h"
#include "driver/intro_load.h"
#include "framework/framework.h"
#include "framework/music.h"
#include "machine/vesa.h"
#include "scenes/show_state.h"

namespace {

namespace fs = std::filesystem;

const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";

// Runs at exit before the program-wide objects are destroyed.
void report_directory_at_exit() {
    std::fputs(intro_archive.head == nullptr ? "directory released\n" : "directory held\n", stderr);
}

// The console lines go to standard error too, unbuffered, so that the death
// test sees them in order with the line above.
void watch_the_exit() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::atexit(report_directory_at_exit);
}

// Opens the default archive as start-up does, then runs the failing step.
void open_then(void (*failing_step)()) {
    watch_the_exit();
    if (chdir(data_dir.c_str()) != 0) std::exit(2);
    framework_config.keyboard_mode = 0;
    framework_config.use_timer = 0;
    framework_config.player = 0;   // no music to stop
    framework_init();
    if (archive_open_or_create("zorbalux.rpk", &intro_archive, 0, 0) != nullptr || intro_archive.head == nullptr)
        std::exit(3);
    failing_step();
    std::exit(4);   // the step did not end the program
}

void load_missing_member() { load_member("nosuch.dif"); }

void allocate_with_a_full_table() {
    while (block_alloc(0, 0) != nullptr) {
    }
    alloc_or_die(16);
}

// The whole start-up with an archive whose last member is cut short: every
// header before it has been read into the directory when the open fails.
void start_with_truncated_archive(const std::string& dir) {
    watch_the_exit();
    if (chdir(dir.c_str()) != 0) std::exit(2);
    setenv("ZL_HOST", "headless", 1);
    char name[] = "zorbalux";
    char* argv[] = {name, nullptr};
    intro_main(1, argv);
    std::exit(4);
}

// Runs at exit: whether the music was stopped before the program ended.
void report_music_at_exit() { std::fputs(music_loaded ? "music still loaded\n" : "music stopped\n", stderr); }

// The whole start-up on a card without the VESA extensions: the default
// display mode cannot be set once everything is loaded.
void start_without_vesa() {
    watch_the_exit();
    std::atexit(report_music_at_exit);
    if (chdir(data_dir.c_str()) != 0) std::exit(2);
    setenv("ZL_HOST", "headless", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    VbeCardConfig card = vbe_default_card();
    card.present = false;
    vbe_configure(card);
    char name[] = "zorbalux";
    char* argv[] = {name, nullptr};
    intro_main(1, argv);
    std::exit(4);
}

}  // namespace

TEST(DisplayFailureDeathTest, MusicStopsAndTheVideoMessageEndsTheProgram) {
    if (!fs::exists(data_dir + "/zorbalux.rpk") || !fs::exists(data_dir + "/zorbalux.xm"))
        GTEST_SKIP() << "the default content is not built";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_without_vesa(), testing::ExitedWithCode(1),
                "lOaDer: \\+{20}\n\xFE Forced Exit \\(2\\):  Vesa 2\\.0 interface not found\\. Please select "
                "another video mode or install a\n VBE 2\\.0 core such as UniVBE or S3VBE\n\n"
                "(.*\n)?music stopped\n");
}

TEST(LoadFailureDeathTest, ArchiveDirectoryIsReleasedBeforeTheProgramEnds) {
    if (!fs::exists(data_dir + "/zorbalux.rpk") || !fs::exists(data_dir + "/zorbalux.xm"))
        GTEST_SKIP() << "the default content is not built";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(open_then(load_missing_member), testing::ExitedWithCode(1), "Load Error!\n.*directory released");
    EXPECT_EXIT(open_then(allocate_with_a_full_table), testing::ExitedWithCode(1),
                "Out of memory! That SUCKS!\n.*directory released");

    const fs::path dir = fs::temp_directory_path() / ("zl_truncated_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(data_dir + "/zorbalux.xm", dir / "zorbalux.xm");
    fs::copy_file(data_dir + "/zorbalux.rpk", dir / "zorbalux.rpk");
    fs::resize_file(dir / "zorbalux.rpk", fs::file_size(dir / "zorbalux.rpk") - 10);
    EXPECT_EXIT(start_with_truncated_archive(dir.string()), testing::ExitedWithCode(1),
                "Packed file is corrupt!\n.*directory released");
    fs::remove_all(dir);
}
