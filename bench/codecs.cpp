// Unpack throughput of each method against zlib's inflate of the same bytes
// packed at level 9, the two interleaved round by round so that both see the
// same machine load: on a 128000-byte synthetic picture, and on every member
// of the default content (build/data/zorbalux.rpk) as a whole, the unpacking
// that starting the intro does. vs_inflate > 1 means faster than inflate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "formats/archive.h"
#include "formats/codecs.h"
#include "framework/framework.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// The unpacked members of the default content, or none where it is not built.
std::vector<std::vector<uint8_t>> content_members()
{
    std::vector<std::vector<uint8_t>> members;
    const std::string archive = std::string(ZL_BINARY_DIR) + "/data/zorbalux.rpk";
    codec_tables_init();
    ArchiveHandle handle;
    if (archive_open_or_create(archive.c_str(), &handle, 0, 0) != nullptr) return members;
    if (std::FILE* file = std::fopen(archive.c_str(), "rb")) {
        for (RecordNode* node = handle.head; node != nullptr; node = node->next) {
            auto* entry = static_cast<ArchiveEntry*>(node->data);
            void* block = nullptr;
            if (archive_unpack_member(file, entry, 0, &block, 4) == nullptr && block != nullptr) {
                const auto* bytes = static_cast<const uint8_t*>(block);
                members.emplace_back(bytes, bytes + entry->unpacked_size);
            }
            if (block != nullptr) block_free(block);
        }
        std::fclose(file);
    }
    archive_close(&handle);
    return members;
}

// One input packed by a method and by deflate at level 9.
struct Packed {
    std::vector<uint8_t> plain, ours, deflated;
    ArchiveEntry entry{};
};

const char* pack(const std::vector<uint8_t>& plain, int method, Packed* out)
{
    out->plain = plain;
    out->entry = ArchiveEntry{};
    out->entry.unpacked_size = static_cast<uint32_t>(plain.size());
    out->entry.packed_size = static_cast<uint32_t>(plain.size() * 3 / 2 + 65536);
    out->ours.resize(out->entry.packed_size);
    if (const char* message = pack_table[method](plain.data(), out->ours.data(), &out->entry)) return message;
    uLongf length = compressBound(plain.size());
    out->deflated.resize(length);
    if (compress2(out->deflated.data(), &length, plain.data(), plain.size(), 9) != Z_OK) return "deflate failed";
    out->deflated.resize(length);
    return nullptr;
}

// Unpacks every input with the method, then inflates every input, once per
// benchmark iteration (whose time is both), adding up the two times; checks
// the bytes at the end. unpack_MB_per_s is the method's own speed.
void unpack_against_inflate(benchmark::State& state, const std::vector<std::vector<uint8_t>>& inputs, int method)
{
    if (inputs.empty()) {
        state.SkipWithError("the default content is not built");
        return;
    }
    codec_tables_init();
    std::vector<Packed> packed(inputs.size());
    size_t plain_bytes = 0, our_bytes = 0, deflated_bytes = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (const char* message = pack(inputs[i], method, &packed[i])) {
            state.SkipWithError(message);
            return;
        }
        plain_bytes += inputs[i].size();
        our_bytes += packed[i].entry.packed_size;
        deflated_bytes += packed[i].deflated.size();
    }
    std::vector<uint8_t> out(plain_bytes), inflated(plain_bytes);
    double own = 0, inflate = 0;
    bool wrong = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        size_t at = 0;
        for (Packed& p : packed) {
            if (unpack_table[method](p.ours.data(), out.data() + at, &p.entry) != nullptr) wrong = true;
            at += p.plain.size();
        }
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        at = 0;
        for (const Packed& p : packed) {
            uLongf length = p.plain.size();
            if (uncompress(inflated.data() + at, &length, p.deflated.data(), p.deflated.size()) != Z_OK) wrong = true;
            at += p.plain.size();
        }
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        own += std::chrono::duration<double>(t1 - t0).count();
        inflate += std::chrono::duration<double>(t2 - t1).count();
    }
    size_t at = 0;
    for (const Packed& p : packed) {
        if (std::memcmp(out.data() + at, p.plain.data(), p.plain.size()) != 0 ||
            std::memcmp(inflated.data() + at, p.plain.data(), p.plain.size()) != 0)
            wrong = true;
        at += p.plain.size();
    }
    if (wrong) state.SkipWithError("wrong output");
    if (own > 0) state.counters["unpack_MB_per_s"] = static_cast<double>(state.iterations()) * plain_bytes / own / 1e6;
    state.counters["members"] = static_cast<double>(inputs.size());
    state.counters["packed_bytes"] = static_cast<double>(our_bytes);
    state.counters["size_vs_deflate"] = static_cast<double>(our_bytes) / static_cast<double>(deflated_bytes);
    state.counters["vs_inflate"] = own > 0 ? inflate / own : 0;
}

const std::vector<std::vector<uint8_t>>& picture()
{
    static const std::vector<std::vector<uint8_t>> p{make_picture()};
    return p;
}

const std::vector<std::vector<uint8_t>>& content()
{
    static const std::vector<std::vector<uint8_t>> c = content_members();
    return c;
}

void BM_unpack_picture(benchmark::State& state) { unpack_against_inflate(state, picture(), static_cast<int>(state.range(0))); }
void BM_unpack_content(benchmark::State& state) { unpack_against_inflate(state, content(), static_cast<int>(state.range(0))); }

}  // namespace

// Methods: 0 stored, 1 run-length, 2 LZW, 3 Huffman.
BENCHMARK(BM_unpack_picture)->ArgName("method")->DenseRange(0, 3);
BENCHMARK(BM_unpack_content)->ArgName("method")->DenseRange(0, 3);
ZL_BENCH_MAIN()
