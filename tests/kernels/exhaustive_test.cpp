// Every two-operand pixel rule, through the kernels that apply it, on all
// 2^32 operand pairs: each SIMD level against the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "tests/kernels/kernel_levels.h"

namespace {

// Checks the two-operand rules on all pairs of 16-bit values by fixing the first operand a and
// passing a whole row of 65536 second operands b to the kernel at once. Worker threads draw values
// of a from a shared counter, run each rule with the plain table and then with each SIMD table,
// and compare the rows bytewise. Workers keep mismatches in lists of their own, and the main
// thread reports them after joining the workers.
constexpr int32_t kAll = 65536;

// One rule under test: fills out[0..65535] with the kernel applied to the
// fixed operand a and every second operand b = 0..65535 (or its pair-swapped order).
struct RuleCase {
    // The name also steers the test: a name containing "pairs" is run a second time with the
    // swapped operands.
    const char* name;
    // b[-1] must be readable, since span rules start one pixel early. aux is a scratch row of kAll
    // pixels, for a row of a or for a second destination.
    std::function<void(const KernelTable&, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t* aux)> run;
};

// The returned functions outlive this call, so those that use row_a hold it by copy; a reference
// would dangle.
std::vector<RuleCase> rule_cases() {
    auto row_a = [](uint16_t a, uint16_t* aux) {
        std::fill(aux, aux + kAll, a);
        return aux;
    };
    return {
        {"add_rows ADD fill 0x1E", [=](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t* aux) {
             t.add_rows(out, row_a(a, aux), b, kAll);
         }},
        {"add_colour_row", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             t.add_colour_row(a, kAll, b, out);
         }},
        {"add_colour_pairs", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             t.add_colour_pairs(a, kAll, b, out);
         }},
        {"span_add ADD fill 0x1F", [=](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             // The destination is the first operand and gets overwritten, so it has to be refilled
             // before each run.
             std::fill(out, out + kAll, a);
             // A one-to-one span reads its source from index 1, so starting at b - 1 makes pixel k
             // read b[k].
             t.span_add(out, b - 1, kAll, 0, 0x10000);
         }},
        {"span_add_colour", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             t.span_add_colour(out, b - 1, kAll, 0, 0x10000, a);
         }},
        {"subtract_colour_row GSUB", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             t.subtract_colour_row(a, kAll, b, out);
         }},
        {"subtract_colour_pairs", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             t.subtract_colour_pairs(a, kAll, b, out);
         }},
        {"subtract_colour_keyed_row BSUB closed", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             // A keyed kernel skips some pixels, which would otherwise show leftovers of an
             // earlier run. The preset ~b[i] is the same for each table and always differs from
             // b[i].
             for (int32_t i = 0; i < kAll; ++i) out[i] = uint16_t(~b[i]);
             t.subtract_colour_keyed_row(a, kAll, b, out);
         }},
        {"span_subtract_colour BSUB open", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             t.span_subtract_colour(out, b - 1, kAll, 0, 0x10000, a);
         }},
        {"span_average HALF", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             std::fill(out, out + kAll, a);
             t.span_average(out, b - 1, kAll, 0, 0x10000);
         }},
        {"subtract_colour_add_self_row", [](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t*) {
             t.subtract_colour_add_self_row(a, kAll, b, out);
         }},
        {"average_565", [=](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t* aux) {
             t.average_565(row_a(a, aux), b, out, kAll);
         }},
        {"average_565_dual", [=](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t* aux) {
             // the second destination is written over the first operand's row, which is read first
             t.average_565_dual(b, row_a(a, aux), out, aux, kAll);
             // A failure message for this rule therefore shows the difference between the two
             // outputs, not a pixel.
             for (int32_t i = 0; i < kAll; ++i) out[i] ^= aux[i];  // zero where both outputs agree
         }},
        {"average_565_coarse", [=](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t* aux) {
             t.average_565_coarse(out, row_a(a, aux), b, kAll);
         }},
        {"average_565_coarse_dual", [=](const KernelTable& t, uint16_t a, const uint16_t* b, uint16_t* out, uint16_t* aux) {
             // row_a fills aux before the call and returns aux itself, so the second destination
             // lies exactly over source b.
             t.average_565_coarse_dual(out, aux, b, row_a(a, aux), kAll);
             for (int32_t i = 0; i < kAll; ++i) out[i] ^= aux[i];
         }},
    };
}

TEST(KernelsExhaustive, EveryOperandPairMatchesReference) {
    const std::vector<LevelUnderTest> levels = simd_levels();
    // With no level to compare, the loops below would pass without checking anything.
    ASSERT_FALSE(levels.empty());
    const std::vector<RuleCase> cases = rule_cases();

    // Second operands: 0..65535 in order, and with the members of each pair
    // exchanged so that the pair kernels see every value in both positions.
    std::vector<uint16_t> in_order(kAll + 1), swapped(kAll + 1);
    // Values start at element 1, leaving element 0 as the readable pixel before the row. i ^ 1
    // swaps neighbours: 0, 1, 2, 3 become 1, 0, 3, 2.
    for (int32_t i = 0; i < kAll; ++i) {
        in_order[i + 1] = uint16_t(i);
        swapped[i + 1] = uint16_t(i ^ 1);
    }

    // hardware_concurrency may return 0 when the count is unknown, so at least one worker is
    // started.
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::atomic<int32_t> next_a{0};
    // One list per worker, so recording a failure needs no lock.
    std::vector<std::vector<std::string>> failures(threads);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < threads; ++w) {
        // w is captured by value because the loop goes on changing it; the rest is shared by
        // reference and lives until the join.
        pool.emplace_back([&, w] {
            std::vector<uint16_t> expect(kAll), got(kAll), aux(kAll);
            // fetch_add hands each a to one worker only. Each worker stops at its first value of
            // kAll or more.
            for (int32_t a; (a = next_a.fetch_add(1)) < kAll;) {
                for (const RuleCase& rc : cases) {
                    for (const std::vector<uint16_t>* bs : {&in_order, &swapped}) {
                        if (bs == &swapped && std::strstr(rc.name, "pairs") == nullptr) continue;
                        const uint16_t* b = bs->data() + 1;
                        // The reference runs once for each operand order and serves all levels.
                        rc.run(kernel_table_plain, uint16_t(a), b, expect.data(), aux.data());
                        for (const LevelUnderTest& level : levels) {
                            rc.run(*level.table, uint16_t(a), b, got.data(), aux.data());
                            // kAll pixels are kAll * 2 bytes. The cap of five for each worker
                            // keeps a broken kernel from flooding the report with millions of
                            // lines.
                            if (std::memcmp(expect.data(), got.data(), kAll * 2) != 0 && failures[w].size() < 5) {
                                // The search needs no bound, because memcmp has already found a
                                // difference.
                                int32_t i = 0;
                                while (expect[i] == got[i]) ++i;
                                failures[w].push_back(level.name + " " + rc.name + ": a=" + std::to_string(a) +
                                                      " b=" + std::to_string(b[i]) + " expected " +
                                                      std::to_string(expect[i]) + " got " + std::to_string(got[i]));
                            }
                        }
                    }
                }
            }
        });
    }
    // The failure lists may be read only after all workers have finished writing them.
    for (std::thread& t : pool) t.join();
    for (const auto& list : failures)
        for (const std::string& f : list) ADD_FAILURE() << f;
}

}  // namespace
