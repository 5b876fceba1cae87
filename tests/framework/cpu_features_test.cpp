// The SIMD level switch: names, clamping to the processor, and every
// dispatching form following the level in use.
#include <gtest/gtest.h>

#include <initializer_list>

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "machine/vga_even_bytes.h"
#include "raster/keyed_rows.h"
#include "video/fake_colour_simd.h"

namespace {

TEST(CpuFeatures, LevelNamesRoundTripAndOthersAreRefused) {
    // Relies on the levels being numbered without gaps from 0 up to avx512.
    for (int i = 0; i <= static_cast<int>(SimdLevel::avx512); ++i) {
        SimdLevel level{};
        ASSERT_TRUE(simd_level_from_name(simd_level_name(static_cast<SimdLevel>(i)), &level));
        EXPECT_EQ(static_cast<int>(level), i);
    }
    // A marker value: a refused name must leave the caller's level as it was.
    SimdLevel untouched = SimdLevel::sse2;
    for (const char* name : std::initializer_list<const char*>{"", "AVX2", "avx", "sse3", "avx512 ", nullptr})
        EXPECT_FALSE(simd_level_from_name(name, &untouched)) << (name ? name : "null");
    EXPECT_EQ(untouched, SimdLevel::sse2);
}

TEST(CpuFeatures, ForcingIsClampedToTheProcessorAndEveryFormFollows) {
    // The level is shared by the whole process, so it is put back at the end; otherwise later
    // tests would run at a forced level.
    const SimdLevel before = simd_level();
    // Asking for the top level yields what the processor has: avx2 on a machine whose best is
    // avx2.
    EXPECT_EQ(simd_force_level(SimdLevel::avx512), simd_best_level());
    EXPECT_EQ(simd_force_level(SimdLevel::plain), SimdLevel::plain);
    EXPECT_EQ(simd_level(), SimdLevel::plain);
    EXPECT_FALSE(simd_at_least(SimdLevel::sse2));
    EXPECT_EQ(keyed_row16_form(), keyed_row16_swar);
    EXPECT_EQ(fake_colour_planes_best(), fake_colour_planes_plain);
    EXPECT_EQ(vga_even_bytes_best(), vga_even_bytes_plain);
#if ZL_SIMD_128
    if (simd_best_level() >= SimdLevel::sse2) {
        simd_force_level(SimdLevel::sse2);
        EXPECT_EQ(keyed_row16_form(), keyed_row16_sse2);
        EXPECT_EQ(fake_colour_planes_best(), fake_colour_planes_sse2);
        // The even-bytes routine stays with its plain form at this level, although the other two
        // change.
        EXPECT_EQ(vga_even_bytes_best(), vga_even_bytes_plain);
    }
#endif
#if ZL_SIMD_WIDE
    // Without this guard the request would be clamped on a lesser processor, and the forms
    // expected here would not be chosen.
    if (simd_best_level() >= SimdLevel::avx2) {
        simd_force_level(SimdLevel::avx2);
        EXPECT_EQ(keyed_row16_form(), keyed_row16_avx2);
        EXPECT_EQ(fake_colour_planes_best(), fake_colour_planes_avx2);
        EXPECT_EQ(vga_even_bytes_best(), vga_even_bytes_avx2);
    }
    if (simd_best_level() >= SimdLevel::avx512) {
        simd_force_level(SimdLevel::avx512);
        EXPECT_EQ(vga_even_bytes_best(), vga_even_bytes_avx512);
    }
#endif
    simd_force_level(before);
}

}  // namespace
