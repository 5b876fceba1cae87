// Blend kernel speed at each instruction-set level up to the one in use, as a ratio to memcpy of
// the bytes the kernel writes, measured in the same run ("x_memcpy"). Row
// kernels run over a 64000-pixel frame, span kernels over 320-pixel rows
// (stretched with step 3/4, one to one, and shrunk with steps 1.75 and 3). pixman's ADD of two 320 x 200 r5g6b5
// images and the plain reference kernels run alongside.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_main.h"
#include "raster/kernels.h"
#include "raster/kernels_table.h"

namespace {

// A 320 x 200 picture of 16-bit pixels, so 128000 bytes; pixman_add depends on this product, as it
// lays its images over the same buffers.
constexpr int32_t kFrame = 64000;
constexpr int32_t kRow = 320;

// Buffers shared by all the benchmarks. The fixed seed gives the same input in every run, and as
// one generator fills the vectors in turn, changing a size shifts the values that follow. What a
// kernel leaves in dst is what the next one finds there.
struct Data {
    std::vector<uint16_t> a, b, dst, dst2, src;
    std::vector<uint8_t> src8, dst8;
    Data() {
        std::mt19937 rng(7);
        for (auto* v : {&a, &b, &dst, &dst2}) {
            v->resize(kFrame + 64);
            for (uint16_t& x : *v) x = uint16_t(rng());
        }
        // Long enough for the largest step: at step 3, starting from one half, the last of 320
        // pixels sits at 0.5 + 319 * 3 = 957.5, well inside 1280. A larger step or a longer row
        // needs this length checked again.
        src.resize(4 * kRow + 64);
        // About a fifth of the pixels are forced to 0 at random places, so the spans meet a mix of
        // zero and non-zero pixels. In the 8-bit source 0 comes up only by chance, about once in
        // 256.
        for (uint16_t& x : src) x = rng() % 5 == 0 ? 0 : uint16_t(rng());
        src8.resize(4 * kRow + 64);
        for (uint8_t& x : src8) x = uint8_t(rng());
        dst8.resize(kRow + 64);
    }
};

// Built on first use, which is inside the first benchmark that runs; registering the benchmarks
// does not touch it.
Data& data() {
    static Data d;
    return d;
}

// Seconds per call of fn, the best of several timed blocks.
double seconds_per_call(const std::function<void()>& fn, int calls) {
    double best = 1e9;
    // Interruptions only ever add time, so the fastest block is the closest to the real cost.
    for (int block = 0; block < 5; ++block) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) fn();
        // The whole block is timed and divided, which keeps the clock's own cost and resolution
        // out of short calls. calls must be above zero.
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
        best = std::min(best, s);
    }
    return best;
}

