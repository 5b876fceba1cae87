// The default module fits the scenes: every order long enough, and short
// enough, for what its scene draws, timed by libopenmpt and placed by the
// scenes' own formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tools/lib/picture_recipe.h"
#include "tools/lib/show_timing.h"
#include "tools/lib/xm_song.h"

using namespace content_test;

namespace {

const std::vector<OrderTime>& song_orders() {
    static const std::vector<OrderTime> orders = [] {
        std::vector<OrderTime> o;
        std::string error;
        EXPECT_TRUE(module_order_times(build_zorbalux_xm(), &o, &error)) << error;
        return o;
    }();
    return orders;
}

Canvas recipe_canvas(const std::string& name) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(load_picture_recipe(content_dir() + "/pictures/" + name + ".recipe", &picture, &error)) << error;
    return picture.canvas;
}

struct Rule {
    std::string what;
    double value, low, high;
};

}  // namespace

TEST(ShowTiming, TheModuleKeepsEveryRuleOfTheScenes) {
    const std::vector<OrderTime>& orders = song_orders();
    ASSERT_GE(orders.size(), 13u) << "orders 0 to 12 choose the scenes";
    const auto order = [&](size_t o) -> const OrderTime& { return orders[o]; };
    const int32_t height = recipe_canvas("mago5").height;
    const int32_t dolphin_width[2] = {recipe_canvas("delfin1").width, recipe_canvas("delfin2").width};
    const OpeningPath path = opening_path(orders, height);
    constexpr double readable = 0.45;   // seconds a caption or word needs

    std::vector<Rule> rules = {
        // The conjurer rises in one motion and rests in view under the captions and the logo.
        {"picture jump from order 1 to 2, rows", double(path.jump(1)), -50, 50},
        {"picture jump from order 2 to 3, rows", double(path.jump(2)), -50, 50},
        {"picture in view at the end of order 1, top row", double(path.end_y[1]), -1e9, 199},
        {"picture rows on screen at rest (orders 4 to 6)", double(path.rest_rows), 2.0 * height / 3.0, 200},
        {"order 3 rows (pulses on rows 40, 48, 56)", double(order(3).rows), 57, 256},
        {"order 4 rows (eight captions)", double(order(4).rows), 64, 256},
        {"shortest caption of order 4, s", shortest_caption_seconds(order(4)), readable, 1e9},
        // The fades of the second scene and the eyes' fade count 64 rows.
        {"order 6 rows (the static fades to black)", double(order(6).rows), 64, 64},
        {"order 7 rows (the logo fades out)", double(order(7).rows), 64, 64},
        {"order 8 (black), s", order(8).seconds, 0, 2.5},
        {"order 9 rows (the eyes fade into order 10)", double(order(9).rows), 64, 64},
    };
    for (int o : {10, 11}) {
        const std::string name = "order " + std::to_string(o);
        rules.push_back({name + " rows (four words)", double(order(o).rows), 57, 256});
        rules.push_back({name + " last word, s", last_word_seconds(order(o)), readable, 1e9});
        for (size_t i = 0; i < std::size(dolphins); ++i) {
            const Dolphin& d = dolphins[i];
            if (d.order != o) continue;
            const std::string dolphin = name + " dolphin at x " + std::to_string(d.x);
            rules.push_back({dolphin + " leaps and dives, s", dolphin_leap(d).gone_seconds, 0.5, order(o).seconds});
            rules.push_back({dolphin + " right edge", double(d.x + dolphin_width[i % 2]), 0, 320});
        }
    }
    for (size_t o = first_lyric_order; o < orders.size(); ++o) {
        const std::string name = "order " + std::to_string(o);
        rules.push_back({name + " rows in whole lyric lines", double(order(o).rows % lyric_rows), 0, 0});
        rules.push_back({name + " shortest lyric word, s", shortest_lyric_word_seconds(order(o)), readable, 1e9});
    }
    for (const Rule& rule : rules) {
        EXPECT_GE(rule.value, rule.low) << rule.what;
        EXPECT_LE(rule.value, rule.high) << rule.what;
    }
}

// The sheet's figures are the engine's: the orders add up to the module, and
// rows of the normal and the double time last what their speed and tempo say.
TEST(ShowTiming, OrderTimesAreTheEnginesOwn) {
    const std::vector<OrderTime>& orders = song_orders();
    double end = 0.0;
    for (const OrderTime& o : orders) {
        EXPECT_NEAR(o.start, end, 1e-9);
        ASSERT_EQ(o.row_start.size(), size_t(o.rows) + 1);
        for (int r = 0; r < o.rows; ++r) EXPECT_GT(o.row_start[size_t(r) + 1], o.row_start[size_t(r)]);
        end = o.start + o.seconds;
    }
    EXPECT_NEAR(orders[0].span(0, 1), 6 * 2.5 / 125, 1e-6);   // speed 6 at 125 BPM
    EXPECT_NEAR(orders[3].span(0, 1), 3 * 2.5 / 250, 1e-6);   // the rise: speed 3 at 250 BPM
    EXPECT_NEAR(orders[3].span(0, orders[3].rows), orders[3].seconds, 1e-9);
    std::vector<OrderTime> none;
    std::string error;
    EXPECT_FALSE(module_order_times({1, 2, 3}, &none, &error));
    EXPECT_FALSE(error.empty());
}

// The positions the rules read, at the values the scenes give.
TEST(ShowTiming, OpeningPositionsFollowTheScenesFormulas) {
    struct Case {
        int order;
        int32_t t, y;
    } cases[] = {{1, 0, 200}, {1, 134, 167}, {2, 0, 160}, {2, 33, 144}, {3, 0, 140}, {3, 20, 120}};
    for (const Case& c : cases) EXPECT_EQ(opening_picture_y(c.order, c.t), c.y) << c.order << " " << c.t;
    EXPECT_EQ(resting_picture_y(134), 6);
    EXPECT_EQ(rows_on_frame(6, 196), 194);
    EXPECT_EQ(rows_on_frame(-100, 196), 96);
    EXPECT_EQ(rows_on_frame(200, 196), 0);
    EXPECT_EQ(clock_after(1.92), 134);
    const Leap first = dolphin_leap(dolphins[0]);
    EXPECT_EQ(first.top_y, 61);   // sine at 256 is 65535: 220 - 159
    EXPECT_GT(first.peak_seconds, 0.5);
    EXPECT_LE(first.peak_seconds, 92 / 70.0);   // by the quarter turn, angle 256
    EXPECT_NEAR(first.gone_seconds, 512 / 2.8 / 70.0, 0.2);   // back below by the half turn
}
