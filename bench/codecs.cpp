// Unpack throughput of each method on a 128000-byte picture-like buffer,
// against zlib's inflate of the same buffer packed at level 9, timed in the
// same run. vs_inflate > 1 means faster than inflate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "formats/codecs.h"

namespace {

constexpr size_t picture_size = 128000;

// A 320 x 200 16-bit picture: gradients, flat areas and a little noise.
std::vector<uint8_t> make_picture()
{
    std::mt19937 random(1);
    std::vector<uint8_t> bytes(picture_size);
    for (size_t i = 0; i < picture_size / 2; ++i) {
        const int x = static_cast<int>(i % 320), y = static_cast<int>(i / 320);
        uint16_t pixel;
        if (y < 70) pixel = static_cast<uint16_t>(((x / 10) << 11) | ((y / 2) << 5) | (x / 20));   // gradient
        else if (y < 140) pixel = (x / 80) % 2 ? 0x0000 : 0x7BEF;                                 // flat areas
        else pixel = static_cast<uint16_t>(((y - 140) / 2) << 11 | (x * 31 / 320));
        if (random() % 32 == 0) pixel ^= static_cast<uint16_t>(random() & 0x0821);              // a little noise
        bytes[2 * i] = static_cast<uint8_t>(pixel);
        bytes[2 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    }
    return bytes;
}

const std::vector<uint8_t>& picture()
{
    static const std::vector<uint8_t> p = make_picture();
    return p;
}

double inflate_seconds(int rounds)
{
    static std::vector<uint8_t> deflated;
    if (deflated.empty()) {
        uLongf length = compressBound(picture_size);
        deflated.resize(length);
        compress2(deflated.data(), &length, picture().data(), picture_size, 9);
        deflated.resize(length);
    }
    std::vector<uint8_t> out(picture_size);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        uLongf length = picture_size;
        uncompress(out.data(), &length, deflated.data(), deflated.size());
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void unpack_method(benchmark::State& state, int method)
{
    codec_tables_init();
    ArchiveEntry entry{};
    entry.unpacked_size = picture_size;
    entry.packed_size = static_cast<uint32_t>(picture_size * 1.5 + 65536);
    std::vector<uint8_t> packed(entry.packed_size);
    if (pack_table[method](picture().data(), packed.data(), &entry) != nullptr) {
        state.SkipWithError("pack failed");
        return;
    }
    std::vector<uint8_t> out(picture_size);
    int rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (unpack_table[method](packed.data(), out.data(), &entry) != nullptr) state.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(out.data());
        ++rounds;
    }
    const double own = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (std::memcmp(out.data(), picture().data(), picture_size) != 0) state.SkipWithError("wrong output");
    state.SetBytesProcessed(static_cast<int64_t>(rounds) * picture_size);
    state.counters["packed_bytes"] = entry.packed_size;
    state.counters["vs_inflate"] = inflate_seconds(rounds) / own;
}

void BM_unpack_store(benchmark::State& s) { unpack_method(s, 0); }
void BM_unpack_rle(benchmark::State& s) { unpack_method(s, 1); }
void BM_unpack_lzw(benchmark::State& s) { unpack_method(s, 2); }
void BM_unpack_huffman(benchmark::State& s) { unpack_method(s, 3); }

}  // namespace

BENCHMARK(BM_unpack_store);
BENCHMARK(BM_unpack_rle);
BENCHMARK(BM_unpack_lzw);
BENCHMARK(BM_unpack_huffman);
ZL_BENCH_MAIN()