// bytes must not exceed the 256 KB buffers. The largest request is a kernel with two outputs,
// 64000 * 2 * 2 = 256000 bytes, just under the 262144 available.
double memcpy_seconds(size_t bytes) {
    static std::vector<uint8_t> from(256 * 1024, 1), to(256 * 1024);
    // Short copies need many more calls to fill a measurable block: 4000 rows of 640 bytes are 2.5
    // MB, 40 frames of 128000 bytes about 5 MB. measure uses the same limit, so both sides of the
    // ratio get equal call counts.
    int calls = bytes > 4096 ? 40 : 4000;
    return seconds_per_call([&] {
        std::memcpy(to.data(), from.data(), bytes);
        // Makes the compiler assume the copied bytes are read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }, calls);
}

// Runs fn in the benchmark loop and reports its time against memcpy of `bytes`.
// Kernel and memcpy blocks alternate and the best of each is kept, so that a
// change of machine load during the run moves both figures alike.
void measure(benchmark::State& state, size_t bytes, const std::function<void()>& fn) {
    // This loop only feeds the library's own time and throughput figures; the ratio comes from the
    // separate blocks below, which run after its timing has ended.
    for (auto _ : state) {
        fn();
        benchmark::ClobberMemory();
    }
    double kernel = 1e9, copy = 1e9;
    // Each call below is already the best of five blocks, so each figure ends up as the best of
    // 25.
    for (int round = 0; round < 5; ++round) {
        kernel = std::min(kernel, seconds_per_call(fn, bytes > 4096 ? 40 : 4000));
        copy = std::min(copy, memcpy_seconds(bytes));
    }
    // Below 1 the kernel beats a plain copy of its output; 30 us against a 10 us copy gives 3.
    state.counters["x_memcpy"] = kernel / copy;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

using RowCall = std::function<void(const KernelTable&, Data&)>;

// outputs scales the byte count: a dual kernel filling dst and dst2 is set against a copy of
// 256000 bytes, not 128000.
struct RowKernel {
    const char* name;
    int outputs;  // destination runs written
    RowCall call;
};

// The lambdas bring differing parameter orders under one signature. Take care when adding one:
// average_565_coarse takes its destination first, average_565 takes it after the two sources.
std::vector<RowKernel> row_kernels() {
    return {
        {"add_rows", 1, [](const KernelTable& t, Data& d) { t.add_rows(d.dst.data(), d.a.data(), d.b.data(), kFrame); }},
        {"add_colour_pairs", 1, [](const KernelTable& t, Data& d) { t.add_colour_pairs(0x0841, kFrame, d.a.data(), d.dst.data()); }},
        {"add_colour_row", 1, [](const KernelTable& t, Data& d) { t.add_colour_row(0x0841, kFrame, d.a.data(), d.dst.data()); }},
        {"subtract_colour_pairs", 1, [](const KernelTable& t, Data& d) { t.subtract_colour_pairs(0x0841, kFrame, d.a.data(), d.dst.data()); }},
        {"subtract_colour_row", 1, [](const KernelTable& t, Data& d) { t.subtract_colour_row(0x0841, kFrame, d.a.data(), d.dst.data()); }},
        {"subtract_colour_keyed_row", 1, [](const KernelTable& t, Data& d) { t.subtract_colour_keyed_row(0x2104, kFrame, d.a.data(), d.dst.data()); }},
        {"subtract_colours_add_rows", 1, [](const KernelTable& t, Data& d) { t.subtract_colours_add_rows(0x0841, 0x1082, kFrame, d.a.data(), d.b.data(), d.dst.data()); }},
        {"subtract_colour_add_self_row", 1, [](const KernelTable& t, Data& d) { t.subtract_colour_add_self_row(0x0841, kFrame, d.a.data(), d.dst.data()); }},
        {"blur4_row", 1, [](const KernelTable& t, Data& d) { t.blur4_row(d.dst.data() + 32, kFrame - 640, 320); }},
        {"average_565_coarse", 1, [](const KernelTable& t, Data& d) { t.average_565_coarse(d.dst.data(), d.a.data(), d.b.data(), kFrame); }},
        {"average_565_coarse_dual", 2, [](const KernelTable& t, Data& d) { t.average_565_coarse_dual(d.dst.data(), d.dst2.data(), d.a.data(), d.b.data(), kFrame); }},
        {"average_565", 1, [](const KernelTable& t, Data& d) { t.average_565(d.a.data(), d.b.data(), d.dst.data(), kFrame); }},
        {"average_565_dual", 2, [](const KernelTable& t, Data& d) { t.average_565_dual(d.a.data(), d.b.data(), d.dst.data(), d.dst2.data(), kFrame); }},
    };
}

using SpanCall = std::function<void(const KernelTable&, Data&, uint32_t step)>;

struct SpanKernel {
    const char* name;
    int pixel_bytes;
    SpanCall call;
};

// Positions and steps are 16.16 fixed point, and each span starts at 0x8000, half a pixel in. With
// step 0xC000 the positions run 0.5, 1.25, 2.0, 2.75.
std::vector<SpanKernel> span_kernels() {
    return {
        {"span_copy", 2, [](const KernelTable& t, Data& d, uint32_t s) { t.span_copy(d.dst.data(), d.src.data(), kRow, 0x8000, s); }},
        {"span_copy_keyed", 2, [](const KernelTable& t, Data& d, uint32_t s) { t.span_copy_keyed(d.dst.data(), d.src.data(), kRow, 0x8000, s); }},
        {"span_average", 2, [](const KernelTable& t, Data& d, uint32_t s) { t.span_average(d.dst.data(), d.src.data(), kRow, 0x8000, s); }},
        {"span_add", 2, [](const KernelTable& t, Data& d, uint32_t s) { t.span_add(d.dst.data(), d.src.data(), kRow, 0x8000, s); }},
        {"span_add_colour", 2, [](const KernelTable& t, Data& d, uint32_t s) { t.span_add_colour(d.dst.data(), d.src.data(), kRow, 0x8000, s, 0x0841); }},
        {"span_subtract_colour", 2, [](const KernelTable& t, Data& d, uint32_t s) { t.span_subtract_colour(d.dst.data(), d.src.data(), kRow, 0x8000, s, 0x0841); }},
        {"span_subtract_colour_add", 2, [](const KernelTable& t, Data& d, uint32_t s) { t.span_subtract_colour_add(d.dst.data(), d.src.data(), kRow, 0x8000, s, 0x0841); }},
        {"span_copy8", 1, [](const KernelTable& t, Data& d, uint32_t s) { t.span_copy8(d.dst8.data(), d.src8.data(), kRow, 0x8000, s); }},
        {"span_copy8_keyed", 1, [](const KernelTable& t, Data& d, uint32_t s) { t.span_copy8_keyed(d.dst8.data(), d.src8.data(), kRow, 0x8000, s); }},
    };
}

struct Level {
    const char* name;
    const KernelTable* table;
};

// The plain table comes first and is there on every platform. The others are added only if the
// level in use reaches them, since running instructions the processor lacks would end the program.
std::vector<Level> bench_levels() {
    std::vector<Level> list{{"reference", &kernel_table_plain}};
#if defined(__x86_64__) || defined(__i386__)
    if (simd_at_least(SimdLevel::sse2)) list.push_back({"sse2", &kernel_table_sse2});
    if (simd_at_least(SimdLevel::ssse3)) list.push_back({"ssse3", &kernel_table_ssse3});
    if (simd_at_least(SimdLevel::avx2)) list.push_back({"avx2", &kernel_table_avx2});
#endif
    return list;
}

void pixman_add(benchmark::State& state) {
    Data& d = data();
    // pixman works directly on the given pixels and keeps no copy, so d must outlive both images.
    // The stride is in bytes: 320 * 2 = 640.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, 320, 200, reinterpret_cast<uint32_t*>(d.a.data()), 640);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, 320, 200, reinterpret_cast<uint32_t*>(d.dst.data()), 640);
    measure(state, kFrame * 2, [&] {
        pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 320, 200);
    });
    // Drops pixman's image objects only; the pixels still belong to d.
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Names end in the level, as in "row/add_rows/sse2" or "span/span_copy/scaled/sse2", so a name
// filter can pick out one kernel or one level.
void register_all() {
    for (const Level& level : bench_levels()) {
        for (const RowKernel& k : row_kernels()) {
            std::string name = std::string("row/") + k.name + "/" + level.name;
            RowCall call = k.call;
            const KernelTable* t = level.table;
            size_t bytes = size_t(kFrame) * 2 * k.outputs;
            // Captures by value because the kernel lists and these locals are gone when the
            // benchmark runs; the table pointer stays good, as it points to a global. The inner
            // lambda may capture by reference, since measure finishes with it before returning.
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                measure(st, bytes, [&] { call(*t, data()); });
            });
        }
        for (const SpanKernel& k : span_kernels()) {
            // As 16.16 numbers these are 0.75, 1, 1.75 and 3 source pixels per destination pixel.
            const std::pair<uint32_t, const char*> steps[] = {
                {0xC000, "scaled"}, {0x10000, "one_to_one"}, {0x1C000, "shrunk175"}, {0x30000, "shrunk3"}};
            for (const auto& entry : steps) {
                uint32_t step = entry.first;
                std::string name = std::string("span/") + k.name + "/" + entry.second + "/" + level.name;
                SpanCall call = k.call;
                const KernelTable* t = level.table;
                // The step changes how much is read, not how much is written, so all four steps
                // compare with the same copy, 640 bytes for 16-bit pixels and 320 for 8-bit ones.
                size_t bytes = size_t(kRow) * k.pixel_bytes;
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                    measure(st, bytes, [&] { call(*t, data(), step); });
                });
            }
        }
    }
    // Registered once, outside the level loop, as it uses no kernel table.
    benchmark::RegisterBenchmark("row/pixman_add_r5g6b5", pixman_add);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before bench_main, because these benchmarks exist only once registered here at run
    // time.
    register_all();
    return bench_main(argc, argv);
}
