// Span kernels over long rows at every kind of step (stretching, one to one,
// shrinking up to and past 2, odd fractions): each SIMD level against the
// reference, with the source row ending right at its last sampled pixel and
// an unreadable page after it, so that any read past the row faults.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "raster/kernels_reference.h"
#include "tests/kernels/kernel_levels.h"

namespace {

// A source row that ends where a no-access page begins.
class GuardedRow {
public:
    // Maps 16 pages and removes all access from the last one, which leaves 15 usable pages in
    // front of the guard. If the mapping fails, base_ stays null and ok() reports it.
    GuardedRow() {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        size_ = 16 * page_;
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
        if (base_) mprotect(base_ + size_ - page_, page_, PROT_NONE);
    }
    ~GuardedRow() {
        if (base_) munmap(base_, size_);
    }
    // Must hold before ending_at_guard is used, since that computes its pointer from base_.
    bool ok() const { return base_ != nullptr; }
    // Room for `bytes` bytes that end at the guard page.
    uint8_t* ending_at_guard(size_t bytes) const { return base_ + size_ - page_ - bytes; }
    // The largest size ending_at_guard can take; a larger one would start before the mapping.
    size_t capacity() const { return size_ - page_; }

private:
    size_t page_ = 0, size_ = 0;
    uint8_t* base_ = nullptr;
};

// Pixel i of an index-revealing source: i spread over the bits that the
// mask M keeps, so the kernels that mask their source still show it.
uint16_t encode(uint32_t i) { return uint16_t((i & 0x1F) | ((i >> 5 & 0x1F) << 6) | ((i >> 10) << 12)); }
// Gathers the 14 index bits that encode spread around bits 5 and 11, which stay empty. Index 1057
// = 1024 + 32 + 1 becomes 0x1041 and decodes to 1057 again.
uint32_t decode(uint16_t p) { return (p & 0x1Fu) | ((p >> 6 & 0x1Fu) << 5) | (uint32_t(p >> 12) << 10); }

// Chooses which reference kernel last_sampled runs to find out how a span steps through its
// source.
enum class Sampling { plain, fourteen_bits, clearing };

// The highest source index the reference samples under a stepping rule.
uint32_t last_sampled(Sampling rule, int32_t count, uint32_t u, uint32_t s) {
    // 16384 is the number of indexes that 14 bits can encode. The output starts black, so an
    // adding kernel returns the source pixel itself.
    std::vector<uint16_t> src(16384), out(size_t(count), 0);
    for (uint32_t i = 0; i < src.size(); ++i) src[i] = encode(i);
    switch (rule) {
        case Sampling::plain: span_copy_ref(out.data(), src.data(), count, u, s); break;
        // The colour 0 adds nothing, so the encoded index comes through unchanged.
        case Sampling::fourteen_bits: span_add_colour_ref(out.data(), src.data(), count, u, s, 0); break;
        case Sampling::clearing: span_add_ref(out.data(), src.data(), count, u, s); break;
    }
    uint32_t last = 0;
    // Takes the maximum over the whole output, so nothing is assumed about which pixel sampled
    // farthest.
    for (uint16_t p : out) last = std::max(last, decode(p));
    return last;
}

struct SpanCase {
    const char* name;
    // Has to match how the kernel really steps. Too high an index leaves a gap before the guard
    // page that hides an overrun; too low a one makes even the plain kernel fault.
    Sampling rule;
    int pixel_bytes;
    // Untyped pointers let 8-bit and 16-bit kernels share one signature; each lambda casts them
    // back.
    std::function<void(const KernelTable&, void* dst, const void* src, int32_t n, uint32_t u, uint32_t s)> run;
};

std::vector<SpanCase> span_cases() {
    using P = uint16_t*;
    using C = const uint16_t*;
    using P8 = uint8_t*;
    using C8 = const uint8_t*;
    return {
        {"span_copy", Sampling::plain, 2, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_copy(P(d), C(s), n, u, st); }},
        {"span_copy_keyed", Sampling::plain, 2, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_copy_keyed(P(d), C(s), n, u, st); }},
        {"span_average", Sampling::clearing, 2, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_average(P(d), C(s), n, u, st); }},
        {"span_add", Sampling::clearing, 2, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_add(P(d), C(s), n, u, st); }},
        {"span_add_colour", Sampling::fourteen_bits, 2, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_add_colour(P(d), C(s), n, u, st, 0x18E3); }},
        {"span_subtract_colour", Sampling::fourteen_bits, 2, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_subtract_colour(P(d), C(s), n, u, st, 0x18E3); }},
        {"span_subtract_colour_add", Sampling::clearing, 2, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_subtract_colour_add(P(d), C(s), n, u, st, 0x18E3); }},
        {"span_copy8", Sampling::plain, 1, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_copy8(P8(d), C8(s), n, u, st); }},
        {"span_copy8_keyed", Sampling::plain, 1, [](const KernelTable& t, void* d, const void* s, int32_t n, uint32_t u, uint32_t st) { t.span_copy8_keyed(P8(d), C8(s), n, u, st); }},
    };
}

