// Blits and sprites, each reported as a ratio to memcpy of the bytes it
// writes, measured in the same run (counter "x_memcpy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "bench/bench_main.h"
#include "raster/blits.h"
#include "raster/geometry.h"
#include "raster/sprites.h"

namespace {

constexpr int32_t width = 320, height = 200;
// A side x side picture placed at (80, 20) ends at column 240 and row 180, inside the 320 x 200
// frame, so the square blits measure whole rows with nothing cut off.
constexpr int32_t side = 160;

// Best of several timed batches, in seconds per call. The two operations'
// batches alternate so that both see the same machine state.
template <typename F, typename G>
std::pair<double, double> seconds_per_call(F f, G g) {
    // Each operation runs 25 x 40 = 1000 times. A batch divides the clock's own cost over 40
    // calls, and taking the minimum drops batches that an interruption slowed.
    constexpr int batches = 25, calls = 40;
    double best_f = 1e30, best_g = 1e30;
    const auto time = [](auto op) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) op();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / calls;
    };
    for (int b = 0; b < batches; ++b) {
        best_f = std::min(best_f, time(f));
        best_g = std::min(best_g, time(g));
    }
    return {best_f, best_g};
}

// Buffers shared by all the benchmarks here. They draw into frame and nothing refills it, so a
// blending operation meets the results of its own earlier calls.
struct Pictures {
    std::vector<uint16_t> frame = std::vector<uint16_t>(width * height);
    std::vector<uint16_t> picture = std::vector<uint16_t>(side * side);
    std::vector<uint16_t> still = std::vector<uint16_t>(width * height);
    std::vector<uint16_t> square = std::vector<uint16_t>(256 * 256);
    Pictures() {
        // The fixed seed gives the same pixels on each run. The fills draw from one generator in
        // turn, so reordering them changes the pictures.
        std::mt19937 rng(1);
        for (auto& p : frame) p = static_cast<uint16_t>(rng());
        for (auto& p : still) p = static_cast<uint16_t>(rng());
        for (auto& p : square) p = static_cast<uint16_t>(rng());
        // Pictures have transparent areas: about a third of the pixels are black.
        for (auto& p : picture) p = rng() % 3 == 0 ? 0 : static_cast<uint16_t>(rng());
        // The sprite calls below pass no frame size, so the geometry is set here, before a
        // benchmark can get hold of the buffers.
        set_geometry(width, height, 16);
    }
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

// Runs op in the benchmark loop and reports its time relative to memcpy of
// bytes_written bytes.
template <typename Op>
void run_against_memcpy(benchmark::State& state, size_t bytes_written, Op op) {
    // Filling both buffers touches their memory before the timing, so first-use page faults don't
    // count against memcpy.
    std::vector<uint8_t> from(bytes_written, 0x5A), to(bytes_written);
    for (auto _ : state) {
        op();
        benchmark::ClobberMemory();
    }
    // The ratio comes from separate batches after the benchmark loop, whose own time has no memcpy
    // beside it. Both sides carry the same ClobberMemory, which keeps the compiler from dropping
    // their writes.
    const auto [own, copy] = seconds_per_call([&] { op(); benchmark::ClobberMemory(); },
                                              [&] {
                                                  std::memcpy(to.data(), from.data(), bytes_written);
                                                  benchmark::ClobberMemory();
                                              });
    // Above 1 is slower than a copy: 12 us against 4 us gives 3.
    state.counters["x_memcpy"] = own / copy;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_written));
}

void BM_blit16(benchmark::State& state) {
    auto& p = pictures();
    run_against_memcpy(state, side * side * 2, [&] {
        blit16(p.frame.data(), p.picture.data(), 80, 20, side, side, width, height);
    });
}

void BM_blit16_keyed(benchmark::State& state) {
    auto& p = pictures();
    // The byte count is the full rectangle, 160 x 160 x 2 = 51200, with the black pixels of the
    // picture included.
    run_against_memcpy(state, side * side * 2, [&] {
        blit16_keyed(p.frame.data(), p.picture.data(), 80, 20, side, side, width, height);
    });
}

