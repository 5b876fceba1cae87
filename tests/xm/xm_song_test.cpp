// The show's module: it loads in two independent players that agree on its
// shape, and it is the same on every build.
#include <gtest/gtest.h>

#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <vector>

#include "tools/lib/xm_song.h"

#ifdef ZL_HAVE_XMP
#include <xmp.h>
#endif

namespace {

const std::vector<uint8_t>& song_bytes() {
    static const std::vector<uint8_t> bytes = build_zorbalux_xm();
    return bytes;
}

}  // namespace

TEST(XmSong, SameBytesOnEveryBuild) {
    EXPECT_EQ(build_zorbalux_xm(), song_bytes());
}

TEST(XmSong, ShapeInTheReferencePlayer) {
    openmpt::module mod(song_bytes());
    EXPECT_EQ(mod.get_metadata("type"), "xm");
    EXPECT_GE(mod.get_num_orders(), 21);
    EXPECT_GE(mod.get_num_channels(), 6);
    // Patterns may have any length and set their own speed and tempo; the
    // scenes' rules on them are in the content timing test.
    for (int p = 0; p < mod.get_num_patterns(); ++p) {
        EXPECT_GE(mod.get_pattern_num_rows(p), 1) << p;
        EXPECT_LE(mod.get_pattern_num_rows(p), 256) << p;
    }
    EXPECT_GE(mod.get_duration_seconds(), 240.0);
    EXPECT_EQ(mod.get_num_instruments(), 11);
}

TEST(XmSong, SecondPlayerAgrees) {
#ifndef ZL_HAVE_XMP
    GTEST_SKIP() << "libxmp is not installed";
#else
    openmpt::module mod(song_bytes());
    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, song_bytes().data(), static_cast<long>(song_bytes().size())), 0);
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    EXPECT_EQ(info.mod->len, mod.get_num_orders());
    EXPECT_EQ(info.mod->chn, mod.get_num_channels());
    EXPECT_EQ(info.mod->rst, 0);
    for (int o = 0; o < info.mod->len; ++o)
        EXPECT_EQ(info.mod->xxp[info.mod->xxo[o]]->rows, mod.get_pattern_num_rows(mod.get_order_pattern(o))) << o;
    // Both time the changes of speed and tempo alike.
    EXPECT_NEAR(info.seq_data[0].duration / 1000.0, mod.get_duration_seconds(), 0.05);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
#endif
}

// Every order is heard (even the stop before the eyes rings out and leads on), and nothing clips.
TEST(XmSong, EveryOrderSoundsWithoutClipping) {
    openmpt::module mod(song_bytes());
    const int rate = 22050;
    std::vector<float> buffer(rate / 10 * 2);
    std::vector<double> energy(mod.get_num_orders(), 0.0);
    float peak = 0.0f;
    int played_orders = 0;
    while (played_orders < mod.get_num_orders()) {
        int order = mod.get_current_order();
        size_t n = mod.read_interleaved_stereo(rate, buffer.size() / 2, buffer.data());
        if (n == 0) break;
        for (size_t i = 0; i < n * 2; ++i) {
            peak = std::max(peak, std::fabs(buffer[i]));
            energy[order] += buffer[i] * buffer[i];
        }
        if (mod.get_current_order() < order) break;   // wrapped
        played_orders = order + 1;
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    for (size_t o = 0; o < energy.size(); ++o) EXPECT_GT(energy[o], 1.0) << "order " << o;
}