class SpanBounds : public ::testing::TestWithParam<LevelUnderTest> {};

TEST_P(SpanBounds, LongRowsMatchReferenceAndStayInsideTheSource) {
    const KernelTable& fast = *GetParam().table;
    GuardedRow guarded;
    ASSERT_TRUE(guarded.ok());
    std::mt19937 rng(77);
    // Includes values just below and above whole steps, such as 0xFFFF, 0x10000 and 0x10001, where
    // a rounding slip would move a sample by one pixel.
    const uint32_t steps[] = {0x3000, 0x8000, 0xC000, 0xFFFF, 0x10000, 0x10001, 0x18000, 0x1FFFF,
                              0x20000, 0x20001, 0x2C001, 0x30000, 0x3FFFF, 0x40000, 0x40001, 0x4F0A3};
    // 0x2C003 starts two whole pixels in with a fraction of 0xC003, so even the first steps can
    // carry into the next pixel.
    const uint32_t starts[] = {0, 0x7FFF, 0x2C003};
    // Lengths on both sides of 16 and 32 exercise the change from full vectors to leftover pixels.
    const int32_t lengths[] = {15, 16, 17, 31, 32, 33, 47, 100, 320};
    for (const SpanCase& sc : span_cases()) {
        for (uint32_t s : steps) {
            for (uint32_t u : starts) {
                for (int32_t n : lengths) {
                    // Found with an encoded row first; the guarded row is then filled with random
                    // data of exactly that size.
                    uint32_t last = last_sampled(sc.rule, n, u, s);
                    // last is an index, so the row holds last + 1 pixels.
                    size_t bytes = size_t(last + 1) * sc.pixel_bytes;
                    ASSERT_LE(bytes, guarded.capacity());
                    uint8_t* src = guarded.ending_at_guard(bytes);
                    // Forces about one byte in five to zero, so that keyed copies meet pixels they
                    // must skip.
                    for (size_t i = 0; i < bytes; ++i) src[i] = rng() % 5 == 0 ? 0 : uint8_t(rng());
                    // The 64 extra bytes are 32 guard bytes on each side of the destination.
                    std::vector<uint8_t> expect(size_t(n) * sc.pixel_bytes + 64);
                    for (uint8_t& x : expect) x = uint8_t(rng());
                    // Copied after the random fill, so skipped pixels and guard bytes start out
                    // equal in both.
                    std::vector<uint8_t> got = expect;
                    sc.run(kernel_table_plain, expect.data() + 32, src, n, u, s);
                    // A read beyond the last sampled pixel lands on the guard page and ends the
                    // process with a fault instead of a failed check.
                    sc.run(fast, got.data() + 32, src, n, u, s);
                    // Compares the guard bytes too, so a stray write close to either end of the
                    // destination is caught.
                    ASSERT_TRUE(expect == got) << sc.name << " length " << n << " u " << u << " s " << s;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SpanBounds, ::testing::ValuesIn(simd_levels()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