void BM_blit16_add(benchmark::State& state) {
    auto& p = pictures();
    run_against_memcpy(state, side * side * 2, [&] {
        blit16_add(p.frame.data(), p.picture.data(), 80, 20, side, side, width, height);
    });
}

void BM_blit16_subtract_colour_keyed(benchmark::State& state) {
    auto& p = pictures();
    run_against_memcpy(state, side * side * 2, [&] {
        blit16_subtract_colour_keyed(0x0841, p.frame.data(), p.picture.data(), 80, 20, side,
                                     side, width, height);
    });
}

// A full-screen background: the rows are packed on both sides.
void BM_blit16_add_full_frame(benchmark::State& state) {
    auto& p = pictures();
    run_against_memcpy(state, width * height * 2, [&] {
        blit16_add(p.frame.data(), p.still.data(), 0, 0, width, height, width, height);
    });
}

// The closing scene's use: the last frame drawn at full size.
void BM_sprite_add_colour_full_frame(benchmark::State& state) {
    auto& p = pictures();
    run_against_memcpy(state, width * height * 2, [&] {
        // The position is the sprite's middle: (160, 100) at 320 x 200 covers the frame exactly.
        sprite_add_colour(p.frame.data(), p.still.data(), 0x0841, width / 2, height / 2, width,
                          height, width, height);
    });
}

void BM_sprite_add_160_to_240(benchmark::State& state) {
    auto& p = pictures();
    // Enlarges 160 x 160 to 240 x 180, 1.5 times across and 1.125 times down; the baseline copies
    // the 86400 bytes of the destination.
    run_against_memcpy(state, 240 * 180 * 2, [&] {
        sprite_add(p.frame.data(), p.picture.data(), 160, 100, 240, 180, side, side);
    });
}

void BM_sprite_keyed_160_to_240(benchmark::State& state) {
    auto& p = pictures();
    run_against_memcpy(state, 240 * 180 * 2, [&] {
        sprite_keyed(p.frame.data(), p.picture.data(), 160, 100, 240, 180, side, side);
    });
}

void BM_sprite_mip_add_100(benchmark::State& state) {
    auto& p = pictures();
    // Static because the library may call this function several times while settling the iteration
    // count; the levels are built on the first call.
    static SpriteMips mips{};
    static std::vector<std::vector<uint16_t>> levels;
    if (levels.empty()) {
        mips.level[8] = p.square.data();
        // Sides 128, 64, 32, 16 and 8; the entries below level 3 stay null.
        for (int level = 7; level >= 3; --level) {
            const int32_t s = 1 << level;
            levels.emplace_back(s * s);
            // mips borrows this pointer and levels owns the pixels. When levels grows, the inner
            // vectors are moved and their buffers stay in place, so earlier pointers hold.
            mips.level[level] = levels.back().data();
            // The new level is all zero, so adding leaves just the scaled picture. Each level is
            // drawn from the 256 x 256 original, not from the level above it.
            sprite_square_add(mips.level[level], p.square.data(), s / 2, s / 2, s, 8, s, s);
        }
    }
    run_against_memcpy(state, 100 * 100 * 2,
                       [&] { sprite_mip_add(p.frame.data(), &mips, 160, 100, 100); });
}

}  // namespace

// Registration order is the default running order, and each benchmark starts on the frame the
// previous one left.
BENCHMARK(BM_blit16);
BENCHMARK(BM_blit16_keyed);
BENCHMARK(BM_blit16_add);
BENCHMARK(BM_blit16_subtract_colour_keyed);
BENCHMARK(BM_blit16_add_full_frame);
BENCHMARK(BM_sprite_add_colour_full_frame);
BENCHMARK(BM_sprite_add_160_to_240);
BENCHMARK(BM_sprite_keyed_160_to_240);
BENCHMARK(BM_sprite_mip_add_100);

ZL_BENCH_MAIN()
