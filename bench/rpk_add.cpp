// What writing the new archive beside the old one costs: `rpk a -m0` of one
// small file into an archive of 16 MB, against the same run's copy of that
// archive into a fresh file with fsync (what the add does besides packing).
// add_vs_copy is the add's time over the copy's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/quiet_stdout.h"
#include "formats/packer.h"

namespace {

namespace fs = std::filesystem;

// The bytes come from a linear congruential generator, so a given seed writes the same file on
// every run. The arithmetic wraps modulo 2^32, and the top byte is kept because the low bits of
// such a generator repeat after short periods. Seed 0 steps to 12345, whose top byte is 0.
void write_bytes(const fs::path& path, size_t size, uint32_t seed) {
    std::vector<char> bytes(size);
    for (char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<char>(seed >> 24);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void copy_with_fsync(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // A read-only descriptor is enough: fsync flushes the file's data, whichever descriptor wrote
    // it.
    const int fd = ::open(to.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void BM_rpk_add_one_file_vs_copying_the_archive(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("zorbalux_bench_add_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path here = fs::current_path();
    // Every archive and file name below is relative to this folder.
    fs::current_path(dir);
    // Sixteen parts of 1 << 20 bytes make 16777216 bytes, each part from its own seed so that no
    // two are alike.
    for (int i = 0; i < 16; ++i) write_bytes("part" + std::to_string(i) + ".bin", 1 << 20, static_cast<uint32_t>(i));
    write_bytes("small.txt", 4000, 99);
    const char* parts[] = {"part*.bin"};
    const char* small[] = {"small.txt"};
    const char* message = quietly([&] { return archive_add_files("base.rpk", parts, 1, 0, 0, 0); });
    double add_seconds = 0, copy_seconds = 0;
    for (auto _ : state) {
        if (message != nullptr) break;
        // A new copy, made before the clock starts, keeps each add from meeting the small.txt that
        // the previous iteration added.
        fs::copy_file("base.rpk", "t.rpk", fs::copy_options::overwrite_existing);
        const auto t0 = std::chrono::steady_clock::now();
        message = quietly([&] { return archive_add_files("t.rpk", small, 1, 0, 0, 0); });
        const auto t1 = std::chrono::steady_clock::now();
        copy_with_fsync("base.rpk", "copy.rpk");
        const auto t2 = std::chrono::steady_clock::now();
        add_seconds += std::chrono::duration<double>(t1 - t0).count();
        copy_seconds += std::chrono::duration<double>(t2 - t1).count();
        // The library's own figure is the add alone; the copy shows only in the counter.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (message != nullptr) state.SkipWithError(message);
    fs::current_path(here);
    fs::remove_all(dir);
    // Ratio of the sums: 300 ms of adds over 200 ms of copies gives 1.5.
    state.counters["add_vs_copy"] = copy_seconds > 0 ? add_seconds / copy_seconds : 0;
}

}  // namespace

BENCHMARK(BM_rpk_add_one_file_vs_copying_the_archive)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
ZL_BENCH_MAIN()
