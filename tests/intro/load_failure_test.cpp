// Fatal errors during asset loading, in-process: by the time the forced exit
// is reported the archive's directory is gone, since the exit releases the
// memory table that holds its records (their names would be lost with it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/framework.h"
#include "driver/intro_load.h"
#include "driver/intro_state.h"

namespace {

const std::string data_dir = std::string(ZL_BINARY_DIR) + "/data";

void report_directory_state(uint32_t level, const char* message) {
    if (level != report_fatal) return;
    std::fprintf(stderr, "%s: %s\n", message, intro_archive.head == nullptr ? "directory released" : "directory held");
    std::exit(1);
}

// Opens the default archive as start-up does and then runs the failing step.
void open_then(void (*failing_step)()) {
    if (chdir(data_dir.c_str()) != 0) std::exit(2);
    framework_config.keyboard_mode = 0;
    framework_config.use_timer = 0;
    framework_config.player = 0;   // no music to stop
    framework_init();
    if (archive_open_or_create("zorbalux.rpk", &intro_archive, 0, 0) != nullptr || intro_archive.head == nullptr)
        std::exit(3);
    framework_config.report = report_directory_state;
    failing_step();
    std::exit(4);   // the step did not end the program
}

void load_missing_member() { load_member("nosuch.dif"); }

void allocate_with_a_full_table() {
    while (block_alloc(0, 0) != nullptr) {
    }
    alloc_or_die(16);
}

}  // namespace

TEST(LoadFailureDeathTest, ArchiveDirectoryIsReleasedBeforeTheForcedExit) {
    if (!std::filesystem::exists(data_dir + "/zorbalux.rpk")) GTEST_SKIP() << "the default archive is not built";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(open_then(load_missing_member), testing::ExitedWithCode(1), "Load Error!: directory released");
    EXPECT_EXIT(open_then(allocate_with_a_full_table), testing::ExitedWithCode(1),
                "Out of memory! That SUCKS!\n: directory released");
}
